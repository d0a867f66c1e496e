/*
 * Drives the program's main window, query tabs and sign-in against a real PostgreSQL or MariaDB
 * server, and kills, pauses or restarts that server at chosen moments. SetUp starts the server and
 * writes its port into the alias Srv; openWindow then signs in and shows the window, while sql and
 * values reach the server on connections apart from the program's sessions. Prompts are scripted:
 * a test queues its answers before the action that asks, then reads prompts.asked to see what the
 * user was told. A kill that must land inside a blocking action comes from a thread started just
 * before it.
 */
#include "TDefinitionsFixture.h"
#include "TScriptedPrompts.h"
#include "TTestWait.h"

#include "app/TSettings.h"
#include "app/uDM.h"
#include "base/TIniFile.h"
#include "connections/uLogin.h"
#include "data/TClientDataSet.h"
#include "db/TSessionThread.h"
#include "export/TSaveThread.h"
#include "mainwindow/uMain.h"
#include "query/TResultModel.h"
#include "query/TSynEdit.h"
#include "query/uQuery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace quillmark;

namespace {

struct Server {
    // Becomes the suffix of the test name, so GoogleTest accepts only letters, digits and
    // underscores here, and two rows may not share a name.
    const char* name;
    const char* kind;   // private-server.sh's name for it
    const char* driver; // the driver section of the definitions file
    // The Qt plugin for the test's own connections in sql and values; the program's sessions go by
    // the driver section above instead.
    const char* qtDriver;
    const char* options; // the alias's ConnectOptions: a short connect timeout
    const char* sleep;   // a statement that runs for a minute
    const char* rows;    // a statement with many rows, one column counting from 1
    // Must match what the rows statement yields: the export test expects rowCount + 2 pieces from
    // an uncut file, so 200000 rows mean 200002.
    qsizetype rowCount;
};

// The seq_1_to_N tables come from MariaDB's Sequence engine, so the second row needs a server that
// has it.
const Server kServers[] = {
    {"PostgreSQL", "pg", "PostgreSQL", "QPSQL", "connect_timeout=3", "select pg_sleep(60)",
     "select g from generate_series(1, 5000000) g", 5000000},
    {"MariaDB", "my", "MySQL", "QMYSQL", "MYSQL_OPT_CONNECT_TIMEOUT=3", "select sleep(60)",
     "select seq from seq_1_to_200000", 200000},
};

// Binds to port 0, which makes the kernel pick an unused port, and reads the choice back. Returns
// 0 when the bind or the lookup fails.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A server of this test alone, in a folder and on a port of its own.
class TPrivateServer {
public:
    explicit TPrivateServer(const char* kind)
        : m_kind(kind)
        , m_port(freePort())
    {
        QDir(m_root.path()).mkpath(".");
        // QTemporaryDir makes its folder for the owner alone. Mode 755 lets a server process under
        // another account pass through it, which matters because the tests run as root and
        // PostgreSQL refuses to.
        QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                 | QFile::ExeGroup);
        m_dir = m_root.filePath("server");
    }
    // Runs even after a test has killed the server, and a non-zero exit counts as a test failure.
    // The temporary folder is a member, so it is still there while the script works.
    ~TPrivateServer() { run("stop"); }
    // Blocks until the script ends, for up to 90 seconds. A timeout or a non-zero exit is recorded
    // as a test failure here as well as returned, so a caller's ASSERT only decides whether the
    // test goes on.
    bool run(const char* command) const
    {
        QProcess p;
        // Error output joins the normal output, so the readAll below shows both in the failure
        // message.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QM_PRIVATE_SERVER), {m_kind, command, m_dir, QString::number(m_port)});
        if (!p.waitForFinished(90000)) {
            p.kill();
            // Gives the killed script time to end before the QProcess is destroyed.
            p.waitForFinished(5000);
            ADD_FAILURE() << "private-server.sh " << command << " did not end";
            return false;
        }
        if (p.exitCode() != 0)
            ADD_FAILURE() << "private-server.sh " << command << ": " << p.readAll().toStdString();
        return p.exitCode() == 0;
    }
    // From another thread, while the test's own thread is busy in the program.
    std::thread runLater(const char* command, int delayMs) const
    {
        // The whole command line is built on the calling thread and copied into the lambda, so the
        // new thread never touches this object. Its exit code is dropped: a kill that failed shows
        // up only in what the test expects afterwards. The caller must join the returned thread,
        // because destroying a joinable one ends the process.
        const QString cmd = QStringLiteral("%1 %2 %3 %4 %5 >/dev/null 2>&1")
                                .arg(QStringLiteral(QM_PRIVATE_SERVER), m_kind, command, m_dir)
                                .arg(m_port);
        return std::thread([cmd, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            (void)std::system(cmd.toLocal8Bit().constData());
        });
    }
    int port() const { return m_port; }

private:
    QString m_kind;
    int m_port;
    QTemporaryDir m_root;
    QString m_dir;
};

