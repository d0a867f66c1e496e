/*
 * Checks the bytes the engine puts into a .dbf file and the values it gives back from them. Tests
 * of the format write a whole table with write(), then look at the raw file through record() or
 * read it again through rows() or a new engine. Tests of refused values drive a TTableEngine
 * themselves: definitions, createTable, open, append, setFieldText. A bad value throws TDbfError
 * from setFieldText itself, so those tests need no post.
 */
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"

#include <QDate>

using namespace quillmark::dbf;
using namespace quillmark::test;
using namespace std::string_view_literals;

namespace {

struct DbfWrite : TTableFixture
{
    // The bytes of record n (from 0) of a table written into the fixture's folder.
    QByteArray record(const QString& name, int n)
    {
        const QByteArray file = readAll(path(name));
        // Bytes 8 and 10 hold the header size and the record size, both little-endian. With a
        // header of 97 and records of 275, record 1 starts at 97 + 275 = 372. The result includes
        // the leading mark byte, which callers skip with mid(1) when they want the values.
        const int hs = qFromLittleEndian<quint16>(file.constData() + 8);
        const int rs = qFromLittleEndian<quint16>(file.constData() + 10);
        return file.mid(hs + n * rs, rs);
    }
};

TEST_F(DbfWrite, StringAndIntegerColumnsGiveHeaderRecordSizeAndDescriptors)
{
    TFieldDefs defs;
    defs.add("Title", dtString, 300);
    defs.add("Qty", dtInteger, 4);
    write("t.dbf", defs, {{"abc", "42"}, {"", "-7"}});

    const QByteArray f = readAll(path("t.dbf"));
    // Stops the test before the fixed offsets below would index past the end of a short file.
    ASSERT_GE(f.size(), 97);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(quint8(f[0]), 0x03);
    // The year is one byte counted from 1900, so 2024 is stored as 124.
    EXPECT_EQ(quint8(f[1]), (today.year() - 1900) % 256);
    EXPECT_EQ(quint8(f[2]), today.month());
    EXPECT_EQ(quint8(f[3]), today.day());
    EXPECT_EQ(qFromLittleEndian<quint32>(f.constData() + 4), 2u);
    // 32 bytes of file header, two descriptors of 32 bytes each and the 0x0D end byte make 97.
    EXPECT_EQ(qFromLittleEndian<quint16>(f.constData() + 8), 97);
    // One mark byte, 254 for the string and 20 for the integer make 275.
    EXPECT_EQ(qFromLittleEndian<quint16>(f.constData() + 10), 275);
    // The length is given because the name is padded with zeros, and a plain C string would end at
    // the first of them.
    EXPECT_EQ(f.mid(32, 11), QByteArray("Title\0\0\0\0\0\0", 11));   // case kept
    EXPECT_EQ(f[32 + 11], 'C');
    // The length has a single byte in the descriptor, and the 300 characters asked for come down
    // to 254.
    EXPECT_EQ(quint8(f[32 + 16]), 254);
    EXPECT_EQ(f[64 + 11], 'N');
    EXPECT_EQ(quint8(f[64 + 16]), 20);
    EXPECT_EQ(quint8(f[64 + 17]), 0);
    EXPECT_EQ(f[96], 0x0D);
    // The last byte is the 0x1A end mark after the two records: 97 + 550 + 1 = 648.
    EXPECT_EQ(f.size(), 97 + 2 * 275 + 1);
    EXPECT_EQ(f.back(), 0x1A);

    const QByteArray r = record("t.dbf", 0);
    EXPECT_EQ(r[0], ' ');
    // Text is padded on its right and numbers on their left; the integer starts at 1 + 254 = 255.
    EXPECT_EQ(r.mid(1, 254), QByteArray("abc").leftJustified(254, ' '));
    EXPECT_EQ(r.mid(255, 20), QByteArray("42").rightJustified(20, ' '));
    EXPECT_EQ(record("t.dbf", 1).mid(255, 20), QByteArray("-7").rightJustified(20, ' '));
}

TEST_F(DbfWrite, LongNameIsCutToTenCharactersAndReadsBackUpperCase)
{
    TFieldDefs defs;
    defs.add("customer_identifier", dtInteger);
    write("t.dbf", defs, {{"1"}});
    // The name has 11 bytes in the descriptor, the last kept for a zero, which leaves ten
    // characters.
    EXPECT_EQ(readAll(path("t.dbf")).mid(32, 11), QByteArray("customer_i\0", 11));
    TTableEngine t;
    attach(t, "t.dbf");
    t.open();
    EXPECT_EQ(t.fieldName(0), "CUSTOMER_I");
    EXPECT_EQ(t.findField("Customer_I"), 0);
    // The lookup ignores case but does not cut the name it is given, so the full name from the
    // definitions no longer finds the column.
    EXPECT_EQ(t.findField("customer_identifier"), -1);
}

TEST_F(DbfWrite, EmptyValuesAreSpacesAndReadBackAsNoValue)
{
    TFieldDefs defs;
    defs.add("S", dtString, 5);
    defs.add("I", dtInteger);
    defs.add("F", dtFloat);
    defs.add("B", dtBCD, 0, false, 10, 2);
    defs.add("L", dtBoolean);
    defs.add("D", dtDate);
    write("t.dbf", defs, {{"", "", "", "", "", ""}});
    const QByteArray r = record("t.dbf", 0);
    // The mark byte is a space as well, which is how a record that is not deleted looks, so the
    // whole record can be compared at once.
    EXPECT_EQ(r, QByteArray(r.size(), ' '));
    TTableEngine t;
    attach(t, "t.dbf");
    t.open();
    for (int i = 0; i < t.fieldCount(); ++i) {
        SCOPED_TRACE(t.fieldName(i).toStdString());
        EXPECT_TRUE(t.fieldIsNull(i));
        // An empty QString and a null one compare equal, so this check alone could not tell them
        // apart; fieldIsNull is asked separately for that.
        EXPECT_EQ(t.fieldText(i), QString());
    }
}

// Each data type written from text, read back as text, with the stored bytes where they matter.
struct TRoundTrip
{
    const char* label;
    int dataType;
    int size, precision, scale;
    const char* in;
    // Kept as a view with its own length because the auto-increment bytes contain zeros, which
    // would cut a C string short.
    std::string_view stored;   // empty: not checked
    const char* out;
};

class DbfRoundTrip : public DbfWrite, public ::testing::WithParamInterface<TRoundTrip>
{};

TEST_P(DbfRoundTrip, ValueKeepsItsMeaning)
{
    const TRoundTrip& c = GetParam();
    TFieldDefs defs;
    defs.add("V", c.dataType, c.size, false, c.precision, c.scale);
    write("t.dbf", defs, {{QString::fromUtf8(c.in)}});
    // The table has a single column, so everything after the mark byte is the stored value.
    if (!c.stored.empty())
        EXPECT_EQ(record("t.dbf", 0).mid(1), QByteArray(c.stored.data(), qsizetype(c.stored.size())));
    const auto got = rows("t.dbf");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], QString::fromUtf8(c.out));
}

