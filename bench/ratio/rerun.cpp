// First rows of a large PostgreSQL select: in a new session, and run again in a session whose
// previous result of the same select was left half-read (as a query tab does on F9 again).
//   qm_rerun HOST PORT DATABASE USER PASSWORD QUERY
#include "db/TQuery.h"
#include "db/TSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmark;

namespace {
void configure(TSession& s, char** argv)
{
    s.config().LibraryName = "QPSQL";
    s.config().Params.set("HostName", argv[1]);
    s.config().Params.set("Port", argv[2]);
    s.config().Params.set("Database", argv[3]);
    s.config().Params.set("User_Name", argv[4]);
    s.config().Params.set("Password", argv[5]);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: qm_rerun HOST PORT DATABASE USER PASSWORD QUERY\n");
        return 2;
    }
    const QStringList sql{QString::fromLocal8Bit(argv[6])};
    std::vector<double> fresh, rerun;
    try {
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            TSession s;
            configure(s, argv);
            s.open();
            TQuery q(s);
            q.setSQL(sql);
            q.open();
            q.fetch();
            fresh.push_back(clock.nsecsElapsed() / 1e6);
        }
        TSession s;
        configure(s, argv);
        s.open();
        auto q = std::make_unique<TQuery>(s);
        q->setSQL(sql);
        q->open();
        q->fetch();
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            q = std::make_unique<TQuery>(s);   // the old half-read result goes first
            q->setSQL(sql);
            q->open();
            q->fetch();
            rerun.push_back(clock.nsecsElapsed() / 1e6);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%.1f %.1f\n", median(rerun), median(fresh));
    return 0;
}
