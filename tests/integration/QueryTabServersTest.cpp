/*
 * Opens the real main window on a PostgreSQL session and checks that query tabs, the table tree
 * and the data page do not block or disturb one another. The fixture writes a connection alias,
 * signs the main session in and builds the window on it; each test then opens tabs, puts SQL in
 * the editor and polls until the result settles. Error boxes go to the scripted prompts, so a test
 * learns of a failed statement from the list of prompts asked, not from the helper's return value.
 */
#include "TDefinitionsFixture.h"
#include "TTestWait.h"

#include "base/TIniFile.h"
#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "connections/uLogin.h"
#include "data/TClientDataSet.h"
#include "db/TSessionThread.h"
#include "mainwindow/uMain.h"
#include "query/TParamPage.h"
#include "query/TResultModel.h"
#include "query/TSynEdit.h"
#include "query/uQuery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillmark;

namespace {

// The main window signed in to the test PostgreSQL server; each tab has a session of its own.
class QueryTabServersTest : public ::testing::Test {
protected:
    // The alias must be in the definitions file before SetUp connects by the name PG. User and
    // password are left out of it and handed over at sign-in.
    QueryTabServersTest()
    {
        TIniFile connections(defs.connections());
        connections.writeString("PG", "DriverName", "PostgreSQL");
        connections.writeString("PG", "HostName", qEnvironmentVariable("QM_PG_HOST"));
        connections.writeString("PG", "Port", qEnvironmentVariable("QM_PG_PORT"));
        connections.writeString("PG", "Database", qEnvironmentVariable("QM_PG_DB"));
    }
    ~QueryTabServersTest() override
    {
        // The window is null when SetUp stopped at a failed assertion. Query tabs start at index
        // 2, after the two fixed pages; their editors are marked unmodified so that the tests' SQL
        // does not count as unsaved text on closing.
        if (window) {
            for (int i = 2; i < window->PageControl->count(); ++i)
                if (TfQuery* tab = window->queryTab(i))
                    tab->Editor->setModified(false);
        }
        // The window goes first, then its tabs' sessions are waited for while the settings and
        // data module they may rely on still exist.
        window.reset();
        WaitForDetachedSessions();
    }
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("QM_PG_HOST").isEmpty())
            << "run the tests through `make test`";
        ASSERT_TRUE(ConnectMainSession(dm, prompts, "PG", qEnvironmentVariable("QM_PG_USER"),
                                       qEnvironmentVariable("QM_PG_PASSWORD")));
        window = std::make_unique<TfMain>(dm, prompts);
        window->show();
        QApplication::processEvents();
    }
    TfQuery& newTab()
    {
        EXPECT_TRUE(window->CreateQueryTab());
        return *window->activeQueryTab();
    }
    static bool waitUntil(const std::function<bool()>& condition) { return WaitUntil(condition); }
    // True means the run has settled, not that it succeeded: a failed statement also ends with a
    // closed result. An open result counts once it has a row or is at its end, so "select 41 + 1"
    // settles with one row and an empty select through eof. Later packets may still be unread.
    static bool run(TfQuery& tab, const QString& sql)
    {
        tab.Editor->setLines({sql});
        tab.ExecuteQuery();
        return waitUntil([&] {
            return !tab.isExecuting() && (!tab.result().isOpen() || tab.result().eof()
                                          || tab.result().rowCount() > 0);
        });
    }
    // Asks for another packet at each poll until eof, which a failure in the middle of the rows
    // also brings about.
    static bool readToTheEnd(TfQuery& tab)
    {
        return waitUntil([&] {
            if (tab.result().canFetchMore({}))
                tab.result().fetchMore({});
            return tab.result().eof();
        });
    }

    // The order of these members matters: settings take their file from defs, dm is built on
    // settings, and window uses dm and prompts. They are destroyed in reverse.
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    std::unique_ptr<TfMain> window;
};

