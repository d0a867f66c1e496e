/*
 * Keeps the figures of the current or last run and turns them into the indicator's text. A run's
 * time is a base plus the span since its start; it is computed on demand while running and frozen
 * when the run finishes. Each change of state emits changed(), but the ticking time and an
 * export's row counter do not, so a live display has to call figures() repeatedly. The text
 * functions depend only on their arguments.
 */
#include "query/TRunStatus.h"

namespace quillmark {

namespace {

const QString Dot = QStringLiteral(" \u00B7 ");

// Grouped by commas whatever the locale, as the indicator's texts stand.
QString count(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so inserted commas do not shift the positions still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Three digits start at 0 and get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// The singular needs exactly one row and no more to come: "1 row", but "1+ rows".
QString rowsText(qint64 rows, bool more)
{
    return count(rows) + (more ? QStringLiteral("+") : QString())
           + (rows == 1 && !more ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

QString writtenText(const TRunFigures& f)
{
    QString t = count(f.rows) + (f.rows == 1 ? QStringLiteral(" row written")
                                             : QStringLiteral(" rows written"));
    // A negative size means it is not known, and that part is left out.
    if (f.bytes >= 0)
        t += Dot + SizeText(f.bytes);
    return t + Dot + DurationText(f.ms);
}

} // namespace

// Minutes are not carried into hours: 125000 ms gives 2:05 and 3725000 ms gives 62:05. Negative
// times count as 0.
QString ClockText(qint64 ms)
{
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString DurationText(qint64 ms)
{
    ms = qMax<qint64>(0, ms);
    // The limits lie where rounding would reach the next form: 994 ms gives 0.99 s, while 995 ms
    // gives 1.0 s rather than 1.00 s.
    if (ms < 995)
        return QString::number(ms / 1000.0, 'f', 2) + QStringLiteral(" s");
    if (ms < 59950)
        return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
    return ClockText(ms);
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    // The bound on u keeps the index inside the table, so larger sizes stay in TB. 1536 bytes give
    // 1.5 KB.
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    return QString::number(v, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[u]);
}

QString RunStatusText(const TRunFigures& f)
{
    switch (f.state) {
    case TRunState::Idle:
        return {};
    case TRunState::Running:
        return ClockText(f.ms);
    case TRunState::Reading:
        return rowsText(f.rows, true) + Dot + ClockText(f.ms);
    case TRunState::Done:
        // No result set: only the time.
        if (f.rows < 0)
            return DurationText(f.ms);
        return rowsText(f.rows, f.more) + Dot + DurationText(f.ms);
    case TRunState::Cancelled:
        // Covers both no result set (-1) and a cancel before the first row; neither has figures
        // worth showing.
        if (f.rows <= 0)
            return QStringLiteral("Query cancelled");
        return QStringLiteral("Query cancelled") + Dot + rowsText(f.rows, false) + Dot
               + DurationText(f.ms);
    case TRunState::Failed:
        return QStringLiteral("Query failed")
               + (f.rows > 0 ? Dot + rowsText(f.rows, false) : QString()) + Dot
               + DurationText(f.ms);
    case TRunState::Exporting:
        return count(f.rows) + (f.rows == 1 ? QStringLiteral(" row written")
                                            : QStringLiteral(" rows written"))
               + Dot + ClockText(f.ms);
    case TRunState::Exported:
        return writtenText(f);
    case TRunState::ExportStopped:
        return QStringLiteral("Export stopped") + Dot + writtenText(f);
    case TRunState::ExportFailed:
        return QStringLiteral("Export failed") + Dot + writtenText(f);
    }
    return {};
}

TRunStatus::TRunStatus(QObject* parent) : QObject(parent)
{
    m_timer.start();
}

qint64 TRunStatus::now() const
{
    // A clock function, when set, replaces the elapsed timer, so times are meaningful only as
    // differences.
    return m_clock ? m_clock() : m_timer.elapsed();
}

bool TRunStatus::running() const
{
    const TRunState s = m_figures.state;
    return s == TRunState::Running || s == TRunState::Reading || s == TRunState::Exporting;
}

void TRunStatus::startStatement()
{
    m_written.reset();
    m_figures = TRunFigures{TRunState::Running};
    m_base = 0;
    m_start = now();
    emit changed();
}

void TRunStatus::startReading()
{
    // Reading continues the statement's time without the idle gap between: 400 ms for the first
    // rows and 2000 ms of reading make 2400 ms.
    m_base = m_figures.ms;
    m_start = now();
    m_figures.state = TRunState::Reading;
    m_figures.more = true;
    emit changed();
}

void TRunStatus::finish(TRunState state, qint64 rows, bool more)
{
    // Must come before the state is overwritten. A finish without a run in progress keeps the time
    // already measured.
    if (m_figures.state == TRunState::Running || m_figures.state == TRunState::Reading)
        m_figures.ms = m_base + (now() - m_start);
    m_figures.state = state;
    m_figures.rows = rows;
    m_figures.more = more;
    emit changed();
}

void TRunStatus::setRows(qint64 rows, bool more)
{
    // Packets that arrive during an export or after a cancel or failure must not change the
    // figures shown.
    if (m_figures.state != TRunState::Done && m_figures.state != TRunState::Reading)
        return;
    if (rows == m_figures.rows && more == m_figures.more)
        return;
    m_figures.rows = rows;
    m_figures.more = more;
    emit changed();
}

void TRunStatus::startExport(std::shared_ptr<const std::atomic<qint64>> written)
{
    m_written = std::move(written);
    m_figures = TRunFigures{TRunState::Exporting};
    m_base = 0;
    m_start = now();
    emit changed();
}

void TRunStatus::finishExport(TRunState state, qint64 bytes)
{
    m_figures.ms = now() - m_start;
    // Takes the final count before the shared counter is let go below. No base is added to the
    // time, as startExport() set it to 0.
    m_figures.rows = m_written ? m_written->load(std::memory_order_relaxed) : m_figures.rows;
    m_figures.state = state;
    m_figures.bytes = bytes;
    m_written.reset();
    emit changed();
}

// Returns a copy with live time and rows filled in; the stored figures stay untouched until the
// run finishes.
TRunFigures TRunStatus::figures() const
{
    TRunFigures f = m_figures;
    if (running())
        f.ms = m_base + (now() - m_start);
    if (f.state == TRunState::Exporting && m_written)
        f.rows = m_written->load(std::memory_order_relaxed);
    return f;
}

} // namespace quillmark
