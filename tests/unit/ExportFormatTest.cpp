/*
 * Checks the text side of an export without a database or a file: choosing a format from a file
 * name, sizing columns, turning values into text or SQL literals, and encoding finished lines. The
 * tests build field definitions by hand, derive column widths from them, and pass both on to the
 * header and row functions, so the expected strings show how the pieces must line up. Case tables
 * run under a trace naming the case that failed. Only the encoding tests at the end touch shared
 * state, the OEM code page, which they set and reset around each test.
 */
#include "QtPrint.h"

#include "base/TError.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"
#include "export/UExportFormat.h"

#include <QDate>

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// A size left at 0 stands for a field with no declared size, for which ColumnWidth falls back to
// 25.
TFieldDef field(const QString& name, int type, int size = 0, int precision = 0)
{
    TFieldDef f;
    f.Name = name;
    f.DataType = type;
    f.Size = size;
    f.Precision = precision;
    return f;
}

TEST(ExportFormatTest, FormatFollowsExtensionInAnyCaseButOnlyLowerDbfSkipsTheQuestion)
{
    // Only the last suffix of the file name counts: a.dbf.txt is text, and the dot in the folder
    // of /x.dbf/a is ignored. The format ignores case while the question does not, so a.DBF is
    // written as DBF but still asks.
    struct Case {
        const char* file;
        TExportFormat format;
        bool asks;
    } cases[] = {
        {"/x/a.dbf", TExportFormat::Dbf, false},
        {"/x/a.DBF", TExportFormat::Dbf, true},
        {"/x/a.Dbf", TExportFormat::Dbf, true},
        {"/x/orders.sql", TExportFormat::Sql, true},
        {"/x/orders.SQL", TExportFormat::Sql, true},
        {"/x/a.txt", TExportFormat::Text, true},
        {"/x/a", TExportFormat::Text, true},
        {"/x/a.dbf.txt", TExportFormat::Text, true},
        {"/x/a.sqlx", TExportFormat::Text, true},
        {"/x.dbf/a", TExportFormat::Text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ExportFormatOf(c.file), c.format);
        EXPECT_EQ(AsksExportFormat(c.file), c.asks);
    }
}

TEST(ExportFormatTest, ColumnWidthIsSizeOr25RaisedToNamePlusTwo)
{
    // The width is the larger of the size (25 if none) and the name's length plus 2. CODE with
    // size 3 gives max(3, 4 + 2) = 6, and the 30-character name gives 32. Length counts
    // characters, not UTF-8 bytes: the three Cyrillic letters give 5, not 8. For decimals the
    // precision can widen the column instead: 12 digits stay at 25, 38 digits give 40.
    struct Case {
        TFieldDef field;
        int width;
    } cases[] = {
        {field("NAME", ftString, 10), 10},
        {field("ID", ftInteger), 25},
        {field("CODE", ftString, 3), 6},
        {field("A_NAME_LONGER_THAN_THE_DEFAULT", ftMemo), 32},
        {field(QString::fromUtf8("ИМЯ"), ftString, 1), 5},
        // a decimal's Size holds its scale, so it does not cut the digits
        {field("AMOUNT", ftFMTBcd, 2, 12), 25},
        {field("BIG", ftFMTBcd, 4, 38), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.Name.toStdString());
        EXPECT_EQ(ColumnWidth(c.field), c.width);
    }
}

TEST(ExportFormatTest, NumberWiderThanItsTextColumnIsRefusedNotCut)
{
    // An unconstrained decimal has no declared digits: its column is 25 wide.
    const QList<TFieldDef> fields{field("V", ftFMTBcd), field("S", ftString, 3)};
    // V gets 25; S gets 3, as its size 3 equals its name length 1 plus 2.
    const QList<int> widths = ColumnWidths(fields);
    // Text may lose its tail, so abcdef becomes abc, but a number that lost digits would read as a
    // different number.
    EXPECT_EQ(TextLine({QVariant("1.5"), QVariant("abcdef")}, widths, fields, 1),
              "1.5" + QString(22, ' ') + "abc");
    try {
        // The value has 20 digits, a point and 9 more digits, 30 characters in a column of 25. The
        // last argument, 7, is the row number that the message repeats.
        TextLine({QVariant("12345678901234567890.123456789"), QVariant()}, widths, fields, 7);
        FAIL() << "cut";
    } catch (const TError& e) {
        EXPECT_EQ(e.message(), "Field V, row 7: the value 12345678901234567890.123456789 is wider "
                               "than its 25 characters");
    }
}

