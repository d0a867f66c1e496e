/*
 * Cancels statements on real database servers through the main window's own commands. SetUp writes
 * a connection, signs in and opens one query tab; a test then starts a statement there, polls its
 * state with WaitUntil and triggers the tab's cancel action. The cancel is given right at the
 * start, in the middle of the statement, or while further rows are being read. Three of the four
 * tests finish by running a small probe in the same tab, because a cancel must stop the statement
 * and not the session. The fourth closes the tab and waits for its detached worker.
 */
#include "TDefinitionsFixture.h"
#include "TScriptedPrompts.h"
#include "TTestWait.h"

#include "app/TPrompts.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "base/TIniFile.h"
#include "connections/uLogin.h"
#include "db/TSessionThread.h"
#include "db/UCancel.h"
#include "mainwindow/TRunIndicator.h"
#include "mainwindow/uMain.h"
#include "query/TQueryRun.h"
#include "query/TResultModel.h"
#include "query/TRunStatus.h"
#include "query/TSynEdit.h"
#include "query/uQuery.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;

namespace {

// One driver and server to test. The SQL is in that server's own dialect because the tests send it
// unchanged. The name becomes part of the generated test's name, so it has to be unique and made
// of letters, digits or underscores.
struct CancelCase {
    const char* name;
    const char* driver;     // driver section of the definitions file
    const char* env;        // QM_<env>_ variables; none for SQLite (a temporary file); ODBC
                            // cases take the PostgreSQL server or an SQLite file
    const char* longSql;    // runs far longer than any test waits
    const char* manyRows;   // more than a million rows, streamed
    const char* probe;      // gives 42
};

// PostgreSQL and MariaDB simply sleep for 30 seconds. The others have to work for their time:
// SQLite counts a recursion of 4000000000 steps, and Firebird counts the sixfold join of employee
// with itself. The ODBC entries repeat the SQL of the database behind them.
const CancelCase Cases[] = {
    {"PostgreSQL", "PostgreSQL", "PG", "select pg_sleep(30) as slept",
     "select g, 'name ' || g as name from generate_series(1, 1000000) g", "select 42 as v"},
    {"MariaDB", "MySQL", "MY", "select sleep(30) as slept",
     "select seq as x, concat('name ', seq) as name from seq_1_to_1000000", "select 42 as v"},
    {"SQLite", "SQLite", nullptr,
     "with recursive c(x) as (select 1 union all select x + 1 from c where x < 4000000000) "
     "select count(*) from c",
     "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000) "
     "select x, 'name ' || x as name from c",
     "select 42 as v"},
    {"Firebird", "Firebird", "FB",
     "select count(*) from employee a, employee b, employee c, employee d, employee e, employee f",
     "select a.emp_no, b.first_name from employee a, employee b, employee c, employee d",
     "select 42 as v from rdb$database"},
    {"OdbcPostgreSQL", "ODBC", "PG", "select pg_sleep(30) as slept",
     "select g, 'name ' || g as name from generate_series(1, 1000000) g", "select 42 as v"},
    {"OdbcSQLite", "ODBC", nullptr,
     "with recursive c(x) as (select 1 union all select x + 1 from c where x < 4000000000) "
     "select count(*) from c",
     "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000) "
     "select x, 'name ' || x as name from c",
     "select 42 as v"},
};

// A query tab signed in to each server in turn; its statements cancelled through the tab's
// own command, as the user gives it.
class CancelServersTest : public ::testing::TestWithParam<CancelCase> {
protected:
    // With env "PG" and key "HOST" this reads QM_PG_HOST; an unset variable gives an empty string.
    // SetUp calls it only in the branches where env is not null.
    QString var(const char* key) const
    {
        return qEnvironmentVariable(QStringLiteral("QM_%1_%2").arg(GetParam().env, key).toUtf8());
    }
    // The connection entry is written before the sign-in that looks it up by the name "Srv". After
    // a failed assertion here googletest skips the test body but still runs TearDown, which may
    // then find window and tab null.
    void SetUp() override
    {
        TIniFile connections(defs.connections());
        QString user, password;
        connections.writeString("Srv", "DriverName", GetParam().driver);
        const bool odbc = QByteArray(GetParam().driver) == "ODBC";
        if (odbc && !GetParam().env) {
            connections.writeString("Srv", "Database",
                                    "DRIVER={SQLite3};Database=" + defs.path("cancel.db"));
        } else if (odbc) {
            ASSERT_FALSE(var("HOST").isEmpty()) << "run the tests through `make test`";
            // The user and password travel inside the ODBC connection string, so the separate
            // sign-in values stay empty for this case.
            connections.writeString("Srv", "Database",
                                    QStringLiteral("DRIVER={PostgreSQL Unicode};Server=%1;Port=%2;"
                                                   "Database=%3;UID=%4;PWD=%5")
                                        .arg(var("HOST"), var("PORT"), var("DB"), var("USER"),
                                             var("PASSWORD")));
        } else if (!GetParam().env) {
            connections.writeString("Srv", "Database", defs.path("cancel.db"));
        } else {
            // DB is checked here and not HOST, since HOST may be empty: HostName and Port are then
            // left out of the connection.
            ASSERT_FALSE(var("DB").isEmpty()) << "run the tests through `make test`";
            connections.writeString("Srv", "Database", var("DB"));
            if (!var("HOST").isEmpty()) {
                connections.writeString("Srv", "HostName", var("HOST"));
                connections.writeString("Srv", "Port", var("PORT"));
            }
            user = var("USER");
            password = var("PASSWORD");
        }
        ASSERT_TRUE(ConnectMainSession(dm, prompts, "Srv", user, password));
        window = std::make_unique<TfMain>(dm, prompts);
        window->show();
        QApplication::processEvents();
        ASSERT_TRUE(window->CreateQueryTab());
        tab = window->activeQueryTab();
    }
    // The window goes first, so its tabs have let go of their workers before the waits begin. The
    // main session is disconnected last, when no detached session or cancel request is left
    // running.
    void TearDown() override
    {
        if (tab)
            tab->Editor->setModified(false);
        window.reset();
        WaitForDetachedSessions();
        WaitForCancelRequests();
        DisconnectMainSession(dm);
    }
    // Both conditions are needed: the tab must have finished executing and its run status must
    // have stopped counting.
    bool idle() const { return !tab->isExecuting() && !tab->runStatus().running(); }
    // Returns without waiting for the statement to end, which lets a test trigger the cancel while
    // it runs; run() adds the wait.
    void start(const QString& sql)
    {
        tab->Editor->setLines({sql});
        tab->ExecuteQuery();
    }
    bool run(const QString& sql)
    {
        start(sql);
        return WaitUntil([&] { return idle(); });
    }
    // Lets the statement reach the server before the cancel goes out.
    void letItRun() const
    {
        // The condition looks only at the clock, so this lasts about 400 ms even if the statement
        // ends early. Callers that depend on a running statement check idle() afterwards.
        QElapsedTimer t;
        t.start();
        WaitUntil([&] { return t.elapsed() > 400; });
    }
    // Reports each recorded box with its text, then empties the list so that a later call does not
    // report the same box again.
    void expectNoBoxes()
    {
        for (const auto& a : prompts.asked)
            ADD_FAILURE() << a.text.toStdString();
        prompts.asked.clear();
    }
    // Shows that the session survived the cancel. The trailing space in "1 row " matters: a status
    // of "1 rows" or "1+ rows" would not match. A failed ASSERT leaves only this helper, not the
    // calling test.
    void expectTheSessionAnswers()
    {
        ASSERT_TRUE(run(GetParam().probe));
        expectNoBoxes();
        ASSERT_TRUE(tab->result().isOpen());
        EXPECT_EQ(tab->result().value(0, 0).toInt(), 42);
        EXPECT_EQ(RunStatusText(tab->runStatus().figures()).left(6), "1 row ");
    }

