#pragma once

#include <QStatusBar>
#include <QString>

class QLabel;

namespace quillmark {

class TRunIndicator;

// The main window's status bar: panel 0 the user and alias, 1 the Data page's sort clause, 2 the
// activity text of the page shown, and at the right the run indicator. GUI thread only.
class TStatusPanels final : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget* parent = nullptr);

    // Panels 0 to 2; any other number reads empty and writes nothing.
    QString text(int panel) const;
    void setText(int panel, const QString& text);
    TRunIndicator* runIndicator() const { return m_indicator; }

private:
    QLabel* m_panels[3] = {};
    TRunIndicator* m_indicator;
};

} // namespace quillmark