// A given precision makes the number field two characters wider, for sign and point: precision 10
// with scale 2 stores 2.5 as "2.50" in 12 places, and reading drops the padding zero again. Floats
// without a scale keep their digits in 20 places, with small exponents written out. Auto-increment
// values are big-endian with the sign bit inverted, so -1 (FFFFFFFF) becomes 7FFFFFFF and sorts
// below 1 (80000001). The function at the end names each case by its label, which must therefore
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Types, DbfRoundTrip, ::testing::Values(
    TRoundTrip{"FloatKeepsFraction", dtFloat, 0, 0, 0, "3.7", "                 3.7"sv, "3.7"},
    TRoundTrip{"FloatKeepsHundredMillion", dtFloat, 0, 0, 0, "100000000", {}, "100000000"},
    TRoundTrip{"FloatKeepsSmallValue", dtFloat, 0, 0, 0, "-1.25e-7", "        -0.000000125"sv, "-0.000000125"},
    TRoundTrip{"FloatKeepsSeventeenDigits", dtFloat, 0, 0, 0, "0.1234567890123456", {}, "0.1234567890123456"},
    TRoundTrip{"FloatWithScaleIsFixedPoint", dtFloat, 0, 10, 2, "2.5", "        2.50"sv, "2.5"},
    TRoundTrip{"CurrencyHasFourDecimals", dtCurrency, 0, 0, 0, "-12.3456", "            -12.3456"sv, "-12.3456"},
    TRoundTrip{"BcdPadsToItsScale", dtBCD, 0, 12, 2, "1234.5", "       1234.50"sv, "1234.5"},
    TRoundTrip{"BcdDropsOnlyZerosBeyondItsScale", dtBCD, 0, 12, 2, "1234.5600", "       1234.56"sv, "1234.56"},
    TRoundTrip{"BcdKeepsEighteenDigits", dtBCD, 0, 18, 4, "12345678901234.5678", " 12345678901234.5678"sv, "12345678901234.5678"},
    TRoundTrip{"FmtBcdKeepsNegativeFraction", dtFMTBcd, 0, 10, 3, "-0.5", "      -0.500"sv, "-0.5"},
    TRoundTrip{"LargeintKeepsAllDigits", dtLargeint, 0, 0, 0, "-9223372036854775808", "-9223372036854775808"sv, "-9223372036854775808"},
    TRoundTrip{"SmallintRightAligned", dtSmallint, 0, 0, 0, "7", "                   7"sv, "7"},
    TRoundTrip{"BooleanTrue", dtBoolean, 0, 0, 0, "True", "T"sv, "True"},
    TRoundTrip{"BooleanFalse", dtBoolean, 0, 0, 0, "False", "F"sv, "False"},
    TRoundTrip{"Date", dtDate, 0, 0, 0, "2024-02-29", "20240229"sv, "2024-02-29"},
    TRoundTrip{"DateTimeWithMilliseconds", dtDateTime, 0, 0, 0, "2024-02-29 13:14:15.123", {}, "2024-02-29 13:14:15.123"},
    TRoundTrip{"TimeStamp", dtTimeStamp, 0, 0, 0, "1999-12-31T23:59:59", {}, "1999-12-31 23:59:59"},
    TRoundTrip{"AutoIncBigEndianSignInverted", dtAutoInc, 0, 0, 0, "1", "\x80\x00\x00\x01"sv, "1"},
    TRoundTrip{"AutoIncNegative", dtAutoInc, 0, 0, 0, "-1", "\x7f\xff\xff\xff"sv, "-1"},
    TRoundTrip{"StringInCp866", dtString, 6, 0, 0, "Привет", "\x8f\xe0\xa8\xa2\xa5\xe2"sv, "Привет"},
    TRoundTrip{"StringCutToLength", dtWideString, 3, 0, 0, "abcdef", "abc"sv, "abc"},
    TRoundTrip{"StringCharacterOutsideCodePage", dtFixedChar, 2, 0, 0, "€x", "?x"sv, "?x"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DbfWrite, TimestampCountsMillisecondsFromDayOneOfYearOne)
{
    TFieldDefs defs;
    defs.add("T", dtDateTime);
    write("t.dbf", defs, {{"0001-01-01 00:00:00.001"}});
    // The first day of year one counts as day 1 and not 0, so a full day of 86400000 milliseconds
    // precedes the single one in the value.
    const double expected = 86400000.0 + 1;
    quint64 bits;
    // The stored form is a double with its bytes in big-endian order. Its bits are copied into an
    // integer first, because the swap works on those.
    std::memcpy(&bits, &expected, 8);
    char be[8];
    qToBigEndian(bits, be);
    EXPECT_EQ(record("t.dbf", 0).mid(1), QByteArray(be, 8));
}

TEST_F(DbfWrite, DescriptorsKeepTheValuesOfEveryColumnType)
{
    // Fixed-point widths are precision + 2 up to a limit of 20: 12 digits give 14, while 30 digits
    // would need 32 and get 20. A decimal without a precision gets 20 places and 4 decimals.
    struct { int type, precision, scale; char letter; int length, decimals; } cases[] = {
        {dtFloat, 0, 0, 'F', 20, 6},
        {dtFloat, 8, 3, 'N', 10, 3},
        {dtCurrency, 0, 0, 'N', 20, 4},
        {dtBCD, 12, 2, 'N', 14, 2},
        {dtFMTBcd, 30, 6, 'N', 20, 6},   // wider than any N field: too long values are refused
        {dtBCD, 0, 0, 'N', 20, 4},
        {dtTimeStamp, 0, 0, '@', 8, 0},
        {dtDateTime, 0, 0, '@', 8, 0},
        {dtMemo, 0, 0, 'M', 10, 0},
        {dtTime, 0, 0, 0, 5, 0},        // no letter: type byte 0 and the column's size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case is given size 5, yet only the dtTime row expects it as its length; the other
        // types set their own.
        const TDbfField f = TFieldDefs::descriptorFor(TDbfFieldDef{"X", c.type, 5, false, c.precision, c.scale});
        EXPECT_EQ(f.type, c.letter);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.decimals, c.decimals);
    }
}

