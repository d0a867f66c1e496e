/*
 * Signs in to databases through the main session, through query sessions cloned from it and
 * through bare worker threads, and checks what the user sees on failure. Aliases are written into
 * a temporary connections file, and scripted prompts record the boxes that would have been shown.
 * The worker tests send a statement with execute(), then spin a local event loop until the
 * matching signal arrives, so one request is outstanding at a time. Workers destroyed during a
 * test finish on their own threads, which is why the tests that use servers end with
 * WaitForDetachedSessions.
 */
#include "TDefinitionsFixture.h"

#include "base/TIniFile.h"
#include "TScriptedPrompts.h"
#include "TWorkerWait.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "connections/uLogin.h"
#include "db/TQuery.h"
#include "db/TSessionThread.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmark;

namespace {

// Returns a value, so it cannot use ASSERT: a missing variable marks the test as failed but the
// test goes on with an empty string.
QString env(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        ADD_FAILURE() << name << " is not set: run the tests through `make test`";
    return v;
}

// Members are built from top to bottom, each from the ones above it. Tests write aliases through
// connections, and ConnectMainSession finds them by name in the same definitions.
struct ConnectTest : ::testing::Test {
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    TIniFile connections{defs.connections()};

    // Writes one section named after the alias. DriverName links it to a driver section, and the
    // entries come after it, so an entry given here is stored in the alias's own section.
    void alias(const QString& name, const QString& driver, const QList<QPair<QString, QString>>& entries)
    {
        connections.writeString(name, "DriverName", driver);
        for (const auto& [k, v] : entries)
            connections.writeString(name, k, v);
    }
    // Uses a session of its own that ends with this function, so the file is prepared before any
    // alias opens it and dm is not involved.
    void makeSqlite(const QString& file, const QString& sql)
    {
        TSession s;
        s.config().LibraryName = "QSQLITE";
        s.config().Params.set("Database", file);
        s.open();
        QSqlQuery(s.db()).exec(sql);
    }
};

TEST_F(ConnectTest, EveryShippedDriverSignsIn)
{
    const QString db = defs.path("a.db");
    makeSqlite(db, "create table t(x integer)");
    alias("Lite", "SQLite", {{"Database", db}});
    alias("PG", "PostgreSQL", {{"HostName", env("QM_PG_HOST")}, {"Port", env("QM_PG_PORT")}, {"Database", env("QM_PG_DB")}});
    alias("My", "MySQL", {{"HostName", env("QM_MY_HOST")}, {"Port", env("QM_MY_PORT")}, {"Database", env("QM_MY_DB")}});
    alias("FB", "Firebird", {{"Database", env("QM_FB_DB")}});
    // Opens the same file as "Lite" through ODBC, so both probes count the rows of the one table
    // t.
    alias("Odbc", "ODBC", {{"Database", "DRIVER={SQLite3};Database=" + db}});
    struct Case {
        const char* alias;
        QString user, password, probe;
    } cases[] = {
        {"Lite", "", "", "select count(*) from t"},
        {"PG", env("QM_PG_USER"), env("QM_PG_PASSWORD"), "select 1"},
        {"My", env("QM_MY_USER"), env("QM_MY_PASSWORD"), "select 1"},
        {"FB", env("QM_FB_USER"), env("QM_FB_PASSWORD"), "select 1 from rdb$database"},
        {"Odbc", "", "", "select count(*) from t"},
    };
    // The cases share one dm, so each sign-in replaces the connection of the case before it; the
    // probe runs on whatever session is current then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        EXPECT_TRUE(ConnectMainSession(dm, prompts, c.alias, c.user, c.password));
        EXPECT_TRUE(prompts.asked.empty()) << (prompts.asked.empty() ? "" : prompts.asked[0].text.toStdString());
        // Emptied so that a box shown for one driver is not counted against the next.
        prompts.asked.clear();
        QSqlQuery q(dm.MainSession.db());
        EXPECT_TRUE(q.exec(c.probe) && q.next());
        EXPECT_EQ(settings.read(settings::LoginAlias), c.alias);
    }
    DisconnectMainSession(dm);
    EXPECT_FALSE(dm.MainSession.connected());
}

