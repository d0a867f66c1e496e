// Time from the cancel command to the session's answer reaching the GUI thread's event loop
// (the tab is idle then), per driver, beside the same cancel made with the bare client library.
// Reads the QM_PG_*, QM_MY_* and QM_FB_* variables that scripts/services.sh env prints.
#include "db/TQuery.h"
#include "db/TSessionThread.h"
#include "db/UCancel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace quillmark;

namespace {

// Starts a long statement on each driver's session thread, cancels it while it runs and measures
// until the answer arrives in this thread's event loop. main describes each driver as a Case, has
// cancelOnce repeat the measurement and, for three of the drivers, calls a reference function that
// does the same with the client library alone. The references also wait RunFirstMs before
// cancelling, which keeps the figures comparable. Throughout, -1 stands for no measurement.
constexpr int Runs = 5;
constexpr int RunFirstMs = 300;   // the statement reaches the server before the cancel

// The fallback applies only when the variable is unset; one set to an empty text stays empty.
QString env(const char* name, const char* fallback)
{
    return qEnvironmentVariable(name, QString::fromLatin1(fallback));
}

struct Case {
    const char* name;
    TSessionConfig config;
    QString sql;
};

// Milliseconds from cancel() to the answer that ends the run; -1 when none came.
double cancelOnce(TSessionThread& session, const QString& sql)
{
    QEventLoop loop;
    QElapsedTimer clock;
    double ms = -1;
    // The clock becomes valid only when the cancel is sent, so a statement that ends earlier by
    // itself leaves ms at -1.
    const auto end = [&] {
        if (clock.isValid())
            ms = clock.nsecsElapsed() / 1e6;
        loop.quit();
    };
    // Owns the connections and the cancel timer's context. Declared after the locals the lambdas
    // capture, it is destroyed before them, so a later run on the same session can't call into
    // dead variables.
    QObject ctx;
    QObject::connect(&session, &TSessionThread::executed, &ctx, [&](const TExecOutcome& o) {
        if (o.opened)
            session.fetch(TQuery::PacketRecords);   // the work of some statements is in the fetch
        else
            end();
    });
    QObject::connect(&session, &TSessionThread::fetched, &ctx, [&] { end(); });
    // Comes after both connections, or a quick answer could be emitted with nobody listening.
    session.execute({sql}, {});
    QTimer::singleShot(RunFirstMs, &ctx, [&] {
        clock.start();
        session.cancel();
    });
    // Ends the wait if no answer comes. It counts from the start of the statement and is shorter
    // than the 30 s sleeps, so an ignored cancel there gives -1 instead of the sleep's own end.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return ms;
}

// Sorts its own copy, so the caller's order stays. Five values give v[2], an even count gives the
// upper of the middle two, and runs that returned -1 sort to the front.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Uses a fresh connection for each run and gives up with -1 as soon as one can't be made.
double pgReference()
{
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                .arg(env("QM_PG_HOST", "127.0.0.1"), env("QM_PG_PORT", "55432"),
                                     env("QM_PG_DB", "qm_test"), env("QM_PG_USER", "qm_test"),
                                     env("QM_PG_PASSWORD", "qm_test_pw"))
                                .toUtf8();
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            PQfinish(c);
            return -1;
        }
        // Returns without waiting for the result, so this same thread can go on to cancel it.
        PQsendQuery(c, "select pg_sleep(30)");
        std::this_thread::sleep_for(std::chrono::milliseconds(RunFirstMs));
        QElapsedTimer clock;
        clock.start();
        PGcancel* cancel = PQgetCancel(c);
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
        // Blocks until the server has ended the statement; a null result marks the connection as
        // idle, which is the moment being measured.
        while (PGresult* r = PQgetResult(c))
            PQclear(r);
        // Taken before PQfinish, so the disconnect isn't counted.
        times.push_back(clock.nsecsElapsed() / 1e6);
        PQfinish(c);
    }
    return median(times);
}

// The caller owns the returned handle and must close it; on failure the handle is closed here and
// null comes back.
MYSQL* myConnect()
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, qPrintable(env("QM_MY_HOST", "127.0.0.1")),
                            qPrintable(env("QM_MY_USER", "qm_test")),
                            qPrintable(env("QM_MY_PASSWORD", "qm_test_pw")),
                            qPrintable(env("QM_MY_DB", "qm_test")),
                            env("QM_MY_PORT", "53306").toUInt(), nullptr, 0)) {
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// The mariadb client's way: a second connection that sends KILL QUERY.
double myReference()
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        MYSQL* m = myConnect();
        if (!m)
            return -1;
        // KILL QUERY names its target by this id. It is read before the thread starts, because one
        // handle must not be used by two threads at once.
        const unsigned long id = mysql_thread_id(m);
        QElapsedTimer clock;
        // mysql_query blocks until the statement ends, so it needs a thread of its own.
        std::thread run([m] {
            if (mysql_query(m, "select sleep(30)") == 0)
                mysql_free_result(mysql_store_result(m));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(RunFirstMs));
        clock.start();
        // The second login falls inside the timed span, as it is part of cancelling this way.
        if (MYSQL* k = myConnect()) {
            mysql_query(k, qPrintable(QStringLiteral("KILL QUERY %1").arg(id)));
            mysql_close(k);
        }
        // Returns once the killed statement has given control back; only then may m be closed.
        run.join();
        times.push_back(clock.nsecsElapsed() / 1e6);
        mysql_close(m);
    }
    return median(times);
}