// Each TEST_P below runs once for every row of kServers, with a fresh server, definitions folder
// and window each time.
class OutageTest : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "the private servers are started as root, as `make test` does";
        server = std::make_unique<TPrivateServer>(GetParam().kind);
        ASSERT_TRUE(server->run("start"));
        // Written only now because the port is not known until the server object exists.
        TIniFile connections(defs.connections());
        connections.writeString("Srv", "DriverName", GetParam().driver);
        connections.writeString("Srv", "HostName", "127.0.0.1");
        connections.writeString("Srv", "Port", QString::number(server->port()));
        connections.writeString("Srv", "Database", "qm_test");
        connections.writeString("Srv", "ConnectOptions", GetParam().options);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp or openWindow failed, so there may be no window. Tab 1 is
        // the Data page, and query tabs are looked for from tab 2. The editors still hold
        // statements the test typed, so they are marked unmodified before the window goes.
        if (window) {
            for (int i = 2; i < window->PageControl->count(); ++i)
                if (TfQuery* tab = window->queryTab(i))
                    tab->Editor->setModified(false);
        }
        // The order matters: the window goes first so that it starts no more work, then background
        // saves and detached sessions are waited for, and the server they may still be talking to
        // stops last.
        window.reset();
        WaitForSaveJobs();
        WaitForDetachedSessions();
        server.reset();
    }
    // Passes user and password directly, so no sign-in dialog opens. On failure it returns false
    // and leaves the message in prompts.asked.
    bool signIn() { return ConnectMainSession(dm, prompts, "Srv", "qm_test", "qm_test_pw"); }
    void openWindow()
    {
        ASSERT_TRUE(signIn());
        window = std::make_unique<TfMain>(dm, prompts);
        window->show();
        QApplication::processEvents();
    }
    // Statements on a connection of the test's own, apart from the program's sessions.
    void sql(const QStringList& statements)
    {
        const QString name = QStringLiteral("outage-admin");
        {
            // The inner block destroys the QSqlDatabase and its queries before removeDatabase,
            // which would otherwise find the connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(GetParam().qtDriver, name);
            db.setHostName("127.0.0.1");
            db.setPort(server->port());
            db.setDatabaseName("qm_test");
            db.setUserName("qm_test");
            db.setPassword("qm_test_pw");
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString& s : statements) {
                QSqlQuery q(db);
                // Not fatal, so the remaining statements still run and each failure is reported
                // with its own text.
                EXPECT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Returns the first column of each row as text.
    QStringList values(const QString& select)
    {
        QStringList out;
        const QString name = QStringLiteral("outage-read");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(GetParam().qtDriver, name);
            db.setHostName("127.0.0.1");
            db.setPort(server->port());
            db.setDatabaseName("qm_test");
            db.setUserName("qm_test");
            db.setPassword("qm_test_pw");
            // A failure comes back as an entry of the list, so the caller's EXPECT_EQ prints the
            // reason next to the values it wanted.
            if (!db.open())
                return {"(no connection)"};
            QSqlQuery q(db);
            if (!q.exec(select))
                return {q.lastError().text()};
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    bool pg() const { return QLatin1String(GetParam().kind) == u"pg"; }
    // The sign-in dialog answered as a user would, for the alias of this test.
    void answerSignIn(const QString& alias = "Srv")
    {
        // Only queues the answer: the lambda runs later, when the dialog opens, which is why it
        // holds its own copy of the alias. The cast requires that the next dialog is the sign-in.
        prompts.answerDialog([alias](QDialog& d) {
            auto& login = static_cast<TfLogin&>(d);
            login.selectAlias(alias, false);
            login.AliasEditChange();
            login.UserEdit->setText("qm_test");
            login.PassEdit->setText("qm_test_pw");
            return int(QDialog::Accepted);
        });
    }
    // The reference points to a tab owned by the window and is good only as long as that tab stays
    // open.
    TfQuery& newTab()
    {
        EXPECT_TRUE(window->CreateQueryTab());
        return *window->activeQueryTab();
    }
    // True means the statement ended, not that it succeeded: a failed one leaves no open result
    // and also satisfies the wait. Callers therefore check prompts.asked or the result as well.
    static bool run(TfQuery& tab, const QString& sql)
    {
        tab.Editor->setLines({sql});
        tab.ExecuteQuery();
        return WaitUntil(
            [&] {
                // Execution can end before rows arrive, so an open result must show a row or its
                // end. A select without rows gets through by eof.
                return !tab.isExecuting()
                       && (!tab.result().isOpen() || tab.result().eof() || tab.result().rowCount() > 0);
            },
            60000);
    }
    QString lastBox() const { return prompts.asked.empty() ? QString() : prompts.asked.back().text; }
    // The driver's words for a connection gone, never the bare "Not connected".
    static void expectDriverMessage(const QString& box)
    {
        EXPECT_FALSE(box.contains("Not connected")) << box.toStdString();
        // MySQL's "server has gone away" does not contain the word connection, so it needs a test
        // of its own.
        EXPECT_TRUE(box.contains("connection", Qt::CaseInsensitive) || box.contains("gone away"))
            << box.toStdString();
    }

    // Declaration order is needed here: settings reads a path from defs, and dm takes settings.
    // Destruction runs backwards, so the window goes before the prompts and data module it was
    // given.
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    std::unique_ptr<TPrivateServer> server;
    std::unique_ptr<TfMain> window;
};

// Finds a row by the id in column 0, or returns -1. Tests look rows up again for each use because
// an insertion or deletion can shift the indexes.
int rowWithId(TClientDataSet& rows, int id)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, 0).toInt() == id)
            return r;
    return -1;
}

