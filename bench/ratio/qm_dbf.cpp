// The DBF engine as a whole process, for timing beside bench/ratio/dbf_ref.c on the same file:
//   qm_dbf write N FILE   the layout dbf_ref writes, through the engine's field texts
//   qm_dbf read FILE      every record's fields as the load takes them into a table of the file's
//                         own types (data/ULoadData, through TRecordReader): whole numbers and ISO
//                         dates without a text, the other fields as their texts
//   qm_dbf text FILE      every field's text
#include "../common/BenchDbfTable.h"
#include "dbf/TRecordReader.h"
#include "dbf/UTableEngine.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace quillmark::dbf;

static int writeFile(int records, const QString& path)
{
    const TBenchDbfTexts texts;
    const QFileInfo info(path);
    TTableEngine out;
    out.setFilePath(info.absolutePath());
    out.setTableName(info.fileName());
    DefineBenchDbfFields(out);
    WriteBenchDbfRecords(out, records, texts);
    return 0;
}

static int readFile(const QString& path, bool values)
{
    const QFileInfo info(path);
    TTableEngine in;
    in.setFilePath(info.absolutePath());
    in.setTableName(info.fileName());
    in.open();
    using TTake = TRecordReader::TTake;
    std::vector<TRecordReader::TWanted> wanted;
    for (int f = 0; f < in.fieldCount(); ++f) {
        const int type = in.fieldType(f);
        const bool whole = type == dtSmallint || type == dtInteger || type == dtLargeint;
        const bool isoDate = type == dtDate && in.dateFormat() == QLatin1String("yyyy-MM-dd");
        wanted.push_back({f, !values   ? TTake::Text
                             : whole   ? TTake::WholeNumber
                             : isoDate ? TTake::Date
                                       : TTake::Text});
    }
    qint64 chars = 0, count = 0, sum = 0;
    TRecordReader records(in, wanted);
    for (; records.next(); ++count) {
        for (int f = 0; f < int(wanted.size()); ++f) {
            const TRecordReader::TValue& v = records.value(f);
            if (v.kind == TTake::WholeNumber)
                sum += v.number;
            else if (v.kind == TTake::Date)
                sum += v.date.toJulianDay();
            else
                chars += v.text.size();
        }
    }
    in.close();
    std::printf("records %lld, characters %lld, values %lld\n", count, chars, sum);
    return 0;
}

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::strcmp(argv[1], "write") == 0)
            return writeFile(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (argc == 3 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "text") == 0))
            return readFile(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[1], "read") == 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: qm_dbf write N FILE | qm_dbf read FILE | qm_dbf text FILE\n");
    return 2;
}
