/*
 * Checks how tables written by other programs are opened and read, and what an open and close may
 * change in them. Most tests build the bytes with rawTable, alter single header bytes where a
 * fault is wanted, and compare the rows or the raw file afterwards. The fixture's messages list
 * collects the warnings about a header that disagrees with the file; a table that can't be read at
 * all throws TDbfError instead. A test that expects no warning after an earlier one has to clear
 * that list first.
 */
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"

#include <QDate>

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

// Texts below are in the C locale's formats; QLocale::system() reads this at its first use.
const bool g_cLocale = qputenv("LC_ALL", "C.UTF-8");

using Rows = std::vector<std::vector<QString>>;

struct DbfRead : TTableFixture
{};

// Puts the deletion flag in front of the field bytes: a blank for a live record, '*' for a deleted
// one. The fields must already have their full widths.
QByteArray rec(const QByteArray& fields, char flag = ' ')
{
    return flag + fields;
}

// "Y" reads as False here, and a blank field gives an empty text instead of False.
TEST_F(DbfRead, BooleanIsTrueOnlyForTInEitherCase)
{
    writeAll(path("t.dbf"), rawTable(0x03, {{"B", 'L', 1}},
                                     {rec("T"), rec("t"), rec("Y"), rec("F"), rec("?"), rec(" ")}));
    EXPECT_EQ(rows("t.dbf"), (Rows{{"True"}, {"True"}, {"False"}, {"False"}, {"False"}, {""}}));
}

TEST_F(DbfRead, DeletedRecordIsNeverReturned)
{
    writeAll(path("t.dbf"), rawTable(0x03, {{"A", 'C', 2}},
                                     {rec("a1"), rec("a2", '*'), rec("a3"), rec("a4", '*')}));
    EXPECT_EQ(rows("t.dbf"), (Rows{{"a1"}, {"a3"}}));
}

