// Opens and reads a table with its memo file built from fuzz input: the first two bytes give the
// table's share of the rest, the remainder is the memo file.
#include "dbf/TDbfError.h"
#include "dbf/UTableEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace quillmark::dbf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 2 || !dir.isValid())
        return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const char* table = reinterpret_cast<const char*>(data + 2);
    const char* memo = table + split;
    const size_t memoSize = size - 2 - split;
    {
        QFile t(dir.filePath("f.dbf"));
        QFile m(dir.filePath("f.dbt"));
        if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate) || !m.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        t.write(table, qint64(split));
        m.write(memo, qint64(memoSize));
    }
    try {
        TTableEngine e;
        e.setFilePath(dir.path());
        e.setTableName("f.dbf");
        e.setMessageHandler([](const QString&) {});
        e.open();
        for (int n = 0; !e.eof() && n < 100000; e.next(), ++n)
            for (int i = 0; i < e.fieldCount(); ++i) {
                e.fieldText(i);
                e.fieldIsNull(i);
            }
        // and one record written back, as a load's close does with the header
        e.append();
        for (int i = 0; i < e.fieldCount(); ++i) {
            try {
                e.setFieldText(i, QStringLiteral("1"));
            } catch (const TDbfError&) {
            }
        }
        e.post();
        e.close();
    } catch (const TDbfError&) {
    }
    return 0;
}