TEST_F(ConnectTest, FailedConnectsShowTheDriverMessageInOneBox)
{
    alias("PG", "PostgreSQL", {{"HostName", env("QM_PG_HOST")}, {"Port", env("QM_PG_PORT")}, {"Database", env("QM_PG_DB")}});
    alias("NoLib", "Broken", {});
    // The alias names a driver that exists but gives its own LibraryName, and the message must
    // mention QNOSUCH: the alias's entry wins over the driver's.
    alias("NoQt", "SQLite", {{"LibraryName", "QNOSUCH"}});
    alias("Gone", "Vanished", {});
    struct Case {
        const char* alias;
        const char* password;
        const char* inMessage;
    } cases[] = {
        {"PG", "wrong", "password authentication failed for user"},
        {"NoLib", "", "has no LibraryName"},
        {"NoQt", "", "QNOSUCH"},
        {"Gone", "", "has no LibraryName"},
    };
    // The PostgreSQL user is passed in every case, though only the "PG" case gets as far as a
    // server that checks it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        prompts.asked.clear();
        EXPECT_FALSE(ConnectMainSession(dm, prompts, c.alias, env("QM_PG_USER"), c.password));
        // Fatal on purpose: the next line takes the first box, which must exist.
        ASSERT_EQ(prompts.asked.size(), 1u);
        const auto& box = prompts.asked[0];
        EXPECT_TRUE(box.text.startsWith("Connect error:\n\r")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.inMessage)) << box.text.toStdString();
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(dm.CurrentAlias, c.alias) << "kept although the connect failed";
    }
    EXPECT_EQ(settings.read(settings::LoginAlias), "") << "only a successful connect writes it";
}

// A query tab has to work on the database the user signed in to, even if the alias has been edited
// since.
TEST_F(ConnectTest, QuerySessionClonesTheMainSessionNotTheEditedAlias)
{
    const QString first = defs.path("first.db");
    makeSqlite(first, "create table only_in_first(x integer)");
    alias("A", "SQLite", {{"Database", first}});
    ASSERT_TRUE(ConnectMainSession(dm, prompts, "A", "", ""));
    // Edited after the sign-in. Had the tab read the alias again it would open second.db, where
    // only_in_first does not exist, and found would stay false.
    connections.writeString("A", "Database", defs.path("second.db"));

    TSessionThread tab;
    ASSERT_TRUE(ConnectQuerySession(dm, prompts, tab));
    bool found = false;
    // The lambda runs on the worker's thread, since a Qt database connection may be used only in
    // the thread that created it. RunOnWorker returns once it is done, so found can be read
    // afterwards.
    ASSERT_TRUE(RunOnWorker(tab, [&](TSession& s, TQuery&) {
        QSqlQuery q(s.db());
        found = q.exec("select count(*) from only_in_first") && q.next();
    }));
    EXPECT_TRUE(found);

    // Breaks the main session's configuration and not the alias. The failure that follows shows
    // that the configuration is what a query session is cloned from.
    dm.MainSession.config().LibraryName = "QNOSUCH";
    TSessionThread broken;
    EXPECT_FALSE(ConnectQuerySession(dm, prompts, broken));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, QString::fromUtf8("Ошибка"));
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Connect error:\n\r"));
}

struct Servers {
    const char* name;
    const char* lib;
};

class QueryOnServers : public ::testing::TestWithParam<Servers> {
protected:
    // The test's worker closes its session on its own thread after the test: the process may
    // not end before it has.
    void TearDown() override { WaitForDetachedSessions(); }
};

// Fills in server parameters for QPSQL and QMYSQL. Any other library gets only its name, so for
// QSQLITE the caller must set Database itself.
void configure(TSessionConfig& c, const QString& lib)
{
    c.LibraryName = lib;
    if (lib == "QPSQL") {
        for (auto [k, e] : {std::pair{"HostName", "QM_PG_HOST"}, {"Port", "QM_PG_PORT"}, {"Database", "QM_PG_DB"},
                            {"User_Name", "QM_PG_USER"}, {"Password", "QM_PG_PASSWORD"}})
            c.Params.set(k, env(e));
    } else if (lib == "QMYSQL") {
        for (auto [k, e] : {std::pair{"HostName", "QM_MY_HOST"}, {"Port", "QM_MY_PORT"}, {"Database", "QM_MY_DB"},
                            {"User_Name", "QM_MY_USER"}, {"Password", "QM_MY_PASSWORD"}})
            c.Params.set(k, env(e));
    }
}