TEST_F(DbfWrite, NumberThatWouldBeRoundedIsRefused)
{
    TFieldDefs defs;
    defs.add("N", dtBCD, 0, false, 0, 4);   // a decimal of unknown digits: N 20.4
    defs.add("F", dtFloat);                   // F 20
    TTableEngine t;
    attach(t, "t.dbf");
    t.fieldDefs() = defs;
    t.createTable();
    t.open();
    t.append();
    // These have 8 and 5 decimals against the 4 the field holds. Zeros beyond the scale are no
    // reason to refuse, as the round trip of 1234.5600 shows.
    for (const char* text : {"1.23456789", "2.00005"}) {
        SCOPED_TRACE(text);
        try {
            t.setFieldText(0, text);
            // FAIL returns from the test and throws nothing, so the handler below runs only for
            // the engine's own error.
            FAIL() << "stored as " << t.fieldText(0).toStdString();
        } catch (const TDbfError& e) {
            EXPECT_EQ(e.message(), QString("'%1' has more than the field's 4 decimals").arg(text));
        }
    }
    // The shortest exact form of this double takes 24 characters; fewer digits would be another number.
    EXPECT_THROW(t.setFieldText(1, "-1.2345678901234567e-100"), TDbfError);
}

TEST_F(DbfWrite, ValueTooLongForItsFieldFailsAndIsNotStored)
{
    TFieldDefs defs;
    defs.add("N", dtBCD, 0, false, 5, 2);   // N 7.2
    defs.add("S", dtString, 2);
    TTableEngine t;
    attach(t, "t.dbf");
    t.fieldDefs() = defs;
    t.createTable();
    t.open();
    t.append();
    t.setFieldText(0, "1.5");
    try {
        // With the field's two decimals this becomes "123456.70", which is 9 characters for 7
        // places; the message counts the formatted text and not the 8 characters typed.
        t.setFieldText(0, "123456.7");
        FAIL() << "no error";
    } catch (const TDbfError& e) {
        EXPECT_EQ(e.message(), "Field data too long :9 (must be between 1 and 7).");
    }
    // The refusal comes before the record is touched, so the value set earlier is still there.
    EXPECT_EQ(t.fieldText(0), "1.5");
    t.setFieldText(1, "longer");   // text is cut, not refused
    EXPECT_EQ(t.fieldText(1), "lo");
}