// Three cached changes meet a server that dies during the second, so one must count as stored and
// two must survive the crash, the restart and a new sign-in.
TEST_P(OutageTest, ApplyCutByTheServerKeepsExactlyWhatDidNotCommitUntilTheSignInAgain)
{
    sql({"create table t (id integer primary key, name varchar(20))",
         "insert into t values (1, 'one'), (2, 'two'), (3, 'three')"});
    // The trigger sleeps only when the new name is 'slow', so the insertion passes at once and the
    // update hangs for a minute. MariaDB's version uses do because a trigger may not return a
    // result set.
    if (pg())
        sql({"create function qm_slow() returns trigger language plpgsql as $$ begin "
             "if new.name = 'slow' then perform pg_sleep(60); end if; return new; end $$",
             "create trigger slow before update on t for each row execute function qm_slow()"});
    else
        sql({"create trigger slow before update on t for each row begin "
             "if new.name = 'slow' then do sleep(60); end if; end"});
    openWindow();
    ASSERT_TRUE(window->TreeView->LoadTables("t", true));
    const auto found = window->TreeView->findItems("t", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    window->TreeView->setCurrentItem(found.first());
    // Showing the Data page with the table selected is what opens its rows, as the isOpen check
    // below confirms.
    window->PageControl->setCurrentIndex(1);
    QApplication::processEvents();
    TClientDataSet& rows = *window->PageData->clData;
    ASSERT_TRUE(rows.isOpen());

    // An insertion that commits, an update the server dies in, a deletion never tried.
    const int added = rows.appendRow();
    rows.setFieldText(added, 0, "4");
    rows.setFieldText(added, 1, "four");
    rows.post();
    rows.setFieldText(rowWithId(rows, 2), 1, "slow");
    rows.deleteRow(rowWithId(rows, 3));
    ASSERT_EQ(rows.ChangeCount(), 3);

    // Queued beforehand because the error box opens and must be answered inside
    // acApplyUpdatesExecute.
    prompts.answerButton(QMessageBox::Ok);
    // Apply blocks this thread, so the kill has to come from another. After 1.5 seconds the
    // insertion should be stored and the update still asleep in its trigger.
    std::thread killer = server->runLater("kill", 1500);
    window->PageData->acApplyUpdatesExecute();
    // Joined before any ASSERT can leave the test with the thread still joinable.
    killer.join();
    const QString box = lastBox();
    EXPECT_TRUE(box.startsWith("Update failed: ")) << box.toStdString();
    expectDriverMessage(box);
    EXPECT_TRUE(box.endsWith("1 change stored, 2 changes still pending.")) << box.toStdString();
    EXPECT_EQ(rows.ChangeCount(), 2);
    EXPECT_EQ(rows.rowStatus(rowWithId(rows, 4)), TClientDataSet::TRowStatus::Unmodified)
        << "the stored insertion is no longer pending: a second Apply would insert it twice";
    EXPECT_EQ(rows.rowStatus(rowWithId(rows, 2)), TClientDataSet::TRowStatus::Modified);
    EXPECT_FALSE(dm.MainSession.connected()) << "the main session noticed";

    // Back on the same port and folder; the slow trigger goes, the changes are stored.
    ASSERT_TRUE(server->run("start"));
    // With the trigger in place the second Apply would sleep for a minute again. PostgreSQL wants
    // the table named in the drop, MariaDB does not.
    sql({pg() ? "drop trigger slow on t" : "drop trigger slow"});
    // The sign-in dialog is counted in prompts.asked too, so exactly one more entry means that
    // nothing else was asked.
    const size_t boxes = prompts.asked.size();
    answerSignIn();
    window->acConnectExecute();
    ASSERT_TRUE(dm.MainSession.connected());
    EXPECT_EQ(prompts.asked.size(), boxes + 1)
        << "only the sign-in, no question: " << lastBox().toStdString();
    ASSERT_TRUE(rows.isOpen()) << "the Data page kept its rows";
    EXPECT_EQ(rows.ChangeCount(), 2) << "and its cached changes";
    window->PageData->acApplyUpdatesExecute();
    EXPECT_EQ(prompts.asked.size(), boxes + 1) << lastBox().toStdString();
    EXPECT_EQ(rows.ChangeCount(), 0);
    // Row 3 is deleted, row 4 exists once, and row 2 carries the new name: both the changes kept
    // through the crash and the one stored before it arrived.
    EXPECT_EQ(values("select id from t order by id"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(values("select name from t order by id"), QStringList({"one", "slow", "four"}));
}

// The connection is lost while the Data page has read only part of its table; the rest must follow
// from the new session without a gap or a repeat.
TEST_P(OutageTest, DataPageRowsNotYetReadComeFromTheNewSession)
{
    sql({"create table many (id integer primary key)",
         pg() ? "insert into many select g from generate_series(1, 100) g"
              : "insert into many select seq from seq_1_to_100"});
    openWindow();
    ASSERT_TRUE(window->TreeView->LoadTables("many", true));
    window->TreeView->setCurrentItem(window->TreeView->findItems("many", Qt::MatchExactly).value(0));
    window->PageControl->setCurrentIndex(1);
    QApplication::processEvents();
    TClientDataSet& rows = *window->PageData->clData;
    ASSERT_TRUE(rows.isOpen());
    const int read = rows.rowCount();
    ASSERT_LT(read, 100);
    // Changes id 1 to 1000, which gives Apply something to send and so makes it notice the dead
    // connection.
    rows.setFieldText(0, 0, "1000");

    ASSERT_TRUE(server->run("kill"));
    prompts.answerButton(QMessageBox::Ok);
    window->PageData->acApplyUpdatesExecute();
    expectDriverMessage(lastBox());
    // Another database is no place for these changes: asked first, and Cancel keeps them.
    TIniFile(defs.connections()).writeString("Other", "DriverName", "SQLite");
    TIniFile(defs.connections()).writeString("Other", "Database", defs.path("other.db"));
    // Emptied so that entry 0 is the sign-in dialog and entry 1 the question about the pending
    // change.
    prompts.asked.clear();
    answerSignIn("Other");
    prompts.answerButton(QMessageBox::Cancel);
    window->acConnectExecute();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, "1 change not applied! Apply?");
    EXPECT_EQ(prompts.asked[1].caption, "Confirm!");
    EXPECT_EQ(rows.ChangeCount(), 1);

    ASSERT_TRUE(server->run("start"));
    answerSignIn();
    window->acConnectExecute();
    ASSERT_TRUE(dm.MainSession.connected());
    EXPECT_EQ(rows.ChangeCount(), 1);
    // Rows arrive in portions, so fetching repeats until the model has no more to offer.
    ASSERT_TRUE(WaitUntil([&] {
        if (rows.canFetchMore({}))
            rows.fetchMore({});
        return !rows.canFetchMore({});
    }));
    EXPECT_EQ(rows.rowCount(), 100) << "no row twice, none missing";
    // Ids count from 1 and rows from 0, so the first row read after the outage continues the
    // sequence: had 30 rows been read, row 30 must hold 31.
    EXPECT_EQ(rows.value(read, 0).toInt(), read + 1);
    prompts.asked.clear();
    window->PageData->acApplyUpdatesExecute();
    EXPECT_TRUE(prompts.asked.empty()) << lastBox().toStdString();
    EXPECT_EQ(values("select count(*) from many where id = 1000"), QStringList({"1"}));
}

TEST_P(OutageTest, QueryTabFindsOutAndConnectsAgainAtItsNextExecute)
{
    openWindow();
    TfQuery& tab = newTab();
    ASSERT_TRUE(run(tab, "select 1"));
    ASSERT_TRUE(tab.result().isOpen());

    // A statement running when the server dies ends with the driver's words.
    tab.Editor->setLines({GetParam().sleep});
    tab.ExecuteQuery();
    ASSERT_TRUE(tab.isExecuting());
    // One second into a statement that sleeps for sixty, so the kill finds it running.
    std::thread killer = server->runLater("kill", 1000);
    ASSERT_TRUE(WaitUntil([&] { return !tab.isExecuting(); }, 60000));
    killer.join();
    EXPECT_TRUE(lastBox().startsWith("Execute error:")) << lastBox().toStdString();
    expectDriverMessage(lastBox());
    EXPECT_FALSE(tab.session().connected());

    ASSERT_TRUE(server->run("start"));
    // Emptied so that a box shown while connecting again would be noticed.
    prompts.asked.clear();
    ASSERT_TRUE(run(tab, "select 41 + 1"));
    EXPECT_TRUE(prompts.asked.empty()) << lastBox().toStdString();
    ASSERT_TRUE(tab.result().isOpen());
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 42);

    // Killed while idle: the next Execute finds out and says so, the one after connects.
    ASSERT_TRUE(server->run("kill"));
    // The server is already back, but the tab's session still belongs to the process that died.
    ASSERT_TRUE(server->run("start"));
    ASSERT_TRUE(run(tab, "select 2"));
    if (!prompts.asked.empty())
        expectDriverMessage(lastBox());
    prompts.asked.clear();
    ASSERT_TRUE(run(tab, "select 3"));
    EXPECT_TRUE(prompts.asked.empty()) << lastBox().toStdString();
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 3);
}

