// Rows per second of a text export of a million-row SQLite result, and the memory it takes; then
// the text export with the progress count on (read ten times a second, as the status bar does)
// and off, alternated in the same run.
#include "../common/BenchMemory.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "export/UExportJob.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace quillmark;

int main()
{
    constexpr int Rows = 1000000;
    QTemporaryDir dir;
    TSession session;
    session.config().LibraryName = "QSQLITE";
    session.config().Params.set("Database", dir.filePath("bench.db"));
    session.open();
    {
        QSqlQuery q(session.db());
        q.exec("create table t(id integer, name varchar(40), amount numeric(12,2), taken timestamp, note text)");
        q.exec(QStringLiteral("insert into t with recursive s(i) as (select 1 union all select i + 1 from s where i < %1) "
                              "select i, 'name ' || i, i * 1.25, '2024-01-02 03:04:05', "
                              "case when i % 3 = 0 then null else 'line one' || char(13) || char(10) || 'line two' end from s")
                   .arg(Rows));
    }
    const std::atomic_bool stop{false};
    for (const char* file : {"out.txt", "out.sql", "out.dbf"}) {
        TQuery query(session);
        query.setSQL({"select * from t"});
        const long before = rssKb();
        QElapsedTimer clock;
        clock.start();
        RunExport(query, TExportRequest{dir.filePath(file), "t", false}, stop,
                  TExportHooks{[](const QString&) { return true; },
                               [](const QString& box) { std::fprintf(stderr, "%s\n", qPrintable(box)); }});
        const double seconds = clock.elapsed() / 1000.0;
        std::printf("%s: %d rows in %.2f s, %.0f rows/s, file %lld MB, memory +%ld KB\n", file, Rows,
                    seconds, Rows / seconds, QFile(dir.filePath(file)).size() / (1024 * 1024),
                    rssKb() - before);
    }

    // Best of six each, alternated so both see the same machine.
    double best[2] = {0, 0};
    for (int round = 0; round < 6; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Each goes first in every other round, into a file removed beforehand, so neither
            // pays for truncating the other's output.
            const int progress = (round + turn) % 2;
            const QString target = dir.filePath("progress.txt");
            QFile::remove(target);
            TQuery query(session);
            query.setSQL({"select * from t"});
            std::atomic<qint64> written{0};
            std::atomic_bool done{false};
            std::atomic<qint64> polled{0};   // what the status bar would show
            std::thread poller;
            TExportHooks hooks{[](const QString&) { return true; }, [](const QString& box) {
                                   std::fprintf(stderr, "%s\n", qPrintable(box));
                               }};
            if (progress) {
                hooks.written = &written;
                poller = std::thread([&] {
                    while (!done.load()) {
                        polled.store(written.load(std::memory_order_relaxed));
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                });
            }
            QElapsedTimer clock;
            clock.start();
            RunExport(query, TExportRequest{target, "t", false}, stop, hooks);
            const double rate = Rows / (clock.elapsed() / 1000.0);
            done = true;
            if (poller.joinable())
                poller.join();
            if (progress && written.load() != Rows)
                std::fprintf(stderr, "progress counted %lld rows\n",
                             static_cast<long long>(written.load()));
            best[progress] = std::max(best[progress], rate);
        }
    }
    std::printf("text export, progress off: %.0f rows/s; progress on: %.0f rows/s; "
                "difference %.1f %% (goal < 2 %%)\n",
                best[0], best[1], 100.0 * (best[0] - best[1]) / best[0]);
    return 0;
}
