// Times the table tree's list part on a schema of 20,000 tables: the schema listing, the
// sorted list building, and both together as a load does. SQLite always; PostgreSQL when the
// QM_PG_* variables are set (the tables go into a schema of their own, dropped afterwards).
#include "base/TError.h"
#include "db/TSchema.h"
#include "db/TSession.h"
#include "schema/TTableList.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace quillmark;

namespace
{

constexpr int TableCount = 20000;
constexpr int PgBatch = 500; // one transaction must not run out of lock slots

// Mixed case, created out of order, so the sort and the case rule do real work.
QString tableName(int i)
{
    // 7919 and 20000 share no factor, so each i gets its own number and no two names clash even
    // where case is ignored: 1 gives tbl_07919, 2 gives TBL_15838, 3 gives tbl_03757.
    // buildPostgres repeats the formula in SQL, so change both together.
    const int scrambled = int((qint64(i) * 7919) % TableCount);
    return QStringLiteral("%1_%2").arg(i % 2 ? "tbl" : "TBL").arg(scrambled, 5, 10, QChar(u'0'));
}

// Runs one statement and throws TError on failure, with the first 80 characters of the SQL before
// the driver's text; main catches it and returns 1.
void exec(TSession& s, const QString& sql)
{
    QSqlQuery q(s.db());
    if (!q.exec(sql))
        throw TError(sql.left(80) + QStringLiteral(": ") + q.lastError().text());
}

void buildSqlite(TSession& s)
{
    // One transaction around all the creates; without it SQLite would commit each table by itself
    // and wait for the disk every time.
    exec(s, QStringLiteral("BEGIN"));
    for (int i = 0; i < TableCount; ++i)
        exec(s, QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, name TEXT)")
                    .arg(tableName(i)));
    exec(s, QStringLiteral("COMMIT"));
}

// Runs before a build, to clear what an interrupted run left behind, and again once the benchmarks
// are done.
void dropPostgres(TSession& s)
{
    QSqlQuery q(s.db());
    q.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'qm_bench'"));
    // The regnamespace casts below raise an error when the schema does not exist, so this check
    // has to come first.
    if (!q.next())
        return;
    for (;;) {
        // Counted afresh each round: 20,000 tables take 40 rounds of 500, and the next count finds
        // 0. A failed count also leaves the loop.
        QSqlQuery left(s.db());
        left.exec(QStringLiteral(
            "SELECT count(*) FROM pg_class WHERE relnamespace = 'qm_bench'::regnamespace"));
        if (!left.next() || left.value(0).toInt() == 0)
            break;
        exec(s, QStringLiteral(
                    "DO $$ DECLARE r record; BEGIN FOR r IN SELECT relname FROM pg_class "
                    "WHERE relnamespace = 'qm_bench'::regnamespace AND relkind = 'r' LIMIT %1 LOOP "
                    "EXECUTE format('DROP TABLE qm_bench.%I', r.relname); END LOOP; END $$")
                    .arg(PgBatch));
    }
    // Without CASCADE this fails, and so throws, if the schema still holds anything.
    exec(s, QStringLiteral("DROP SCHEMA qm_bench"));
}

void buildPostgres(TSession& s)
{
    dropPostgres(s);
    exec(s, QStringLiteral("CREATE SCHEMA qm_bench"));
    // The ranges include both ends: 0..499 first, 19500..19999 last. TableCount must stay a
    // multiple of PgBatch, or the last block creates too many tables. arg() fills a percent sign
    // directly followed by a digit, so the space in "i % 2" keeps that one as SQL's modulo.
    for (int base = 0; base < TableCount; base += PgBatch)
        exec(s, QStringLiteral("DO $$ BEGIN FOR i IN %1..%2 LOOP EXECUTE format('CREATE TABLE "
                               "qm_bench.%I (id integer)', "
                               "CASE WHEN i % 2 = 1 THEN 'tbl_' ELSE 'TBL_' END || "
                               "lpad(((i::bigint * 7919) % %3)::text, 5, '0')); "
                               "END LOOP; END $$")
                    .arg(base)
                    .arg(base + PgBatch - 1)
                    .arg(TableCount));
}

// Only registers; the lambdas run later, in RunSpecifiedBenchmarks. They hold the session by
// reference, so it must outlive that call, while the pattern is copied.
void registerFor(const char* server, TSession& s, const QString& pattern)
{
    const std::string prefix = std::string(server) + "/";
    benchmark::RegisterBenchmark((prefix + "Listing").c_str(), [&s, pattern](benchmark::State& st) {
        for (auto _ : st)
            benchmark::DoNotOptimize(schema::ListTables(s, false, pattern));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "SortedList").c_str(), [&s,
                                                                   pattern](benchmark::State& st) {
        // Listed once, outside the timed loop, so the database query does not count.
        const QStringList names = schema::ListTables(s, false, pattern);
        for (auto _ : st) {
            // A new list each round, so addAll starts from empty every time.
            TTableList list;
            list.addAll(names);
            benchmark::DoNotOptimize(list.count());
        }
        st.counters["names"] = double(names.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "LoadTableNames").c_str(), [&s, pattern](
                                                                          benchmark::State& st) {
        // This list, unlike the one in SortedList, is kept from round to round.
        TTableList list;
        qsizetype n = 0;
        for (auto _ : st)
            n = LoadTableNames(
                    list, [&](const QString& p, bool sys) { return schema::ListTables(s, sys, p); },
                    {}, pattern, true)
                    .size();
        st.counters["names"] = double(n);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        // Declared before the session, so it is destroyed after it: the session goes first, then
        // the folder with the database file.
        QTemporaryDir dir;
        TSession sqlite;
        sqlite.config().LibraryName = QStringLiteral("QSQLITE");
        sqlite.config().Params.set(QStringLiteral("Database"),
                                   dir.filePath(QStringLiteral("bench.db")));
        sqlite.open();
        std::printf("building %d tables in SQLite...\n", TableCount);
        buildSqlite(sqlite);
        registerFor("SQLite", sqlite, QString());

        std::unique_ptr<TSession> pg;
        // The host alone decides; unset and empty count the same.
        if (!qEnvironmentVariable("QM_PG_HOST").isEmpty()) {
            pg = std::make_unique<TSession>();
            TSessionConfig& c = pg->config();
            c.LibraryName = QStringLiteral("QPSQL");
            c.Params.set(QStringLiteral("HostName"), qEnvironmentVariable("QM_PG_HOST"));
            c.Params.set(QStringLiteral("Port"), qEnvironmentVariable("QM_PG_PORT"));
            c.Params.set(QStringLiteral("Database"), qEnvironmentVariable("QM_PG_DB"));
            c.Params.set(QStringLiteral("User_Name"), qEnvironmentVariable("QM_PG_USER"));
            c.Params.set(QStringLiteral("Password"), qEnvironmentVariable("QM_PG_PASSWORD"));
            pg->open();
            std::printf("building %d tables in PostgreSQL...\n", TableCount);
            buildPostgres(*pg);
            registerFor("PostgreSQL", *pg, QStringLiteral("qm_bench.%"));
        } else {
            std::printf("QM_PG_* not set: PostgreSQL skipped\n");
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Must follow the runs, which still list these tables. An exception skips it, and the next
        // buildPostgres then clears up.
        if (pg)
            dropPostgres(*pg);
    } catch (const TError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