// The statement runs in a second thread because sqlite3_exec blocks. SQLite allows
// sqlite3_interrupt from another thread as long as the connection stays open, so the close comes
// after the join.
double sqliteReference(const QString& file, const QString& sql)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        sqlite3* db = nullptr;
        sqlite3_open(qPrintable(file), &db);
        QElapsedTimer clock;
        // The lambda keeps its own UTF-8 bytes, so the pointer handed to sqlite3_exec stays valid
        // for the whole run.
        std::thread run([db, q = sql.toUtf8()] {
            sqlite3_exec(db, q.constData(), nullptr, nullptr, nullptr);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(RunFirstMs));
        clock.start();
        sqlite3_interrupt(db);
        run.join();
        times.push_back(clock.nsecsElapsed() / 1e6);
        sqlite3_close(db);
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sqliteFile = dir.filePath("cancel.db");
    // Counts generated numbers, so it needs no table in the file, and four billion steps keep it
    // busy far beyond the cancel.
    const QString sqliteLong = QStringLiteral(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 4000000000) "
        "select count(*) from c");

    std::vector<Case> cases;
    {
        Case pg{"PostgreSQL", {}, "select pg_sleep(30)"};
        pg.config.LibraryName = "QPSQL";
        pg.config.Params.set("HostName", env("QM_PG_HOST", "127.0.0.1"));
        pg.config.Params.set("Port", env("QM_PG_PORT", "55432"));
        pg.config.Params.set("Database", env("QM_PG_DB", "qm_test"));
        pg.config.Params.set("User_Name", env("QM_PG_USER", "qm_test"));
        pg.config.Params.set("Password", env("QM_PG_PASSWORD", "qm_test_pw"));
        cases.push_back(pg);
        Case my{"MariaDB", {}, "select sleep(30)"};
        my.config.LibraryName = "QMYSQL";
        my.config.Params.set("HostName", env("QM_MY_HOST", "127.0.0.1"));
        my.config.Params.set("Port", env("QM_MY_PORT", "53306"));
        my.config.Params.set("Database", env("QM_MY_DB", "qm_test"));
        my.config.Params.set("User_Name", env("QM_MY_USER", "qm_test"));
        my.config.Params.set("Password", env("QM_MY_PASSWORD", "qm_test_pw"));
        cases.push_back(my);
        Case lite{"SQLite", {}, sqliteLong};
        lite.config.LibraryName = "QSQLITE";
        lite.config.Params.set("Database", sqliteFile);
        cases.push_back(lite);
        // A cross join without conditions grows with the sixth power of the table: 40 rows would
        // make about 4.1 billion combinations.
        Case fb{"Firebird", {},
                "select count(*) from employee a, employee b, employee c, employee d, employee e, "
                "employee f"};
        fb.config.LibraryName = "QIBASE";
        fb.config.Params.set("Database",
                             env("QM_FB_DB", "localhost:/var/lib/firebird/3.0/data/employee.fdb"));
        fb.config.Params.set("User_Name", env("QM_FB_USER", "qm_test"));
        fb.config.Params.set("Password", env("QM_FB_PASSWORD", "qm_test_pw"));
        cases.push_back(fb);
        // Same file and statement as the SQLite case, but reached through ODBC.
        Case odbc{"ODBC (SQLite)", {}, sqliteLong};
        odbc.config.LibraryName = "QODBC";
        odbc.config.Params.set("Database", "DRIVER={SQLite3};Database=" + sqliteFile);
        cases.push_back(odbc);
    }

    // Each driver gets its own session, and one that can't connect is reported and skipped, so the
    // bench also runs with only some servers up.
    for (const Case& c : cases) {
        TSessionThread session;
        const QString error = session.connectSession(c.config);
        if (!error.isEmpty()) {
            std::printf("%-14s connect failed: %s\n", c.name, qPrintable(error));
            continue;
        }
        std::vector<double> times;
        for (int i = 0; i < Runs; ++i)
            times.push_back(cancelOnce(session, c.sql));
        const double ours = median(times);
        const double worst = *std::max_element(times.begin(), times.end());
        double reference = -1;
        const char* tool = "";
        // Firebird and ODBC match no branch, so their reference stays -1 and the line ends without
        // a ratio.
        if (c.config.LibraryName == u"QPSQL") {
            reference = pgReference();
            tool = "libpq PQcancel";
        } else if (c.config.LibraryName == u"QMYSQL") {
            reference = myReference();
            tool = "libmariadb KILL QUERY";
        } else if (c.config.LibraryName == u"QSQLITE") {
            reference = sqliteReference(sqliteFile, c.sql);
            tool = "sqlite3_interrupt";
        }
        std::printf("%-14s cancel to idle: median %.1f ms, worst %.1f ms of %d (goal < 200 ms)",
                    c.name, ours, worst, Runs);
        // With 12 ms here and 4 ms for the bare client the ratio is 3.00; a reference of exactly 0
        // prints 0.00 instead of dividing.
        if (reference >= 0)
            std::printf("; bare %s %.1f ms, ratio %.2f", tool, reference,
                        reference > 0 ? ours / reference : 0.0);
        std::printf("\n");
        session.closeSession();
    }
    WaitForDetachedSessions();
    WaitForCancelRequests();
    return 0;
}