TEST_F(DbfRead, RecordCountFromTheFileSizeWinsOverTheHeader)
{
    std::vector<QByteArray> records;
    for (int i = 0; i < 8; ++i)
        records.push_back(rec(QByteArray::number(i)));
    // The last argument makes the header claim 10 records while 8 follow.
    writeAll(path("t.dbf"), rawTable(0x03, {{"A", 'N', 1}}, records, 10));
    EXPECT_EQ(rows("t.dbf").size(), 8u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid Record Count,\rRecordCount in Hdr : 10\rexpected : 8");
    // the close wrote the computed count, so the next open is quiet
    EXPECT_EQ(qFromLittleEndian<quint32>(readAll(path("t.dbf")).constData() + 4), 8u);
    messages.clear();
    rows("t.dbf");
    EXPECT_TRUE(messages.empty());
}

// The size from the header sets the step from record to record. Each record here has two extra
// bytes after its field, and stepping by the computed 3 (flag plus two characters) would misread
// the second one.
TEST_F(DbfRead, RecordSizeDifferentFromTheFieldsIsReportedAndTheHeadersIsUsed)
{
    QByteArray file = rawTable(0x03, {{"A", 'C', 2}}, {}, 2);
    qToLittleEndian<quint16>(5, file.data() + 10);   // fields say 3
    // Drops the end marker so that the records can follow the header directly; a new marker closes
    // the file.
    file.chop(1);
    file += QByteArray(" ab..") + QByteArray(" cd..") + char(0x1A);
    writeAll(path("t.dbf"), file);
    EXPECT_EQ(rows("t.dbf"), (Rows{{"ab"}, {"cd"}}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid Record Size,\rRecord Size in Hdr : 5\rExpected : 3");
}

TEST_F(DbfRead, LowerCaseLettersReadAsUpperCaseAndUnknownLettersGiveNoField)
{
    writeAll(path("t.dbf"), rawTable(0x03, {{"name", 'c', 3}, {"odd", 'X', 4}, {"num", 'n', 3}},
                                     {rec("abcWXYZ 12")}));
    TTableEngine t;
    attach(t, "t.dbf");
    t.open();
    ASSERT_EQ(t.fieldCount(), 2);
    EXPECT_EQ(t.fieldName(0), "NAME");
    EXPECT_EQ(t.fieldType(0), dtString);
    EXPECT_EQ(t.fieldName(1), "NUM");
    EXPECT_EQ(t.fieldType(1), dtSmallint);
    EXPECT_EQ(t.fieldText(0), "abc");
    EXPECT_EQ(t.fieldText(1), "12");   // the unknown field's bytes still take their place
}

// The limits follow what the integer types can hold. Four digits reach 9999, within 16 bits; nine
// reach 999999999, within 32 bits; ten may not fit there and need the large type. Any decimals in
// these cases make it a float.
TEST_F(DbfRead, NumberFieldsReadTheirTypeFromLengthAndDecimals)
{
    struct { int length, decimals, type; } cases[] = {
        {4, 0, dtSmallint}, {5, 0, dtInteger}, {9, 0, dtInteger}, {10, 0, dtLargeint}, {8, 2, dtFloat}};
    for (const auto& c : cases) {
        TDbfField f;
        f.type = 'N';
        f.length = c.length;
        f.decimals = c.decimals;
        f.applyLimits();
        EXPECT_EQ(f.dataType(), c.type) << c.length << "." << c.decimals;
    }
}

// Bytes 8F E0 are "Пр" in code page 866. Blanks and the tab around them are dropped, "ab" in a
// number field reads as 0, and an entirely blank character field gives an empty text.
TEST_F(DbfRead, CharacterValuesAreTrimmedAndNumbersThatAreNotNumbersReadAsZero)
{
    writeAll(path("t.dbf"), rawTable(0x03, {{"S", 'C', 6}, {"N", 'N', 4}, {"F", 'N', 6, 2}},
                                     {rec(QByteArray(" \x8f\xe0\t  ") + "  ab" + "  1.50"),
                                      rec(QByteArray("      ") + "0012" + "   -.5")}));
    EXPECT_EQ(rows("t.dbf"), (Rows{{"Пр", "0", "1.5"}, {"", "12", "-0.5"}}));
}

TEST_F(DbfRead, DatesTakeTheTwoDigitYearWindowAndFixZeroParts)
{
    // The window reaches 49 years ahead. In 2026, a stored 75 means 2075 and a 76 means 1976.
    const int year = QDate::currentDate().year();
    const int yy = (year + 49) % 100;   // the last year of the window
    const int old = (year + 50) % 100;  // one more falls into the previous century
    // The two digits are padded with blanks, which is what marks the year as short. "0099", padded
    // with zeros, is the year 99 itself, as the fifth record shows.
    const QByteArray yyText = QByteArray::number(yy).rightJustified(4, ' ');
    const QByteArray oldText = QByteArray::number(old).rightJustified(4, ' ');
    // In the third record, month and day 00 each become 1. The fourth, 31 February, does not exist
    // and reads as empty.
    writeAll(path("t.dbf"), rawTable(0x03, {{"D", 'D', 8}},
                                     {rec(yyText + "0615"), rec(oldText + "0615"), rec("20240000"),
                                      rec("20230231"), rec("00990101"), rec("        ")}));
    const QString a = QDate(year + 49, 6, 15).toString("yyyy-MM-dd");
    const QString b = QDate(year - 50, 6, 15).toString("yyyy-MM-dd");
    EXPECT_EQ(rows("t.dbf"), (Rows{{a}, {b}, {"2024-01-01"}, {""}, {"0099-01-01"}, {""}}));
}

TEST_F(DbfRead, BinaryFieldsDecodeBigEndianWithTheirSignRules)
{
    auto be64 = [](double v, bool positiveRule) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        // A positive double is stored with its top bit set, a negative one with all bits inverted.
        // So 2.5, 0x4004000000000000, becomes 0xC004000000000000, and the top bit tells a reader
        // which rule to undo.
        bits = positiveRule ? bits | 0x8000000000000000ull : ~bits;
        char out[8];
        qToBigEndian(bits, out);
        return QByteArray(out, 8);
    };
    // The integers only have their top bit flipped: 0x80000005 is 5, and 0x7FFFFFFE becomes
    // 0xFFFFFFFE, which is -2. All zero bytes mean an empty field, not a number.
    writeAll(path("t.dbf"), rawTable(0x03, {{"I", 'I', 4}, {"O", 'O', 8}},
                                     {rec(QByteArray("\x80\x00\x00\x05", 4) + be64(2.5, true)),
                                      rec(QByteArray("\x7f\xff\xff\xfe", 4) + be64(-0.75, false)),
                                      rec(QByteArray(12, '\0'))}));
    EXPECT_EQ(rows("t.dbf"), (Rows{{"5", "2.5"}, {"-2", "-0.75"}, {"", ""}}));
}

TEST_F(DbfRead, WideLayoutReadsLongNamesAndKeepsAutoincrementInBytes40To43)
{
    // In this layout the descriptors are 48 bytes long and start at byte 68, so the one for ID
    // begins at 68 + 48. The closing list gives each field's next autoincrement value, 6 for ID.
    QByteArray file = rawTable(0x04, {{"a_rather_long_field_name", 'C', 3}, {"ID", '+', 4}},
                               {rec(QByteArray("abc") + QByteArray("\x80\x00\x00\x05", 4))}, -1, {0, 6});
    // bytes 44-47 of the ID descriptor belong to the other program
    file[68 + 48 + 44] = 'Z';
    writeAll(path("t.dbf"), file);
    {
        TTableEngine t;
        attach(t, "t.dbf");
        t.open();
        ASSERT_EQ(t.fieldCount(), 2);
        EXPECT_EQ(t.fieldName(0), "A_RATHER_LONG_FIELD_NAME");
        EXPECT_EQ(t.fieldType(1), dtAutoInc);
        EXPECT_EQ(t.fieldText(1), "5");
        t.append();           // no value given: numbered from the descriptor's next value
        t.setFieldText(0, "x");
        t.post();
        EXPECT_EQ(t.fieldText(1), "6");
        t.close();
    }
    const QByteArray after = readAll(path("t.dbf"));
    // Posting the record used 6, so the descriptor must now offer 7.
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 68 + 48 + 40), 7u);
    EXPECT_EQ(after[68 + 48 + 44], 'Z');
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rows("t.dbf"), (Rows{{"abc", "5"}, {"x", "6"}}));
}

