// Writes and then reads 1,000,000 records of five mixed fields and prints the rates beside the
// time `cp` takes to copy the finished file, which is the disk's own limit.
#include "../common/BenchDbfTable.h"
#include "dbf/UTableEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillmark::dbf;

// Times three steps on one file: an engine writes it, a second engine reads it back, and cp copies
// it. The optional arguments are the record count and the parent folder. The exit code is 0 only
// when as many records were read as were asked for.
int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The parent folder decides which disk is measured; the X's become a unique suffix.
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/qm-bench-XXXXXX" : QString());
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const TBenchDbfTexts texts; // made before the clock starts

    TTableEngine out;
    out.setFilePath(dir.path());
    out.setTableName("bench.dbf");
    DefineBenchDbfFields(out);
    QElapsedTimer timer;
    timer.start();
    WriteBenchDbfRecords(out, records, texts);
    // The write helper closes the table before it returns, so closing is part of this time.
    const double writeSecs = timer.nsecsElapsed() / 1e9;

    timer.restart();
    TTableEngine in;
    in.setFilePath(dir.path());
    in.setTableName("bench.dbf");
    in.open();
    qint64 chars = 0;
    int n = 0;
    // Asking for each field's text keeps its conversion inside the read time.
    for (; !in.eof(); in.next(), ++n)
        for (int f = 0; f < in.fieldCount(); ++f)
            chars += in.fieldText(f).size();
    in.close();
    const double readSecs = timer.nsecsElapsed() / 1e9;

    const QString file = dir.filePath("bench.dbf");
    const double mb = QFileInfo(file).size() / 1e6;
    timer.restart();
    // The copy goes to the same folder, so cp works on the same disk.
    QProcess::execute("cp", {file, dir.filePath("copy.dbf")});
    const double cpSecs = timer.nsecsElapsed() / 1e9;

    std::printf("records %d (read %d, %lld characters), file %.1f MB\n", records, n, chars, mb);
    // The last column is a ratio of times: 3 s against 1.5 s for cp prints 2.00x.
    std::printf("write  %7.3f s  %10.0f records/s  %7.1f MB/s  %5.2fx cp\n", writeSecs,
                records / writeSecs, mb / writeSecs, writeSecs / cpSecs);
    std::printf("read   %7.3f s  %10.0f records/s  %7.1f MB/s  %5.2fx cp\n", readSecs,
                n / readSecs, mb / readSecs, readSecs / cpSecs);
    std::printf("cp     %7.3f s  %10s            %7.1f MB/s\n", cpSecs, "", mb / cpSecs);
    return n == records ? 0 : 1;
}