    // The order of declaration counts: settings reads its path from defs and dm is built on
    // settings, so each must exist before the next and is destroyed after it.
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    std::unique_ptr<TfMain> window;
    // Points into the window, which owns the tab. A test that closes the tab must set this to
    // null, or TearDown would use a deleted object.
    TfQuery* tab = nullptr;
};

TEST_P(CancelServersTest, LongStatementStopsAtOnceWithoutABoxAndTheSessionGoesOn)
{
    QAction* cancel = tab->run().acCancelQuery;
    EXPECT_FALSE(cancel->isEnabled()) << "nothing runs yet";
    start(GetParam().longSql);
    ASSERT_TRUE(WaitUntil([&] { return cancel->isEnabled(); }, 5000))
        << "enabled while the statement runs or its first rows are read";
    EXPECT_TRUE(tab->btnCancelQuery->isEnabled());
    letItRun();
    // Guards the meaning of the test: had the statement already ended, the checks after the cancel
    // would prove nothing.
    ASSERT_FALSE(idle()) << "the statement still runs";
    EXPECT_TRUE(window->RunIndicator->busy());
    EXPECT_TRUE(window->RunIndicator->text().contains(':')) << "m:ss while it runs";

    cancel->trigger();
    // The statements run for minutes; the benchmark times the cancel itself.
    ASSERT_TRUE(WaitUntil([&] { return idle(); }, 3000)) << "cancelled";
    expectNoBoxes();
    EXPECT_EQ(tab->runStatus().figures().state, TRunState::Cancelled);
    EXPECT_TRUE(window->RunIndicator->text().startsWith("Query cancelled"));
    EXPECT_FALSE(window->RunIndicator->busy());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(tab->btnExec->isEnabled());
    expectTheSessionAnswers();
}

TEST_P(CancelServersTest, ACancelGivenAsTheStatementStartsIsNotLost)
{
    start(GetParam().longSql);
    // At once: the request may reach the server before the statement does.
    ASSERT_TRUE(tab->run().acCancelQuery->isEnabled());
    // There is no letItRun() before this trigger, so the request can overtake the statement. It
    // must still take effect, or the statement would outlast the 3 seconds allowed below.
    tab->run().acCancelQuery->trigger();
    ASSERT_TRUE(WaitUntil([&] { return idle(); }, 3000)) << "cancelled";
    expectNoBoxes();
    EXPECT_EQ(tab->runStatus().figures().state, TRunState::Cancelled);
    expectTheSessionAnswers();
}

TEST_P(CancelServersTest, CancellingWhileAllRowsAreReadKeepsTheRowsRead)
{
    start(GetParam().manyRows);
    // The tab becomes idle once the first rows are shown, with the rest still unread. The "30+
    // rows " below is that state: 30 rows in the grid and more on the server.
    ASSERT_TRUE(WaitUntil([&] { return idle(); }, 60000));
    ASSERT_TRUE(tab->result().isOpen());
    EXPECT_EQ(RunStatusText(tab->runStatus().figures()).left(9), "30+ rows ");
    QAction* fetchAll = tab->run().acFetchAll;
    ASSERT_TRUE(fetchAll->isEnabled());
    fetchAll->trigger();
    ASSERT_TRUE(tab->run().readingAll());
    // Waiting for 20000 rows places the cancel well inside the fetch, far from the first packet
    // and from the end at a million.
    ASSERT_TRUE(WaitUntil([&] { return tab->result().rowCount() > 20000; }, 60000));
    EXPECT_TRUE(tab->run().acCancelQuery->isEnabled()) << "reading the rest can be cancelled";
    tab->run().acCancelQuery->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !tab->run().readingAll(); }, 3000));
    expectNoBoxes();
    const int kept = tab->result().rowCount();
    EXPECT_GT(kept, 20000);
    EXPECT_LT(kept, 1000000);
    // The first column counts from 1, so the last row kept must hold the number of rows: with
    // 20500 kept, row 20499 holds 20500. Firebird is left out because its join gives no such
    // running number.
    if (QByteArray(GetParam().name) != "Firebird")
        EXPECT_EQ(tab->result().value(kept - 1, 0).toLongLong(), kept) << "the rows in order";
    EXPECT_EQ(tab->runStatus().figures().state, TRunState::Cancelled);
    EXPECT_EQ(tab->runStatus().figures().rows, kept);
    EXPECT_FALSE(tab->result().canFetchMore({})) << "nothing more is read after the cancel";
    // A packet still queued when the cancel took effect would be delivered here, so the count is
    // compared once more.
    QApplication::processEvents();
    EXPECT_EQ(tab->result().rowCount(), kept);
    expectTheSessionAnswers();
}

TEST_P(CancelServersTest, ClosingACancelledTabFreesItsWorker)
{
    start(GetParam().longSql);
    ASSERT_TRUE(WaitUntil([&] { return tab->run().acCancelQuery->isEnabled(); }, 5000));
    letItRun();
    tab->run().acCancelQuery->trigger();
    // Closed at once, while the worker still waits for the server's answer.
    tab->Editor->setModified(false);
    ASSERT_TRUE(window->runAction(window->acFileClose));
    // The close has destroyed the tab, so the pointer is cleared before anything can use it,
    // TearDown included.
    tab = nullptr;
    EXPECT_EQ(window->queryTabCount(), 0);
    EXPECT_TRUE(WaitUntil([] { return DetachedSessionCount() == 0; }, 5000))
        << "the detached worker ends once its cancelled statement returned";
    expectNoBoxes();
}

// The case's name replaces the default index, giving test names that end in /PostgreSQL or
// /OdbcSQLite and can be filtered by driver.
INSTANTIATE_TEST_SUITE_P(Drivers, CancelServersTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
