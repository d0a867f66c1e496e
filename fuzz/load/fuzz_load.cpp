// The Data page's load on fuzzed files. The first byte picks a text file (bit 0 clear) or a DBF
// table, and the DOS flag (bit 1); a table's input is split as in fuzz_dbf_open: the next two
// bytes give the table's share, the rest is its memo file.
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TSession.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdint>

using namespace quillmark;

namespace {

bool writeFile(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data, qint64(size)) == qint64(size);
}

struct TTarget {
    QTemporaryDir dir;
    TSession session;
    TClientDataSet rows{session};
    bool ready = false;

    TTarget()
    {
        if (!dir.isValid())
            return;
        TSessionConfig c;
        c.LibraryName = QStringLiteral("QSQLITE");
        c.Params.set(QStringLiteral("Database"), dir.filePath(QStringLiteral("t.db")));
        session.setConfig(c);
        session.open();
        QSqlQuery(session.db())
            .exec(QStringLiteral("create table tree (ID integer, PARENT_ID integer, "
                                 "NAME varchar(10), AMOUNT numeric(10,2), BORN date)"));
        rows.setStatement({QStringLiteral("select * from"), QStringLiteral("tree"), QString(), QString()});
        ready = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TTarget t;
    if (!t.ready || size < 1)
        return 0;
    const bool dbf = data[0] & 1;
    const bool dos = data[0] & 2;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    QString path;
    if (dbf) {
        if (restSize < 2)
            return 0;
        const size_t split = std::min<size_t>(restSize - 2, size_t(data[1]) | (size_t(data[2]) << 8));
        path = t.dir.filePath(QStringLiteral("f.dbf"));
        if (!writeFile(path, rest + 2, split)
            || !writeFile(t.dir.filePath(QStringLiteral("f.dbt")), rest + 2 + split, restSize - 2 - split))
            return 0;
    } else {
        path = t.dir.filePath(QStringLiteral("f.txt"));
        if (!writeFile(path, rest, restSize))
            return 0;
    }
    t.rows.close();
    t.rows.open();
    try {
        LoadDataFromFile(t.rows, path, dos, [](const QString&) {});
    } catch (const TError&) {
    }
    t.rows.cancel();
    return 0;
}
