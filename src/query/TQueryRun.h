#pragma once

#include "query/TRunStatus.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QTableView;
class QTimer;
class QWidget;

namespace quillmark {

struct TExecOutcome;
class TResultModel;
class TSessionThread;

// A query tab's run control, on the GUI thread: the "Cancel query" command (tool button,
// Ctrl+Break, Esc in the editor or the grid), "Fetch all rows" (grid menu, Ctrl+End) and the
// figures the status bar's indicator shows. The cancel goes straight to the session's driver;
// nothing waits for the worker, whose answer then ends the run without a box.
class TQueryRun final : public QObject {
    Q_OBJECT
public:
    static constexpr int FetchAllPacket = 2000;
    // A cancel that reached the server before the statement did is lost; it is sent again
    // this often until the statement's answer comes.
    static constexpr int ResendMs = 250;

    // libraryName: the tab's driver, for the tool tip of a driver that cannot cancel.
    TQueryRun(TResultModel& result, std::function<QString()> libraryName, QWidget* tab);

    QAction* acCancelQuery = nullptr;
    QAction* acFetchAll = nullptr;

    // The session whose statement runs; the tab makes a new one when it lets a busy one go.
    void setSession(TSessionThread* session);
    // Esc cancels while the editor or the grid has the focus; Ctrl+End in the grid reads all.
    void attach(QWidget* editor, QTableView* grid);

    TRunStatus& status() { return m_status; }
    bool cancelRequested() const { return m_cancelRequested; }
    bool readingAll() const { return m_phase == TPhase::ReadingAll; }

    void statementStarted();
    // The worker's answer to the statement; true when its error is the cancel's and no box is
    // to be shown.
    bool statementEnded(const TExecOutcome& outcome);
    // A failed fetch: true when it is the cancel's answer (no box).
    bool absorbsFetchError() const { return m_cancelRequested; }
    void exportStarted(std::shared_ptr<const std::atomic<qint64>> written);
    void exportEnded(TRunState state, qint64 bytes);
    // The tab let its session go: whatever ran is over.
    void released();

    void cancel();
    void fetchAll();
    void updateCommands();

signals:
    // Reading all rows reached the end.
    void readAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TPhase { Idle, Executing, FirstRows, ReadingAll };
    void onPacket();
    void finish(TRunState state);

    TResultModel& m_result;
    std::function<QString()> m_libraryName;
    QPointer<TSessionThread> m_session;
    QAction* m_escCancel = nullptr;
    QTimer* m_resend = nullptr;
    QTableView* m_grid = nullptr;
    TRunStatus m_status;
    TPhase m_phase = TPhase::Idle;
    bool m_cancelRequested = false;
    bool m_fetchFailed = false;
};

} // namespace quillmark
