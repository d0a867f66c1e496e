/*
 * Drives one query run through its phases: a statement executes, its first packet ends the run,
 * and reading the rest is a separate run of packet after packet. The session's answer moves the
 * phase on in statementEnded(), the model's packets in onPacket(). A cancel only sets a flag and
 * signals the session; the next answer then closes the run as cancelled. Phase, cancel flag and
 * model state together decide which commands are enabled, so methods that change them end in
 * updateCommands().
 */
#include "query/TQueryRun.h"

#include "db/TSessionThread.h"
#include "db/UCancel.h"
#include "query/TResultModel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWidget>

namespace quillmark {

namespace {

const char* const CancelHint = "Cancel query (Ctrl+Break)";
constexpr quint32 XkBreak = 0xff6b;   // X11's key symbol for Ctrl+Pause

// A key code of 0 means Qt did not recognise the key. Presses it does recognise are left to the
// action's shortcuts, so one press cannot cancel twice.
bool isBreakKey(const QKeyEvent& e)
{
    return e.key() == 0 && e.nativeVirtualKey() == XkBreak
           && e.modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

TQueryRun::TQueryRun(TResultModel& result, std::function<QString()> libraryName, QWidget* tab)
    : QObject(tab), m_result(result), m_libraryName(std::move(libraryName))
{
    acCancelQuery = new QAction(tab->style()->standardIcon(QStyle::SP_BrowserStop),
                                tr("Cancel query"), tab);
    acCancelQuery->setObjectName(QStringLiteral("acCancelQuery"));
    // Ctrl+Break arrives as Ctrl+Pause on most keyboards.
    acCancelQuery->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Pause),
                                 QKeySequence(Qt::CTRL | Qt::Key_Cancel)});
    // Works from any focus in the tab's window, unlike Esc below, which is a separate action
    // because a shortcut context applies to a whole action. A window-wide Esc would take the key
    // from other widgets.
    acCancelQuery->setShortcutContext(Qt::WindowShortcut);
    acCancelQuery->setToolTip(tr(CancelHint));
    acCancelQuery->setEnabled(false);
    tab->addAction(acCancelQuery);
    // Under X11, Qt gives Ctrl+Break (the Break key symbol) no key code a shortcut can match.
    qApp->installEventFilter(this);
    connect(acCancelQuery, &QAction::triggered, this, &TQueryRun::cancel);

    m_escCancel = new QAction(tab);
    m_escCancel->setObjectName(QStringLiteral("acCancelQueryEsc"));
    m_escCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_escCancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_escCancel->setEnabled(false);
    connect(m_escCancel, &QAction::triggered, this, &TQueryRun::cancel);

    acFetchAll = new QAction(tr("Fetch all rows"), tab);
    acFetchAll->setObjectName(QStringLiteral("acFetchAll"));
    acFetchAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    acFetchAll->setShortcutContext(Qt::WidgetShortcut);
    acFetchAll->setEnabled(false);
    connect(acFetchAll, &QAction::triggered, this, &TQueryRun::fetchAll);

    // Runs only between cancel() and the answer that ends the run; updateCommands() stops it. The
    // session pointer is tested on each tick because the session may be destroyed meanwhile.
    m_resend = new QTimer(this);
    m_resend->setInterval(ResendMs);
    connect(m_resend, &QTimer::timeout, this, [this] {
        if (m_session)
            m_session->cancel();
    });

    connect(&m_result, &TResultModel::packetArrived, this, &TQueryRun::onPacket);
    // The model emits fetchFailed before packetArrived, so the flag is already set when onPacket()
    // judges the same packet.
    connect(&m_result, &TResultModel::fetchFailed, this, [this] { m_fetchFailed = true; });
    // Opening or closing the result changes whether more rows can be fetched, and with it "Fetch
    // all rows".
    connect(&m_result, &QAbstractItemModel::modelReset, this, &TQueryRun::updateCommands);
}

void TQueryRun::setSession(TSessionThread* session)
{
    m_session = session;
    updateCommands();
}

void TQueryRun::attach(QWidget* editor, QTableView* grid)
{
    m_grid = grid;
    editor->addAction(m_escCancel);
    grid->addAction(m_escCancel);
    // The grid's own Ctrl+End moves to the last row read; here it reads them all first.
    grid->installEventFilter(this);
}

