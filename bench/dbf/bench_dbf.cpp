// Writes and then reads 1,000,000 records of five mixed fields and prints the rates beside the
// time `cp` takes to copy the finished file, which is the disk's own limit.
#include "dbf/UTableEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillmark::dbf;

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/qm-bench-XXXXXX" : QString());
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The texts are made before the clock starts: the export hands over ready texts as well.
    const QStringList names = {"Alice", "Бориc", "Charlotte", "Dmitri", "Eve the second"};
    QStringList amounts, ids, days;
    for (int i = 0; i < 1000; ++i) {
        amounts << QString::number(i * 37.25 - 5000.5, 'f', 2);
        days << QDate(2000, 1, 1).addDays(i * 11).toString(Qt::ISODate);
    }

    TTableEngine out;
    out.setFilePath(dir.path());
    out.setTableName("bench.dbf");
    out.fieldDefs().add("ID", dtInteger);
    out.fieldDefs().add("NAME", dtString, 20);
    out.fieldDefs().add("AMOUNT", dtBCD, 0, false, 12, 2);
    out.fieldDefs().add("DAY", dtDate);
    out.fieldDefs().add("OK", dtBoolean);
    QElapsedTimer timer;
    timer.start();
    out.createTable();
    out.open();
    for (int i = 0; i < records; ++i) {
        out.append();
        out.setFieldText(0, QString::number(i));
        out.setFieldText(1, names[i % 5]);
        out.setFieldText(2, amounts[i % 1000]);
        out.setFieldText(3, days[i % 1000]);
        out.setFieldText(4, i % 3 ? QStringLiteral("True") : QStringLiteral("False"));
        out.post();
    }
    out.close();
    const double writeSecs = timer.nsecsElapsed() / 1e9;

    timer.restart();
    TTableEngine in;
    in.setFilePath(dir.path());
    in.setTableName("bench.dbf");
    in.open();
    qint64 chars = 0;
    int n = 0;
    for (; !in.eof(); in.next(), ++n)
        for (int f = 0; f < in.fieldCount(); ++f)
            chars += in.fieldText(f).size();
    in.close();
    const double readSecs = timer.nsecsElapsed() / 1e9;

    const QString file = dir.filePath("bench.dbf");
    const double mb = QFileInfo(file).size() / 1e6;
    timer.restart();
    QProcess::execute("cp", {file, dir.filePath("copy.dbf")});
    const double cpSecs = timer.nsecsElapsed() / 1e9;

    std::printf("records %d (read %d, %lld characters), file %.1f MB\n", records, n, chars, mb);
    std::printf("write  %7.3f s  %10.0f records/s  %7.1f MB/s  %5.2fx cp\n", writeSecs,
                records / writeSecs, mb / writeSecs, writeSecs / cpSecs);
    std::printf("read   %7.3f s  %10.0f records/s  %7.1f MB/s  %5.2fx cp\n", readSecs,
                n / readSecs, mb / readSecs, readSecs / cpSecs);
    std::printf("cp     %7.3f s  %10s            %7.1f MB/s\n", cpSecs, "", mb / cpSecs);
    return n == records ? 0 : 1;
}
