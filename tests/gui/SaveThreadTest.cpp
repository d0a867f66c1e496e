/*
 * Runs exports on a worker while the test waits on the GUI thread, then compares the written
 * lines, the grid's rows and the boxes shown. Two tests start a TSaveThread directly through
 * runJob to see how its errors arrive. The next two press the save button of a query tab, one of
 * them stopping the export from inside the running SQL. The last two write no file and check how
 * odd table names are proposed and quoted. Prompts are answered by script, so an answer has to be
 * set before the step that asks for it.
 */
#include "TMainWindowFixture.h"
#include "TWorkerWait.h"

#include "data/TClientDataSet.h"
#include "db/TSessionThread.h"
#include "export/uParamQResult.h"

#include <QFile>
#include <QToolBar>
#include <QRadioButton>
#include <QSqlDriver>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace quillmark;

namespace {

class SaveThreadTest : public TMainWindowFixture {
protected:
    QStringList fileLines(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {"(no file)"};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // Runs on the main session's own connection. A failed ASSERT leaves just this helper, and the
    // calling test goes on.
    void makeTable(const QString& sql)
    {
        QSqlQuery q(dm->MainSession.db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Needs an open window with its tree loaded. Without the recursive flag the search covers
    // top-level nodes, so a field of the same name does not count as a second match.
    void select(const QString& text)
    {
        const auto found = window->TreeView->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        window->TreeView->setCurrentItem(found.first());
        QApplication::processEvents();
    }
    // One Data page job on its own thread, its boxes recorded with the thread they came on.
    struct TBox {
        QString text;
        // True when the box came on the application's thread before the finished signal was seen.
        bool guiThread;
        // Tells which of the two callbacks given to setBoxes was called.
        bool defaultError;
    };
    // The callbacks and the finished handler write to locals of this function by reference, which
    // is why it waits for the end of the job before it hands back the list.
    QList<TBox> runJob(const TSessionConfig& config, const QString& file)
    {
        QList<TBox> boxes;
        bool done = false;
        auto* job = new TSaveThread(config, {"select * from customers"},
                                    TExportRequest{file, "customers", false}, *settings);
        // Builds both callbacks from one body. The flag is fixed when the callback is made, so a
        // recorded box shows which way the job chose.
        const auto box = [&boxes, &done](bool defaultError) {
            return [&boxes, &done, defaultError](const QString& text) {
                // The job waits meanwhile: its end cannot have come yet.
                boxes.append({text, QThread::currentThread() == qApp->thread() && !done, defaultError});
            };
        };
        job->setBoxes(box(false), box(true));
        // Connected before the start, so a job that fails at once is still seen to finish.
        QObject::connect(job, &TSaveThread::finished, [&done] { done = true; });
        job->start();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return boxes;
    }
};

// The session fails before there is anything to export. The one box has to come through the second
// callback, name the driver and leave no file behind.
TEST_F(SaveThreadTest, ExportSessionThatCannotOpenShowsTheDefaultErrorAndWritesNothing)
{
    // A copy: the main session keeps its working driver.
    TSessionConfig config = dm->MainSession.config();
    config.LibraryName = "QNODRIVER";
    const QList<TBox> boxes = runJob(config, defs.path("none.txt"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].defaultError);
    EXPECT_TRUE(boxes[0].guiThread);
    EXPECT_TRUE(boxes[0].text.contains("QNODRIVER")) << boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(defs.path("none.txt")));
}

// Here the session opens but the target's folder does not exist, so the error comes from creating
// the file and takes the first callback. A box recorded after the finished signal would have
// guiThread false, which is how the test proves that the job waited.
TEST_F(SaveThreadTest, ErrorInsideARunningJobIsShownOnTheGuiThreadWhileTheJobWaits)
{
    const QList<TBox> boxes = runJob(dm->MainSession.config(), defs.path("missing/out.txt"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0].defaultError);
    EXPECT_TRUE(boxes[0].guiThread) << "shown on the GUI thread before the job ended";
    EXPECT_TRUE(boxes[0].text.startsWith("Exporting error:\n\rCannot create file")) << boxes[0].text.toStdString();
}

// stop_at(x, n): presses the tab's stop button, as a user would, when x reaches n.
struct TStopHook {
    // Read by stopAt through the pointer registered with SQLite, so the hook has to outlive the
    // queries that call stop_at.
    TfQuery* tab = nullptr;
};

// Runs inside SQLite's stepping of the query. The blocking call holds the query until the click
// has been handled, so the stop is in force before row n is delivered. It needs the query to run
// on another thread than the button's; on the same thread it would deadlock.
void stopAt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* hook = static_cast<TStopHook*>(sqlite3_user_data(ctx));
    // x grows by one from row to row, so equality presses the button once.
    if (sqlite3_value_int(argv[0]) == sqlite3_value_int(argv[1]))
        QMetaObject::invokeMethod(hook->tab->btnStopSave, &QToolButton::click,
                                  Qt::BlockingQueuedConnection);
    // Hands x back unchanged, so the column still counts 1, 2, 3 and shows lost or repeated rows.
    sqlite3_result_int(ctx, sqlite3_value_int(argv[0]));
}

// With packets of 256 after the first 30 rows, the export reads 31 to 286 and then 287 to 542. Row
// 300 lies in the second packet, so the file ends at 286 while the grid holds 542.
TEST_F(SaveThreadTest, StopFromAQueryTabKeepsTheRowsWrittenBeforeItAndTheGridAllItRead)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery& tab = *w.activeQueryTab();
    ASSERT_TRUE(runQuery(tab, "select 1"));   // connects the tab's session
    TStopHook hook{&tab};
    ASSERT_TRUE(RunOnWorker(tab.session(), [&hook](TSession& s, TQuery&) {
        // Qt wraps the sqlite3 pointer in a variant, and constData points at that pointer, hence
        // the extra dereference. The function is known just to this connection, so it has to be
        // the tab's own, already connected.
        const QVariant handle = s.db().driver()->handle();
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_create_function(db, "stop_at", 2, SQLITE_UTF8, &hook, stopAt, nullptr, nullptr);
    }));
    ASSERT_TRUE(runQuery(tab, "with recursive s(x) as (select 1 union all select x + 1 from s "
                              "where x < 5000) select stop_at(x, 300) as x from s"));
    ASSERT_TRUE(waitUntil([&] { return tab.result().rowCount() == 30; }));