// Installed on the application as well as on the grid, so it sees events of every object on the
// GUI thread. The cheap type test therefore comes first, and isWidgetType() guards the casts,
// since windows that are not widgets get key events too.
bool TQueryRun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isBreakKey(*static_cast<QKeyEvent*>(event))
        && acCancelQuery->isEnabled() && watched->isWidgetType()) {
        auto* tab = static_cast<QWidget*>(parent());
        // With several tabs open, each one's filter sees the key; only the visible tab in the
        // key's own window may react.
        if (tab->isVisible() && static_cast<QWidget*>(watched)->window() == tab->window()) {
            cancel();
            return true;
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // When nothing is left to fetch the action is disabled, and the key falls through to the
        // grid's own jump to the last row.
        if (ke->key() == Qt::Key_End && (ke->modifiers() & Qt::ControlModifier)
            && acFetchAll->isEnabled()) {
            fetchAll();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TQueryRun::updateCommands()
{
    const bool busy = m_phase != TPhase::Idle;
    QString reason = CancelUnsupportedReason(m_libraryName ? m_libraryName() : QString());
    // Asked only of a connected session; before that the library name alone decides.
    if (reason.isEmpty() && m_session && m_session->connected() && !m_session->canCancel())
        reason = tr("This session cannot cancel a running statement");
    // Reading the rest can always stop asking; a running statement needs the driver.
    const bool can = busy && !m_cancelRequested
                     && (reason.isEmpty() || m_phase == TPhase::ReadingAll);
    acCancelQuery->setEnabled(can);
    m_escCancel->setEnabled(can);
    // Stops the repeats as soon as the run is over, so that a late cancel cannot hit the session's
    // next statement.
    if (!busy || !m_cancelRequested)
        m_resend->stop();
    const QString hint = reason.isEmpty() ? tr(CancelHint) : reason;
    acCancelQuery->setToolTip(hint);
    acCancelQuery->setStatusTip(hint);
    acFetchAll->setEnabled(m_phase == TPhase::Idle && m_result.canFetchMore({}));
}

void TQueryRun::statementStarted()
{
    m_phase = TPhase::Executing;
    m_cancelRequested = false;
    m_fetchFailed = false;
    m_status.startStatement();
    updateCommands();
}

// An answer that comes after released() or exportStarted() finds another phase and is ignored.
bool TQueryRun::statementEnded(const TExecOutcome& outcome)
{
    if (m_phase != TPhase::Executing)
        return false;
    // A cancel that came too late to stop the opening is kept: the flag stays set, and onPacket()
    // ends the run as cancelled.
    if (outcome.opened) {
        // The first packet ends the run (the tab asks for it right away).
        m_phase = TPhase::FirstRows;
        updateCommands();
        return false;
    }
    // With noCursor set, an error text does not count as a failure. finish() leaves the cancel
    // flag as it is, so it can still be returned afterwards.
    if (!outcome.noCursor && !outcome.error.isEmpty()) {
        finish(m_cancelRequested ? TRunState::Cancelled : TRunState::Failed);
        return m_cancelRequested;
    }
    m_phase = TPhase::Idle;
    // -1 rows means no result set, and the status then shows only the time. finish() would pass
    // the model's row count instead.
    m_status.finish(TRunState::Done, -1, false);
    updateCommands();
    return false;
}

void TQueryRun::finish(TRunState state)
{
    m_phase = TPhase::Idle;
    // Marks the result as ended before updateCommands() runs, so neither scrolling nor "Fetch all
    // rows" asks for more after a cancel.
    if (state == TRunState::Cancelled)
        m_result.stopReading();
    m_status.finish(state, m_result.rowCount(), state == TRunState::Done && !m_result.eof());
    updateCommands();
}

void TQueryRun::onPacket()
{
    switch (m_phase) {
    case TPhase::Idle:
        // A packet the grid asked for by scrolling: no run is active, only the row figure grows.
        m_status.setRows(m_result.rowCount(), !m_result.eof());
        break;
    case TPhase::Executing:
        break;
    case TPhase::FirstRows:
        finish(m_cancelRequested ? TRunState::Cancelled
                                 : m_fetchFailed ? TRunState::Failed : TRunState::Done);
        break;
    case TPhase::ReadingAll:
        // The order of the tests matters. A cancelled fetch may also arrive as an error, so the
        // cancel is tested first; the model sets eof on an error too, so testing eof before the
        // failure would report a broken read as complete.
        if (m_cancelRequested) {
            finish(TRunState::Cancelled);
        } else if (m_fetchFailed) {
            finish(TRunState::Failed);
        } else if (m_result.eof()) {
            // The phase is Idle before the signal goes out, so a receiver can start the next
            // action at once.
            finish(TRunState::Done);
            emit readAll();
        } else {
            m_status.setRows(m_result.rowCount(), true);
            m_result.fetchMoreRows(FetchAllPacket);
        }
        break;
    }
    updateCommands();
}

void TQueryRun::fetchAll()
{
    if (m_phase != TPhase::Idle || !m_result.isOpen())
        return;
    // Everything is already here, so the signal is sent at once and a caller waiting for it needs
    // no special case.
    if (m_result.eof()) {
        emit readAll();
        return;
    }
    // An open result that is not at its end and has no packet on its way can refuse only because
    // it is paused.
    if (!m_result.fetching() && !m_result.canFetchMore({}))
        return;
    m_phase = TPhase::ReadingAll;
    m_cancelRequested = false;
    m_fetchFailed = false;
    m_status.startReading();
    // A packet the grid asked for is still on its way: its arrival asks for the next.
    if (!m_result.fetching())
        m_result.fetchMoreRows(FetchAllPacket);
    updateCommands();
}

void TQueryRun::cancel()
{
    if (m_phase == TPhase::Idle || m_cancelRequested)
        return;
    // The phase stays as it is: the run ends when the answer arrives. A second call returns above,
    // so repeated key presses do not restart the timer.
    m_cancelRequested = true;
    // Reading the rest is stopped here even when the driver has nothing to interrupt (a
    // result the client holds whole); a running statement is stopped by the server.
    if (m_session) {
        m_session->cancel();
        m_resend->start();
    }
    updateCommands();
}

void TQueryRun::exportStarted(std::shared_ptr<const std::atomic<qint64>> written)
{
    // The export owns the result now; a packet still on its way only adds its rows.
    m_phase = TPhase::Idle;
    m_cancelRequested = false;
    m_status.startExport(std::move(written));
    updateCommands();
}

void TQueryRun::exportEnded(TRunState state, qint64 bytes)
{
    m_status.finishExport(state, bytes);
    updateCommands();
}

void TQueryRun::released()
{
    // Must read the phase before it is reset below. When nothing ran, the figures of the last run
    // stay on show.
    if (m_phase != TPhase::Idle)
        m_status.finish(TRunState::Cancelled, m_result.rowCount(), false);
    m_phase = TPhase::Idle;
    m_cancelRequested = false;
    updateCommands();
}

} // namespace quillmark
