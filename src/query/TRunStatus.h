#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace quillmark {

enum class TRunState {
    Idle,            // nothing run yet
    Running,         // the statement runs (or its first rows are being read)
    Reading,         // the rest of the rows are being read
    Done,            // ended; rows read so far, more may follow
    Cancelled,       // stopped by the user; the rows read before stay
    Failed,          // the statement or a fetch failed
    Exporting,       // an export writes rows
    Exported,        // the export ended
    ExportStopped,   // the export was stopped; what it wrote stays
    ExportFailed,    // the export failed
};

// What the status bar's indicator shows for one page.
struct TRunFigures {
    TRunState state = TRunState::Idle;
    qint64 ms = 0;          // running: elapsed so far; ended: the time taken
    qint64 rows = 0;        // read, or written by an export
    bool more = false;      // rows read so far and more to come
    qint64 bytes = -1;      // the export's file size, when known
};

// The indicator's text: "0:07" while running, "30+ rows · 0.42 s", "1,000,000 rows · 3.1 s",
// "Query cancelled", "12,345 rows written · 0:03", "1,000 rows written · 48.2 KB · 0.8 s".
QString RunStatusText(const TRunFigures& figures);
// 0.42 s, 3.1 s, then m:ss from a minute on.
QString DurationText(qint64 ms);
// m:ss, for a clock that runs.
QString ClockText(qint64 ms);
QString SizeText(qint64 bytes);

// The figures of one page's statement, fetches and exports, kept on the GUI thread. Times add
// up the spans the page was busy (running the statement, reading all rows), not the idle time
// between. An export's row count comes from a counter its job bumps on its own thread; the
// indicator reads it when it polls.
class TRunStatus final : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<qint64()>;   // milliseconds from any fixed point
    explicit TRunStatus(QObject* parent = nullptr);

    void setClock(TClock clock) { m_clock = std::move(clock); }

    void startStatement();
    // Reading on from where the statement left off; the time adds to it.
    void startReading();
    // The statement or the reading ended in this state (Done, Cancelled or Failed).
    void finish(TRunState state, qint64 rows, bool more);
    // Rows that came in while idle (the grid scrolled on).
    void setRows(qint64 rows, bool more);

    void startExport(std::shared_ptr<const std::atomic<qint64>> written);
    void finishExport(TRunState state, qint64 bytes);

    TRunFigures figures() const;
    bool running() const;

signals:
    void changed();

private:
    qint64 now() const;

    TClock m_clock;
    QElapsedTimer m_timer;
    TRunFigures m_figures;
    qint64 m_start = 0;   // when the current busy span began
    qint64 m_base = 0;    // time of the spans before it
    std::shared_ptr<const std::atomic<qint64>> m_written;
};

} // namespace quillmark
