#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace quillmark {

class TRunStatus;

// The status bar's permanent indicator at the right: the figures of the current page's
// statement or export, with a busy bar while something runs. It polls the figures every 100 ms
// while they run (so an export's own counting is never slowed by the display) and shows them
// once more when they change. GUI thread.
class TRunIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollMs = 100;

    explicit TRunIndicator(QWidget* parent = nullptr);

    // The page whose figures are shown; none (the Info page) shows nothing.
    void setSource(TRunStatus* status);
    QString text() const;
    bool busy() const;

private:
    void refresh();

    QPointer<TRunStatus> m_status;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace quillmark