TEST_P(QueryOnServers, WorkerSessionRunsBindsByNameAndFetchesInPackets)
{
    QTemporaryDir dir;
    TSessionConfig config;
    configure(config, GetParam().lib);
    if (QString(GetParam().lib) == "QSQLITE")
        config.Params.set("Database", dir.filePath("w.db"));

    TSessionThread worker;
    ASSERT_EQ(worker.connectSession(config), "");
    // Each server's instance has its own table name, for example qm_rows_pg.
    const QString table = QString("qm_rows_%1").arg(GetParam().name);
    ASSERT_TRUE(RunOnWorker(worker, [&](TSession& s, TQuery&) {
        QSqlQuery q(s.db());
        q.exec("drop table if exists " + table);
        ASSERT_TRUE(q.exec("create table " + table + " (id integer, name varchar(20), amount decimal(12,2))"));
        // Row 10 becomes (10, 'n10', 10.25). The ids run to 75, more than one packet holds.
        for (int i = 1; i <= 75; ++i)
            q.exec(QString("insert into %1 values (%2, 'n%2', %2.25)").arg(table).arg(i));
        // The null name fails the like test, so this row can be reached only through the "or"
        // branch, where :lo + 66 is 76.
        q.exec(QString("insert into %1 values (76, null, null)").arg(table));
    }));

    QEventLoop loop;
    TExecOutcome outcome;
    // Stays connected for the rest of the test: each later execute() overwrites outcome and ends
    // the loop again.
    QObject::connect(&worker, &TSessionThread::executed, &loop, [&](const TExecOutcome& o) {
        outcome = o;
        loop.quit();
    });
    TParam from{"lo", 3, QString("10")};
    TParam name{"n", 1, QString("n%")};
    // The statement is passed as separate lines. :lo occurs twice with :n between, and the
    // parameter list follows these places: from, name, from.
    worker.execute({"select id, name, amount from " + table, "where id >= :lo and name like :n or id = :lo + 66",
                    "order by id"},
                   {from, name, from});
    ASSERT_TRUE(ExecWithDeadline(loop));
    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.opened);
    ASSERT_EQ(outcome.fields.size(), 3);
    EXPECT_EQ(outcome.fields[1].Size, 20);

    int total = 0;
    bool eof = false;
    QStringList amounts;
    QObject::connect(&worker, &TSessionThread::fetched, &loop, [&](const TRowPacket& rows, bool e, const QString& err) {
        EXPECT_EQ(err, "");
        EXPECT_LE(rows.size(), TQuery::PacketRecords);
        total += rows.size();
        for (const TRow& r : rows)
            amounts << FieldText(r[2]);
        eof = e;
        loop.quit();
    });
    // Each pass asks for one packet and waits for its signal before asking again. The deadline
    // turns a lost signal into a failure where the loop would otherwise wait forever.
    while (!eof) {
        worker.fetch(TQuery::PacketRecords);
        ASSERT_TRUE(ExecWithDeadline(loop));
    }
    // Ids 10 to 75 give 66 rows and id 76 adds one, which makes 67.
    EXPECT_EQ(total, 67);
    EXPECT_EQ(amounts.first(), "10.25") << "decimals keep their digits";

    worker.execute({"update " + table + " set name = 'x' where id = 1"}, {});
    ASSERT_TRUE(ExecWithDeadline(loop));
    EXPECT_TRUE(outcome.noCursor);
    EXPECT_EQ(outcome.error, "");

    // Runs on the same worker after two good statements: the error must come back as text in the
    // outcome, not end the thread.
    worker.execute({"select * from no_such_table_here"}, {});
    ASSERT_TRUE(ExecWithDeadline(loop));
    EXPECT_FALSE(outcome.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryOnServers,
                         ::testing::Values(Servers{"sqlite", "QSQLITE"}, Servers{"pg", "QPSQL"},
                                           Servers{"mariadb", "QMYSQL"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionThread, DestroyedWhileAStatementRunsDetachesSafely)
{
    TSessionConfig config;
    configure(config, "QPSQL");
    // Created with new so that the test can choose the moment of destruction, while the statement
    // is still sleeping.
    auto* worker = new TSessionThread;
    ASSERT_EQ(worker->connectSession(config), "");
    worker->execute({"select pg_sleep(1)"}, {});
    delete worker;   // must neither block on the statement nor crash
    WaitForDetachedSessions();
}

} // namespace
