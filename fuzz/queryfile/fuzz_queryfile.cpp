// The query file reader on fuzzed files, then a round trip: what it read, saved and read again,
// gives back the same editor lines and parameters.
#include "base/TError.h"
#include "query/UQueryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString raw = dir.filePath(QStringLiteral("raw.sql"));
    const QString saved = dir.filePath(QStringLiteral("saved.sql"));
    {
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TQueryFileContent first, second;
    try {
        LoadQueryFile(raw, first);
        SaveQueryFile(saved, first.Lines, first.Params);
        LoadQueryFile(saved, second);
    } catch (const TError& e) {
        fprintf(stderr, "unexpected error: %s\n", e.what());
        abort();
    }
    // Without parameters the reader adds one empty last line each time.
    QStringList expected = first.Lines;
    if (first.Params.isEmpty())
        expected.append(QString());
    if (second.Lines != expected || second.Params != first.Params) {
        fprintf(stderr, "round trip changed the query\n");
        abort();
    }
    return 0;
}