TEST_F(DbfWrite, TextThatIsNotAValueOfTheTypeFails)
{
    // The date fails because February 2023 has no day 30, and the auto-increment number because it
    // is above 2147483647, the largest signed 32-bit value.
    struct { int type; const char* text; } cases[] = {
        {dtInteger, "abc"}, {dtInteger, "1.5"}, {dtFloat, "1..2"}, {dtBoolean, "maybe"},
        {dtDate, "2023-02-30"}, {dtDateTime, "yesterday"}, {dtAutoInc, "3000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TFieldDefs defs;
        defs.add("V", c.type);
        // A new engine and a new table for each case, since the type under test is part of the
        // file.
        TTableEngine t;
        attach(t, "t.dbf");
        t.fieldDefs() = defs;
        t.createTable();
        t.open();
        t.append();
        EXPECT_THROW(t.setFieldText(0, c.text), TDbfError);
    }
}

TEST_F(DbfWrite, TableWithMemoFieldAnnouncesItsMemoFile)
{
    TFieldDefs plain, memo;
    plain.add("A", dtInteger);
    memo.add("A", dtInteger);
    memo.add("M", dtMemo);
    write("plain.dbf", plain, {{"1"}});
    write("memo.dbf", memo, {{"1", "text"}});
    EXPECT_EQ(quint8(readAll(path("plain.dbf"))[0]), 0x03);
    // The first byte tells the two kinds apart: 0x03 without a memo file, 0x8B with one.
    EXPECT_EQ(quint8(readAll(path("memo.dbf"))[0]), 0x8B);
    EXPECT_FALSE(QFile::exists(path("plain.dbt")));
    // Reading the text back shows that the memo file was written and is found from the table.
    EXPECT_EQ(rows("memo.dbf"), (std::vector<std::vector<QString>>{{"1", "text"}}));
}

TEST_F(DbfWrite, ColumnWithoutTypeLetterGivesNoFieldSoCopyByPositionFails)
{
    TFieldDefs defs;
    defs.add("A", dtInteger);
    defs.add("T", dtTime, 8);
    defs.add("B", dtString, 3);
    TTableEngine t;
    attach(t, "t.dbf");
    t.fieldDefs() = defs;
    t.createTable();
    const QByteArray f = readAll(path("t.dbf"));
    // The descriptor of T is still written, as the second one at byte 64, with a zero in place of
    // the letter and the column's size of 8.
    EXPECT_EQ(f[64 + 11], 0);
    EXPECT_EQ(quint8(f[64 + 16]), 8);
    t.open();
    // Opening skips the column without a letter, so B moves from position 2 in the definitions to
    // field 1.
    EXPECT_EQ(t.fieldCount(), 2);
    EXPECT_EQ(t.fieldName(1), "B");
    t.append();
    try {
        // Position 2 is right by the definitions but past the end of the opened fields. The error
        // keeps such a copy from putting values into the wrong column.
        t.setFieldText(2, "x");
        FAIL() << "no error";
    } catch (const TDbfError& e) {
        EXPECT_EQ(e.message(), "List index out of bounds (2)");
    }
}

TEST_F(DbfWrite, NamesAgreeingInTheirFirstTenCharactersFailTheOpen)
{
    TFieldDefs defs;
    defs.add("customer_identifier", dtInteger);
    defs.add("CUSTOMER_IDX", dtInteger);
    TTableEngine t;
    attach(t, "t.dbf");
    t.fieldDefs() = defs;
    // Creation accepts both names. The clash shows only on opening, where each is cut to ten
    // characters and compared in upper case as CUSTOMER_I.
    t.createTable();
    try {
        t.open();
        FAIL() << "opened";
    } catch (const TDbfError& e) {
        EXPECT_EQ(e.message(), "Duplicate field name 'CUSTOMER_I'");
    }
    // A failed open must not leave the engine half open.
    EXPECT_FALSE(t.isOpen());
}

TEST_F(DbfWrite, CreatingAgainReplacesTheTable)
{
    TFieldDefs defs;
    defs.add("A", dtInteger);
    write("t.dbf", defs, {{"1"}, {"2"}});
    write("t.dbf", defs, {{"3"}});
    // One row is left, so the second write starts a new file and does not add to the two rows
    // before.
    EXPECT_EQ(rows("t.dbf"), (std::vector<std::vector<QString>>{{"3"}}));
}

TEST_F(DbfWrite, OpeningAMissingTableCreatesItFromTheDefinitions)
{
    TTableEngine t;
    attach(t, "new.dbf");
    t.fieldDefs().add("A", dtString, 4);
    // There is no createTable call: the definitions must be set before open, which makes the
    // missing file from them.
    t.open();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.fieldCount(), 1);
    t.append();
    t.setFieldText(0, "x");
    t.post();
    t.close();
    EXPECT_EQ(rows("new.dbf"), (std::vector<std::vector<QString>>{{"x"}}));
}

} // namespace