TEST_F(QueryTabServersTest, OtherTabsAndTheTreeWorkWhileOneTabWaitsForTheServer)
{
    TfQuery& sleeping = newTab();
    // Three seconds leave room for the other tab and the tree to finish first; had either waited
    // for this statement, the later isExecuting check would find it done.
    sleeping.Editor->setLines({"select pg_sleep(3) as slept"});
    sleeping.ExecuteQuery();
    EXPECT_TRUE(sleeping.isExecuting()) << "the statement runs on the tab's own thread";
    EXPECT_EQ(sleeping.activityText(), "Opening query...");
    sleeping.ExecuteQuery();   // F9 again while it runs does nothing

    TfQuery& other = newTab();
    ASSERT_TRUE(run(other, "select 41 + 1 as v"));
    EXPECT_EQ(other.result().value(0, 0).toInt(), 42);
    EXPECT_TRUE(window->TreeView->LoadTables(QString(), true)) << "the main session is free for the tree";
    EXPECT_TRUE(sleeping.isExecuting()) << "the other tab did not wait for the sleeping one";

    ASSERT_TRUE(waitUntil([&] { return !sleeping.isExecuting(); }));
    ASSERT_TRUE(sleeping.result().isOpen());
    EXPECT_EQ(sleeping.result().fields().value(0).Name, "slept");
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(QueryTabServersTest, StatementsWithoutRowsAndEmptySelects)
{
    TfQuery& tab = newTab();
    // A temporary table is visible only to the session that made it, so the insert and select
    // below also show that a tab keeps one session across runs.
    ASSERT_TRUE(run(tab, "create temporary table qm_tab_rows (id integer, name text)"));
    ASSERT_TRUE(run(tab, "insert into qm_tab_rows values (1, 'one'), (2, 'two')"));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(tab.result().isOpen());
    EXPECT_FALSE(tab.btnSaveRes->isEnabled());

    ASSERT_TRUE(run(tab, "select id, name from qm_tab_rows where id < 0 -- none"));
    EXPECT_TRUE(prompts.asked.empty()) << "the comment is not sent";
    ASSERT_TRUE(tab.result().isOpen());
    EXPECT_EQ(tab.result().columnCount(), 2);
    // An empty select still opens a result with its columns, unlike the insert above, which leaves
    // it closed.
    EXPECT_EQ(tab.result().rowCount(), 0);
    EXPECT_TRUE(tab.btnSaveRes->isEnabled());
    EXPECT_EQ(tab.Editor->line(0), "select id, name from qm_tab_rows where id < 0 -- none");
}

TEST_F(QueryTabServersTest, ParameterWithoutARowKeepsThePreviousRunsValue)
{
    TfQuery& tab = newTab();
    tab.paramPage().AddParameterRow("a", "Integer", "41");
    ASSERT_TRUE(run(tab, "select cast(:a as integer) + 1 as v"));
    ASSERT_TRUE(prompts.asked.empty());
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 42);

    // With the row gone the tab falls back on 41 from the run before, giving 41 + 2 = 43, although
    // the statement's text has changed.
    tab.paramPage().ClearParameters();
    ASSERT_TRUE(run(tab, "select cast(:a as integer) + 2 as v"));
    ASSERT_TRUE(prompts.asked.empty());
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 43);

    // Remembered values belong to one tab: a new one has none for a, so the run ends in an error
    // box naming it.
    TfQuery& fresh = newTab();
    ASSERT_TRUE(run(fresh, "select cast(:a as integer) as v"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Execute error:\n\r"));
    EXPECT_TRUE(prompts.asked[0].text.contains("'a'"));
}

TEST_F(QueryTabServersTest, FailureHalfWayThroughTheRowsShowsTheExecuteErrorBox)
{
    TfQuery& tab = newTab();
    // The divisor reaches zero at x = 500, so rows 1 to 499 arrive and the next one fails. The
    // thousand rows keep that failure beyond the first packet.
    ASSERT_TRUE(run(tab, "select 100 / (500 - x) as v from generate_series(1, 1000) x"));
    EXPECT_TRUE(prompts.asked.empty()) << "the first rows come before the failing one";
    ASSERT_TRUE(readToTheEnd(tab));
    EXPECT_EQ(tab.result().rowCount(), 499);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Execute error:\n\r"));
    EXPECT_TRUE(prompts.asked[0].text.contains("division by zero"));
    EXPECT_FALSE(tab.isExecuting());
    EXPECT_TRUE(tab.btnExec->isEnabled());

    prompts.asked.clear();
    ASSERT_TRUE(run(tab, "select 'again' as v"));
    EXPECT_TRUE(prompts.asked.empty()) << "the session is usable after the failure";
    EXPECT_EQ(tab.result().value(0, 0).toString(), "again");
}

TEST_F(QueryTabServersTest, DataPageRowsSurviveOtherStatementsOnTheMainSession)
{
    TfQuery& tab = newTab();
    // An ordinary table, not a temporary one, because the main session has to see what this tab's
    // session creates.
    ASSERT_TRUE(run(tab, "drop table if exists qm_data_rows"));
    ASSERT_TRUE(run(tab, "create table qm_data_rows (id integer primary key, name text)"));
    ASSERT_TRUE(run(tab, "insert into qm_data_rows select x, 'row ' || x "
                         "from generate_series(1, 100) x"));
    ASSERT_TRUE(prompts.asked.empty());
    ASSERT_TRUE(window->TreeView->LoadTables("qm_data%", true));
    const auto found = window->TreeView->findItems("qm_data_rows", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    window->TreeView->setCurrentItem(found.first());
    window->PageControl->setCurrentIndex(1);
    QApplication::processEvents();
    TClientDataSet& rows = *window->PageData->clData;
    ASSERT_TRUE(rows.isOpen());
    ASSERT_LT(rows.rowCount(), 100) << "read in packets";

    // The tree reads the table's structure on the same session, then the rest is read.
    window->TreeView->LoadTableStructure(found.first());
    // The edit is applied while part of the table is still unread, so the update shares the
    // session with an unfinished read.
    rows.setData(rows.index(0, 1), "first");
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    while (rows.canFetchMore({}))
        rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), 100);
    // Row indexes count from zero, so index 99 is the last row and its name shows that the packets
    // continued without a gap.
    EXPECT_EQ(rows.fieldText(99, 1), "row 100");
    for (const auto& a : prompts.asked)
        ADD_FAILURE() << a.text.toStdString();

    // The main session must let go of the table before the tab drops it, since PostgreSQL makes
    // DROP TABLE wait for transactions still using the table.
    window->PageControl->setCurrentIndex(0);
    window->TreeView->clear();
    window->PageData->CloseDataPage();
    // Read through the tab's own session, which sees the new name only if the data page's update
    // was committed.
    ASSERT_TRUE(run(tab, "select name from qm_data_rows where id = 1"));
    EXPECT_EQ(tab.result().value(0, 0).toString(), "first");
    ASSERT_TRUE(run(tab, "drop table qm_data_rows"));
}

} // namespace
