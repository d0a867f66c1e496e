// How long the GUI thread's event loop stalls while a tab's statement runs on its session thread,
// and how memory grows while a million-row result is read packet by packet.
// Reads the QM_PG_* variables that scripts/services.sh env prints.
#include "../common/BenchMemory.h"
#include "db/TQuery.h"
#include "db/TSessionThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace quillmark;

namespace {

TSessionConfig pgConfig()
{
    TSessionConfig c;
    c.LibraryName = "QPSQL";
    c.Params.set("HostName", qEnvironmentVariable("QM_PG_HOST", "127.0.0.1"));
    c.Params.set("Port", qEnvironmentVariable("QM_PG_PORT", "55432"));
    c.Params.set("Database", qEnvironmentVariable("QM_PG_DB", "qm_test"));
    c.Params.set("User_Name", qEnvironmentVariable("QM_PG_USER", "qm_test"));
    c.Params.set("Password", qEnvironmentVariable("QM_PG_PASSWORD", "qm_test_pw"));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TSessionThread tab;
    const QString err = tab.connectSession(pgConfig());
    if (!err.isEmpty()) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(err));
        return 1;
    }

    // 1. The longest gap between 1 ms timer ticks while SELECT pg_sleep(3) runs.
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    QObject::connect(&tab, &TSessionThread::executed, &loop, &QEventLoop::quit);
    clock.start();
    tick.start();
    tab.execute({"select pg_sleep(3)"}, {});
    loop.exec();
    tick.stop();
    std::printf("pg_sleep(3): ran %lld ms, longest event-loop stall %lld ms (target < 100)\n",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(worst));

    // 2. A million rows: the first packet's latency and memory while they stream by.
    const long before = rssKb();
    clock.restart();
    tab.execute({"select g, 'name ' || g, g * 1.25, now() from generate_series(1, 1000000) g"}, {});
    loop.exec();
    qint64 firstPacket = -1;
    qint64 rows = 0;
    bool eof = false;
    long peak = before;
    QObject::connect(&tab, &TSessionThread::fetched, &loop, [&](const TRowPacket& p, bool e, const QString&) {
        if (firstPacket < 0)
            firstPacket = clock.elapsed();
        rows += p.size();
        eof = e;
        loop.quit();
    });
    while (!eof) {
        tab.fetch(1000);
        loop.exec();
        if (rows % 100000 < 1000)
            peak = std::max(peak, rssKb());
    }
    std::printf("1,000,000 rows: first packet after %lld ms, all in %lld ms, RSS %ld kB -> peak %ld kB\n",
                static_cast<long long>(firstPacket), static_cast<long long>(clock.elapsed()), before, peak);
    return 0;
}
