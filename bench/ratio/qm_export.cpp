// One export as a whole process, for timing beside a reference client on the same data:
//   qm_export DRIVER DATABASE HOST PORT USER PASSWORD QUERY FILE
// FILE "grid": every row read into memory as a query tab's grid holds it, in its packets.
// Named parameters in QUERY (":low") are bound to the integer 0, as a query tab binds them.
// Prints the peak resident memory (KB) on stderr when it ends.
#include "app/UTimeZone.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "export/UExportJob.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <vector>

using namespace quillmark;

static long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int main(int argc, char** argv)
{
    PinProcessTimeZone();
    QCoreApplication app(argc, argv);
    if (argc != 9) {
        std::fprintf(stderr, "usage: qm_export DRIVER DATABASE HOST PORT USER PASSWORD QUERY FILE\n");
        return 2;
    }
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    TSession session;
    session.config().LibraryName = arg(1);
    session.config().Params.set("Database", arg(2));
    if (!arg(3).isEmpty()) {
        session.config().Params.set("HostName", arg(3));
        session.config().Params.set("Port", arg(4));
        session.config().Params.set("User_Name", arg(5));
        session.config().Params.set("Password", arg(6));
    }
    int rc = 0;
    try {
        session.open();
        TQuery query(session);
        query.setSQL({arg(7)});
        for (TParam& p : query.params()) {
            p.DataType = ftInteger;
            p.Value = QStringLiteral("0");
        }
        // To see what the driver's own text saves: every value through Qt's driver instead.
        query.DriverText = !qEnvironmentVariableIsSet("QM_BENCH_QT_VALUES");
        if (arg(8) == u"grid") {
            query.open();
            std::vector<TRow> grid;
            while (!query.eof())
                for (TRow& row : query.fetch(TQuery::PacketRecords))
                    grid.push_back(std::move(row));
            std::fprintf(stderr, "rows %zu\npeak %ld KB\n", grid.size(), peakKb());
            return 0;
        }
        const std::atomic_bool stop{false};
        RunExport(query, TExportRequest{arg(8), QStringLiteral("t"), false}, stop,
                  TExportHooks{[](const QString&) { return true; },
                               [&rc](const QString& box) {
                                   std::fprintf(stderr, "%s\n", qPrintable(box));
                                   rc = 1;
                               }});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "peak %ld KB\n", peakKb());
    return rc;
}
