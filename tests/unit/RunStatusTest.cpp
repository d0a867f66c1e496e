/*
 * The tests check the status line of a query tab: the text made from a set of figures, and the
 * figures TRunStatus records as a run goes on. The first part passes figures straight to
 * RunStatusText. The second drives TRunStatus through its start and finish calls on a clock the
 * test moves by hand, so the times are exact and nothing waits. The last test covers which
 * database drivers can cancel a statement.
 */
#include "db/TDialect.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "query/TRunStatus.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

using namespace quillmark;

namespace {

struct TextCase {
    const char* what;
    TRunFigures figures;
    const char* text;
};

TEST(RunStatusText, EachStateReadsAsTheIndicatorShowsIt)
{
    using S = TRunState;
    // A running clock drops the part of a second: 7400 ms reads 0:07, and minutes go on past the
    // hour, 3725000 ms being 62:05. A finished time has two decimals below a second and one above,
    // then changes to minutes, as in 1:01. Rows of -1 mean no result set, so no count is shown,
    // while 0 is shown as 0 rows. Sizes step by 1024: 50567168 bytes are 48.2 MB.
    const TextCase cases[] = {
        {"nothing run", {S::Idle, 0, 0, false, -1}, ""},
        {"running", {S::Running, 7400, 0, false, -1}, "0:07"},
        {"running long", {S::Running, 3725000, 0, false, -1}, "62:05"},
        {"done, more rows", {S::Done, 420, 30, true, -1}, "30+ rows \u00B7 0.42 s"},
        {"done at the end", {S::Done, 3140, 1000000, false, -1}, "1,000,000 rows \u00B7 3.1 s"},
        {"one row", {S::Done, 5, 1, false, -1}, "1 row \u00B7 0.01 s"},
        {"no rows", {S::Done, 12, 0, false, -1}, "0 rows \u00B7 0.01 s"},
        {"no result set", {S::Done, 50, -1, false, -1}, "0.05 s"},
        {"over a minute", {S::Done, 61000, 12, false, -1}, "12 rows \u00B7 1:01"},
        {"reading all", {S::Reading, 3500, 123456, true, -1}, "123,456+ rows \u00B7 0:03"},
        {"cancelled at once", {S::Cancelled, 300, 0, false, -1}, "Query cancelled"},
        {"cancelled, rows kept", {S::Cancelled, 810, 20000, false, -1},
         "Query cancelled \u00B7 20,000 rows \u00B7 0.81 s"},
        {"failed", {S::Failed, 120, 0, false, -1}, "Query failed \u00B7 0.12 s"},
        {"failed after rows", {S::Failed, 2000, 499, false, -1},
         "Query failed \u00B7 499 rows \u00B7 2.0 s"},
        {"exporting", {S::Exporting, 3100, 12345, false, -1}, "12,345 rows written \u00B7 0:03"},
        {"exported", {S::Exported, 3140, 1000000, false, 50567168},
         "1,000,000 rows written \u00B7 48.2 MB \u00B7 3.1 s"},
        {"exported small", {S::Exported, 20, 1, false, 300},
         "1 row written \u00B7 300 B \u00B7 0.02 s"},
        {"export stopped", {S::ExportStopped, 800, 1000, false, 2048},
         "Export stopped \u00B7 1,000 rows written \u00B7 2.0 KB \u00B7 0.80 s"},
        {"export failed", {S::ExportFailed, 100, 0, false, 0},
         "Export failed \u00B7 0 rows written \u00B7 0 B \u00B7 0.10 s"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunStatusText(c.figures), QString::fromUtf8(c.text));
    }
}

// The figures as the tab records them, on a clock the test turns.
TEST(RunStatus, TimesAddUpTheBusySpansOnly)
{
    qint64 now = 1000;
    TRunStatus status;
    // The clock reads now by reference, so adding to it is all it takes to let time pass.
    status.setClock([&] { return now; });
    int changes = 0;
    QObject::connect(&status, &TRunStatus::changed, [&] { ++changes; });

    status.startStatement();
    now += 1500;
    EXPECT_TRUE(status.running());
    EXPECT_EQ(RunStatusText(status.figures()), "0:01");
    status.finish(TRunState::Done, 30, true);
    EXPECT_EQ(RunStatusText(status.figures()), QString::fromUtf8("30+ rows \u00B7 1.5 s"));

    now += 60000;   // the user reads; the time does not run
    status.setRows(60, true);
    EXPECT_EQ(RunStatusText(status.figures()), QString::fromUtf8("60+ rows \u00B7 1.5 s"));
    status.startReading();
    now += 1600;
    // The two busy spans, 1500 and 1600 ms; the minute between them does not count.
    EXPECT_EQ(status.figures().ms, 3100);
    status.finish(TRunState::Done, 1000000, false);
    EXPECT_EQ(RunStatusText(status.figures()), QString::fromUtf8("1,000,000 rows \u00B7 3.1 s"));
    EXPECT_FALSE(status.running());
    // At least one signal for each of the five calls above. More are allowed, so the test does not
    // fix how often the status reports.
    EXPECT_GE(changes, 5);
}

TEST(RunStatus, AnExportShowsWhatItsJobCounted)
{
    qint64 now = 0;
    TRunStatus status;
    status.setClock([&] { return now; });
    // Shared between the job that counts and the status that shows it, and atomic so that the two
    // may be on different threads.
    auto written = std::make_shared<std::atomic<qint64>>(0);
    status.startExport(written);
    written->store(4321);
    now += 2500;
    // The status was not told about the new count: it reads the shared counter when figures() is
    // called.
    EXPECT_EQ(RunStatusText(status.figures()), QString::fromUtf8("4,321 rows written \u00B7 0:02"));
    written->store(5000);
    // Takes only the size, so the final 5,000 rows come from the counter, which must be up to date
    // before this call.
    status.finishExport(TRunState::Exported, 10 * 1024 * 1024);
    EXPECT_EQ(RunStatusText(status.figures()),
              QString::fromUtf8("5,000 rows written \u00B7 10.0 MB \u00B7 2.5 s"));
}

TEST(Cancel, DriversWithoutACancelCallSayWhy)
{
    // An empty reason means that cancelling is supported. The last entry shows that blanks and
    // letter case in the driver name do not matter.
    for (const char* known :
         {"QPSQL", "QMYSQL", "QMARIADB", "QSQLITE", "QIBASE", "QODBC", " qpsql "}) {
        SCOPED_TRACE(known);
        EXPECT_TRUE(CancelUnsupportedReason(QString::fromLatin1(known)).isEmpty());
    }
    EXPECT_EQ(CancelUnsupportedReason("QDB2"), "The QDB2 driver cannot cancel a running statement");
    TSessionConfig config;
    config.LibraryName = "QSQLITE";
    // SQLite itself can cancel, so the null result comes from the default-constructed connection,
    // which has no session behind it.
    EXPECT_EQ(TDialect::ForDriver(config.LibraryName)->canceller(QSqlDatabase(), config), nullptr)
        << "no session, nothing to cancel";
}

} // namespace
