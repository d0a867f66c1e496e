// Whole numbers and dates a DBF load takes straight from the stored bytes are the values their
// texts give.
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/UFieldValue.h"
#include "data/ULoadData.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "dbf/UTableEngine.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "QtPrint.h"
#include "TSqliteFile.h"

using namespace quillmark;

namespace {

// One field descriptor of the table; the length is also the number of characters the field takes
// in each record.
struct TRawField {
    const char* name;
    char type;
    int length;
    int decimals;
};

// A dBase III table built by hand, so that it holds the forms other programs store.
QByteArray rawTable(const QList<TRawField>& fields, const QList<QByteArray>& records)
{
    // 32 bytes of header, 32 for each field and one terminator: four fields give 161.
    const int headerSize = 32 + 32 * int(fields.size()) + 1;
    // Starts at 1 for the deletion mark before each record. Fields of 20, 8, 8 and 6 give 43.
    int recordSize = 1;
    for (const TRawField& f : fields)
        recordSize += f.length;
    // Filled with zeros, so the bytes not set below, and those after a short field name, are zero.
    QByteArray h(headerSize, '\0');
    h[0] = 0x03;
    // The date of the last update: the year counted from 1900, then month and day.
    h[1] = char(124);
    h[2] = 1;
    h[3] = 2;
    // Numbers in the header are little-endian whatever the machine: the record count at 4, the
    // header size at 8 and the record size at 10.
    qToLittleEndian<quint32>(quint32(records.size()), h.data() + 4);
    qToLittleEndian<quint16>(quint16(headerSize), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordSize), h.data() + 10);
    for (int i = 0; i < fields.size(); ++i) {
        char* d = h.data() + 32 + 32 * i;
        // Copies no terminator, relying on the zeros already there; the type follows at offset 11,
        // so a name must be shorter than that.
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = fields[i].type;
        d[16] = char(fields[i].length);
        d[17] = char(fields[i].decimals);
    }
    h[headerSize - 1] = 0x0D;
    // The leading blank marks the record as not deleted.
    for (const QByteArray& r : records)
        h += ' ' + r;
    return h + char(0x1A);
}

TEST(LoadDbfValues, WholeNumbersAndDatesAreTheValuesOfTheirTexts)
{
    QTemporaryDir dir;
    TSession session;
    TClientDataSet rows{session};
    OpenSqliteFile(session, dir.filePath("t.db"));
    QSqlQuery(session.db())
        .exec("create table vals (ID integer, DAY date, AMOUNT decimal(12,2), N2 integer)");
    rows.setStatement({QStringLiteral("select * from"), QStringLiteral("vals"), QString(), QString()});
    rows.open();
    // The test is only worth something if the columns really have the whole-number and date types,
    // so it stops here if they do not.
    ASSERT_TRUE(IsIntegerFieldType(rows.fields()[0].DataType));
    ASSERT_EQ(rows.fields()[1].DataType, ftDate);

    // ID N(20,0), DAY D, AMOUNT N(8,2), N2 N(6,0): every stored form the engine reads in a record.
    const QList<QByteArray> records = {
        "                  12"
        "20240229"
        "-5000.50"
        "    12",
        "               -0012"
        "00990101"
        "   -0.00"
        "  12.5",
        "                12.5"
        "  990615"
        "      .5"
        " -12.5",
        "                -0.4"
        "20240230"
        "********"
        "  -0.4",
        " 1234567890123456789"
        "        "
        "  1.5e-1"
        "  5e-1",
        "  999999999999999999"
        "ABCDEFGH"
        "        "
        "******",
        "-999999999999999999 "
        "19991231"
        "   1e2  "
        "      ",
    };
    const QString path = dir.filePath("vals.dbf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lengths must match the strings above, 42 characters a record, or all later fields
        // would be read from the wrong place.
        f.write(rawTable({{"ID", 'N', 20, 0}, {"DAY", 'D', 8, 0}, {"AMOUNT", 'N', 8, 2}, {"N2", 'N', 6, 0}},
                         records));
    }
    LoadDataFromFile(rows, path, false);
    // Texts that are no number or date, such as ABCDEFGH or 20240230, must not stop the load or
    // drop a record.
    ASSERT_EQ(rows.rowCount(), records.size());

    dbf::TTableEngine table;
    table.setTableName("vals.dbf");
    table.setFilePath(dir.path());
    table.open();
    // The engine steps through the same file in step with the loaded rows, so record r is compared
    // with row r.
    for (int r = 0; r < records.size(); ++r, table.next()) {
        for (int c = 0; c < 4; ++c) {
            // The expected value takes the long way, from the field's text, so the test holds the
            // direct reading to that result and states no values of its own.
            const QVariant expected = FieldValueFromText(rows.fields()[c], table.fieldText(c));
            const QVariant got = rows.value(r, c);
            // The type is compared too, because QVariant treats equal numbers of different types
            // as equal.
            EXPECT_EQ(got.metaType(), expected.metaType()) << "record " << r << " field " << c;
            EXPECT_EQ(got, expected) << "record " << r << " field " << c << ": "
                                     << table.fieldText(c).toStdString();
        }
    }
}

} // namespace