// These version bytes share one simple table here; only the first byte and the layout rawTable
// picks for it can differ.
TEST_F(DbfRead, TablesOfTheOtherVersionBytesOpen)
{
    for (quint8 v : {0x03, 0x83, 0x8B, 0x8C, 0x04, 0x02, 0xFF}) {
        SCOPED_TRACE(int(v));
        writeAll(path("t.dbf"), rawTable(v, {{"A", 'C', 1}}, {rec("x")}));
        EXPECT_EQ(rows("t.dbf"), (Rows{{"x"}}));
    }
}

TEST_F(DbfRead, FoxProTablesAreRefusedWithAClearError)
{
    for (quint8 v : {0x30, 0xF5}) {
        SCOPED_TRACE(int(v));
        writeAll(path("t.dbf"), rawTable(v, {{"A", 'C', 1}}, {rec("x")}));
        TTableEngine t;
        attach(t, "t.dbf");
        // The message is checked as well as the type, so the exception is caught by hand. The
        // refused open must also leave the engine closed.
        try {
            t.open();
            FAIL() << "opened";
        } catch (const TDbfError& e) {
            EXPECT_TRUE(e.message().contains("FoxPro tables")) << e.what();
        }
        EXPECT_FALSE(t.isOpen());
    }
}

TEST_F(DbfRead, FieldCountOutsideTheRangeFailsTheOpen)
{
    QByteArray file = rawTable(0x03, {{"A", 'C', 1}}, {});
    // Bytes 8 and 9 hold the header's length. The fixed part alone takes 32 bytes, so this length
    // leaves a field count of 0.
    qToLittleEndian<quint16>(32, file.data() + 8);   // room for no descriptor
    writeAll(path("t.dbf"), file);
    TTableEngine t;
    attach(t, "t.dbf");
    try {
        t.open();
        FAIL() << "opened";
    } catch (const TDbfError& e) {
        EXPECT_EQ(e.message(), "Invalid field count : 0 (must be between 1 and 4095)");
    }
}

TEST_F(DbfRead, LoadingRewritesDateAndEndMarkerOnly)
{
    QByteArray file = rawTable(0x03, {{"A", 'C', 1}}, {rec("x")});
    file[29] = 0x26;   // a code page mark another program wrote
    writeAll(path("t.dbf"), file);
    rows("t.dbf");
    const QByteArray after = readAll(path("t.dbf"));
    const QDate today = QDate::currentDate();
    // Byte 1 holds the year as an offset from 1900, so 2026 is stored as 126; the remainder keeps
    // it within one byte.
    EXPECT_EQ(quint8(after[1]), (today.year() - 1900) % 256);
    EXPECT_EQ(after[29], 0x26);
    EXPECT_EQ(after.size(), file.size());
    EXPECT_EQ(after.back(), 0x1A);
}

// Records of an odd size straddle the edges of the file window the engine reads through.
TEST_F(DbfRead, RecordsAcrossTheFileWindowReadBackWhole)
{
    TFieldDefs defs;
    defs.add("S", dtString, 37);
    defs.add("N", dtInteger);
    Rows data;
    // The text lengths vary from record to record, which makes a read at a wrong offset show up.
    // The longest come from four-digit numbers repeated nine times, 36 characters, so left(37)
    // cuts nothing.
    for (int i = 0; i < 4000; ++i)
        data.push_back({QString::number(i).repeated(1 + i % 9).left(37), QString::number(i * 7)});
    write("w.dbf", defs, data);
    // Makes sure the file covers more than two windows of 65536 bytes; a smaller one would not
    // cross the edges this test is about.
    ASSERT_GT(readAll(path("w.dbf")).size(), 2 * 65536);
    EXPECT_EQ(rows("w.dbf"), data);
}

} // namespace