// Export and grid share one result that may be only partly read when the server dies. Whether
// anything is cut depends on how much the driver already holds, so both outcomes are accepted,
// each with its own checks.
TEST_P(OutageTest, ExportAndStreamingResultCutByTheServerKeepWhatCameAndSayWhy)
{
    openWindow();
    TfQuery& tab = newTab();
    ASSERT_TRUE(run(tab, GetParam().rows));
    ASSERT_TRUE(tab.result().isOpen());
    ASSERT_TRUE(server->run("kill"));

    // The export reads on from the rows the grid holds, into the server's end.
    const QString file = defs.path("cut.txt");
    // Stands in for the file dialog: it fills in name and format through the references and
    // returns true to go ahead.
    tab.setExportAsker([&](QString& name, bool& dos) {
        name = file;
        dos = false;
        return true;
    });
    prompts.answerButton(QMessageBox::Ok);
    tab.btnSaveResClick();
    ASSERT_TRUE(WaitUntil([&] { return !tab.isExporting(); }, 60000));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A whole file splits into the header, one piece per row and an empty piece after the last
    // line break, hence rowCount + 2.
    const QList<QByteArray> lines = written.readAll().split('\n');
    ASSERT_GT(lines.size(), 2);
    if (prompts.asked.empty()) {
        // QMYSQL holds the whole result once it ran: nothing was cut.
        EXPECT_EQ(lines.size(), GetParam().rowCount + 2) << "a cut export never passes for a whole one";
    } else {
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_TRUE(lastBox().startsWith("Exporting error:")) << lastBox().toStdString();
        expectDriverMessage(lastBox());
        EXPECT_LT(lines.size(), GetParam().rowCount + 2);
    }
    for (qsizetype i = 1; i + 1 < lines.size(); i += 997) // whole lines, in order, after the header
        ASSERT_EQ(lines[i].trimmed().toLongLong(), i) << lines[i].toStdString();
    EXPECT_TRUE(lines.back().isEmpty()) << "the last line is whole";

    // The grid, asked for more, finds the same end.
    prompts.asked.clear();
    prompts.answerButton(QMessageBox::Ok);
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (tab.result().canFetchMore({}))
                tab.result().fetchMore({});
            return tab.result().eof();
        },
        60000));
    // The grid has no header row, so row r holds r + 1: row 997 must show 998.
    for (int r = 0; r < tab.result().rowCount(); r += 997)
        ASSERT_EQ(tab.result().value(r, 0).toLongLong(), r + 1);
    // Passes with no boxes at all, which is right when the driver had the whole result.
    for (const auto& a : prompts.asked)
        expectDriverMessage(a.text);
}

TEST_P(OutageTest, SignInToAStoppedOrAHungServerEndsWithTheDriverMessage)
{
    ASSERT_TRUE(server->run("kill"));
    EXPECT_FALSE(signIn());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Connect error:"));

    ASSERT_TRUE(server->run("start"));
    // A paused server differs from a killed one: the connection is not refused, so only the
    // alias's 3 second connect timeout can end the wait.
    ASSERT_TRUE(server->run("pause"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(signIn()) << "a server that takes the call and never answers";
    EXPECT_LT(clock.elapsed(), 30000) << "the connect timeout ends it";
    EXPECT_EQ(prompts.asked.size(), 2u);
    // Shows that the timed-out attempt does no lasting harm, and leaves a running server for
    // TearDown to stop.
    ASSERT_TRUE(server->run("resume"));
    EXPECT_TRUE(signIn());
}

// Names the runs after the server, as in /PostgreSQL, in place of GoogleTest's bare index.
INSTANTIATE_TEST_SUITE_P(Servers, OutageTest, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