TEST(ExportFormatTest, SqlValuesAreLiteralsThatAreData)
{
    // A value goes out bare only when the field type is numeric and the whole text is a
    // well-formed number; otherwise it is quoted. So 1e (an exponent without digits) is quoted, as
    // is --1, which would start an SQL comment if bare. The blob is built with an explicit length
    // of 3 because its last byte is a NUL: bytes 61 27 00 become X'612700'.
    struct Case {
        QVariant value;
        int type;
        const char* literal;
    } const cases[] = {
        {QVariant(12), ftInteger, "12"},
        {QVariant("-1.5e-7"), ftFMTBcd, "-1.5e-7"},
        {QVariant(".5"), ftFloat, ".5"},
        {QVariant("0, NULL); DROP TABLE victim; --"), ftInteger, "'0, NULL); DROP TABLE victim; --'"},
        {QVariant("1e"), ftFloat, "'1e'"},
        {QVariant("1.2.3"), ftFMTBcd, "'1.2.3'"},
        {QVariant("--1"), ftInteger, "'--1'"},
        {QVariant("NaN"), ftFloat, "'NaN'"},
        {QVariant("12"), ftString, "'12'"},
        {QVariant(true), ftBoolean, "TRUE"},
        {QVariant(QByteArray("a'\0", 3)), ftBlob, "X'612700'"},
        {QVariant(), ftInteger, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(SqlValue(c.value, c.type), QString::fromUtf8(c.literal));
    }
}

TEST(ExportFormatTest, HeaderPiecesAreExactlyAsWideAsTheirColumns)
{
    const QList<TFieldDef> fields{field("ID", ftInteger), field("NAME", ftString, 10),
                                  field("CODE", ftString, 3)};
    // The angle brackets count inside the width: <ID, 21 blanks and > make 25, and <NAME, 4 blanks
    // and > make 10. That is why a column is never narrower than its name plus 2.
    const QString header = HeaderLine(fields, ColumnWidths(fields)) + "END_HEAD";
    EXPECT_EQ(header, "<ID" + QString(21, ' ') + "><NAME    ><CODE>END_HEAD");
}

TEST(ExportFormatTest, ValueTextTrimsEndsAndJoinsCrLfPairs)
{
    // QString::trimmed() could not replace this rule: it would leave \x01 and \x1f at the ends and
    // would strip the no-break space. Inside the text only an exact CR LF pair turns into one
    // blank, so a\r\r\nb keeps its first CR and gives a\r b.
    struct Case {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"BlanksAndCrLf", "  a\r\nb  ", "a b"},
        {"ControlCharactersAtEnds", QString("\t\x01x\x1f\r\n"), "x"},
        {"TwoPairsTwoBlanks", "a\r\n\r\nb", "a  b"},
        {"LoneCrStays", "a\rb", "a\rb"},
        {"LoneLfStays", "a\nb", "a\nb"},
        {"LfCrIsNotAPair", "a\n\rb", "a\n\rb"},
        {"CrBeforePairStays", "a\r\r\nb", "a\r b"},
        {"NoBreakSpaceIsNotTrimmed", QString::fromUtf8("\u00a0x"), QString::fromUtf8("\u00a0x")},
        {"OnlyBlanks", "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueText(c.in), c.out);
    }
}

TEST(ExportFormatTest, ValueTextOfAValueIsItsFieldTextTrimmed)
{
    EXPECT_EQ(ValueText(QVariant()), "");
    EXPECT_EQ(ValueText(QVariant(QDate(2024, 2, 29))), "2024-02-29");
    EXPECT_EQ(ValueText(QVariant(QStringLiteral(" x\r\n"))), "x");
}

TEST(ExportFormatTest, TextLinePadsAndCutsEachValueToItsColumn)
{
    // Widths count characters rather than QChar units. The emoji takes two units but one place, so
    // 123456789 plus an emoji fills 10 exactly, and 12345, an emoji and x is cut after the emoji
    // at 6.
    const QList<int> widths{25, 10, 6};
    struct Case {
        const char* name;
        TRow row;
        QString line;
    } cases[] = {
        {"LongNameCut", {qlonglong(2), "Alexander the Great", "ABCDEFGH"},
         "2" + QString(24, ' ') + "Alexander ABCDEF"},
        {"NullIntegerIsBlanks", {QVariant(), "  a\r\nb  ", "X"},
         QString(25, ' ') + "a b       X     "},
        // a pair is one character and is never cut in half
        {"SurrogatePairCountsOnce", {qlonglong(1), QString::fromUtf8("123456789\U0001F600"), QString::fromUtf8("12345\U0001F600x")},
         "1" + QString(24, ' ') + QString::fromUtf8("123456789\U0001F60012345\U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLine(c.row, widths), c.line);
    }
}

TEST(ExportFormatTest, SqlLineQuotesTextTypesAndWritesNullAsNull)
{
    const QList<TFieldDef> fields{field("ID", ftInteger), field("NAME", ftString, 20),
                                  field("BORN", ftDate)};
    // The head ends at the open parenthesis and is the same for each row, so it is built once;
    // SqlLine appends the values and the closing part.
    const QString head = SqlHead("people", fields);
    EXPECT_EQ(head, "INSERT INTO people (ID, NAME, BORN) VALUES(");
    struct Case {
        const char* name;
        TRow row;
        QString line;
    } cases[] = {
        {"QuoteDoubled", {qlonglong(1), "O'Brien", QDate(1970, 1, 2)},
         "INSERT INTO people (ID, NAME, BORN) VALUES(1, 'O''Brien', '1970-01-02');"},
        {"Nulls", {QVariant(), QVariant(), QVariant()},
         "INSERT INTO people (ID, NAME, BORN) VALUES(NULL, NULL, NULL);"},
        {"EmptyTextIsEmptyLiteral", {qlonglong(2), "", QDate(1970, 1, 2)},
         "INSERT INTO people (ID, NAME, BORN) VALUES(2, '', '1970-01-02');"},
        {"ValueTextIsTrimmed", {qlonglong(3), " a\r\nb ", QDate(1970, 1, 2)},
         "INSERT INTO people (ID, NAME, BORN) VALUES(3, 'a b', '1970-01-02');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SqlLine(head, c.row, fields), c.line);
    }
}

TEST(ExportFormatTest, QuotedTypesAreTheTextLikeOnes)
{
    // ftBoolean is in this group although SqlValue writes a true Boolean as bare TRUE; the group
    // matters for a Boolean column holding something else, which must be quoted.
    for (int t : {ftUnknown, ftString, ftBoolean, ftDate, ftTime, ftDateTime, ftMemo, ftFixedChar,
                  ftWideString, ftTimeStamp, ftGuid})
        EXPECT_TRUE(IsQuotedType(t)) << t;
    for (int t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint,
                  ftFMTBcd})
        EXPECT_FALSE(IsQuotedType(t)) << t;
}

// The code page outlives a single test, so TearDown resets it even after a failed assertion and
// later tests do not inherit CP866.
struct ExportEncodingTest : ::testing::Test {
    void SetUp() override { dbf::setOemCodePage("CP866"); }
    void TearDown() override { dbf::setOemCodePage(QByteArray()); }
};

TEST_F(ExportEncodingTest, WinLinesAreUtf8AndDosLinesOneOemBytePerCharacter)
{
    // Ё and ж take two bytes each in UTF-8 and one each in CP866. Fixed-width DOS files rely on
    // one byte per character, so the emoji, two QChar units, must also become a single question
    // mark.
    struct Case {
        const char* name;
        QString line;
        bool dos;
        QByteArray bytes;
    } cases[] = {
        {"WinUtf8", QString::fromUtf8("Ёж a"), false, QByteArray("\xd0\x81\xd0\xb6 a\r\n")},
        {"DosCp866", QString::fromUtf8("Ёж a"), true, QByteArray("\xf0\xa6 a\r\n")},
        {"DosUnknownBecomesQuestionMark", QString::fromUtf8("€\U0001F600"), true, QByteArray("??\r\n")},
        {"EmptyLine", "", true, QByteArray("\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeLine(c.line, c.dos), c.bytes);
    }
}

} // namespace
} // namespace quillmark