    const QString file = defs.path("stopped.txt");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    // A tool bar widget is shown and hidden through its action.
    const auto stopShown = [&tab] {
        for (QAction* a : tab.ToolBar1->actions())
            if (tab.ToolBar1->widgetForAction(a) == tab.btnStopSave)
                return a->isVisible();
        return false;
    };
    EXPECT_FALSE(stopShown());
    tab.btnSaveRes->click();
    EXPECT_TRUE(stopShown()) << "shown while the export runs";
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    EXPECT_FALSE(stopShown());
    // A stop by the user is not reported in a message box.
    for (const auto& a : prompts.asked)
        EXPECT_NE(a.kind, TScriptedPrompts::Kind::Message) << a.text.toStdString();

    // The 30 rows of the grid, one packet of 256, then the stop came while the next was read.
    const QStringList lines = fileLines(file);
    ASSERT_EQ(lines.size(), 1 + 30 + 256);
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].trimmed(), QString::number(i));
    // The packet in which the stop came is missing from the file but not from the grid: index 541
    // holds 542.
    EXPECT_EQ(tab.result().rowCount(), 30 + 2 * 256) << "every row the export read";
    EXPECT_EQ(tab.result().value(541, 0).toInt(), 542);
    // The grid goes on from where the cursor stands.
    ASSERT_TRUE(waitUntil([&] {
        // The condition itself asks for the next packet, so polling it drives the reading to the
        // end.
        if (tab.result().canFetchMore({}))
            tab.result().fetchMore({});
        return tab.result().eof();
    }));
    EXPECT_EQ(tab.result().rowCount(), 5000);
    EXPECT_EQ(tab.result().value(4999, 0).toInt(), 5000);
    tab.Editor->setModified(false);
}

// The packet asked for by the grid must be neither lost nor written after later rows: the file has
// to count from 1 to 100 without a gap.
TEST_F(SaveThreadTest, PacketOnItsWayToTheGridWhenTheExportStartsIsWrittenInItsPlace)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery& tab = *w.activeQueryTab();
    ASSERT_TRUE(runQuery(tab, "with recursive s(x) as (select 1 union all select x + 1 from s "
                              "where x < 100) select x from s"));
    ASSERT_TRUE(waitUntil([&] { return tab.result().rowCount() == 30; }));
    ASSERT_TRUE(tab.result().canFetchMore({}));
    // Nothing waits between this request and the click, which keeps the packet under way when the
    // export starts.
    tab.result().fetchMore({});   // asked for, not yet arrived
    const QString file = defs.path("all.txt");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    tab.btnSaveRes->click();
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    const QStringList lines = fileLines(file);
    ASSERT_EQ(lines.size(), 101);
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].trimmed(), QString::number(i));
    ASSERT_EQ(tab.result().rowCount(), 100);
    // The grid is checked value by value too, since a packet added twice or out of order would
    // show here.
    for (int r = 0; r < 100; ++r)
        ASSERT_EQ(tab.result().value(r, 0).toInt(), r + 1);
    tab.Editor->setModified(false);
}

// The name also holds a semicolon and a blank, and those stay as they are in the proposal.
TEST_F(SaveThreadTest, DataPageProposesTheTableNameWithDotsAsUnderscores)
{
    // Created before the tree is loaded, so that the tree can list it.
    makeTable(R"(create table "main.odd; name" (x integer))");
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    select("main.odd; name");
    w.PageControl->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(w.PageData->clData->isOpen()) << "the name is one identifier";
    prompts.answerFile(QString());   // the save dialog cancelled
    ASSERT_TRUE(w.runAction(action("acSaveResult")));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].choices.value(0), "main_odd; name");
}

// A name that is no plain identifier is put in double quotes; without them the inserted text would
// hold a second statement. A plain name such as customers goes in unquoted.
TEST_F(SaveThreadTest, TreeSelectInsertsNameTheTableAsOneIdentifier)
{
    makeTable(R"(create table "victim2; drop table customers" (x integer))");
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery& tab = *w.activeQueryTab();
    select("victim2; drop table customers");
    ASSERT_TRUE(w.runAction(action("acInsertSelect")));
    EXPECT_EQ(tab.Editor->lines().value(0), R"(SELECT * FROM "victim2; drop table customers" )");
    select("customers");
    tab.Editor->setLines({});
    ASSERT_TRUE(w.runAction(action("acInsertCount")));
    EXPECT_EQ(tab.Editor->lines().value(0), "SELECT COUNT(*) FROM customers ");
    tab.Editor->setModified(false);
}

} // namespace
