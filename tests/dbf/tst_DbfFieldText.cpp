/*
 * Checks how the number and date bytes of a table turn into text. The fixture tests put hand-made
 * records into a real file, through readBack or rawTable, and compare the rows that come back with
 * literal texts, so opening the table and reading its fields both take part. The other tests call
 * the conversion functions directly over large generated sets of input and take their expected
 * values from a second route: parseDecimal and decimalText for numbers, QDate::toString for dates.
 */
#include "DbfTestUtil.h"

#include "dbf/TDecimal.h"
#include "dbf/UDateText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

// Texts below are in the C locale's formats; QLocale::system() reads this at its first use.
const bool g_cLocale = qputenv("LC_ALL", "C.UTF-8");

struct DbfFieldText : TTableFixture {};

struct TStored {
    const char* bytes; // as other programs write them, eight characters
    const char* text;
};

// Reads each stored form back from a real file, one record each, in an N field of eight with decimals.
std::vector<QString> readBack(DbfFieldText& t, const std::vector<TStored>& cases, int decimals)
{
    std::vector<QByteArray> records;
    // The leading blank is the deletion flag of a live record. Each value must fill its eight
    // bytes exactly, or the record would not match the declared field length.
    for (const TStored& c : cases)
        records.push_back(' ' + QByteArray(c.bytes));
    writeAll(t.path("n.dbf"), rawTable(0x03, {{"N", 'N', 8, decimals}}, records));
    std::vector<QString> out;
    for (const auto& row : t.rows("n.dbf"))
        out.push_back(row.at(0));
    return out;
}

// The declared two decimals do not round what is stored: "12.345" keeps its third digit. Text that
// is no number, such as "********", "1.2.3" or "1 000.5" with its inner blank, gives "0", whereas
// an entirely blank field gives an empty text.
TEST_F(DbfFieldText, NumbersWithDecimalsReadAsTheExactNumberWithoutTrailingZeros)
{
    const std::vector<TStored> cases = {
        {"-5000.50", "-5000.5"}, {"   -0.00", "0"},     {"      .5", "0.5"},      {"    -.50", "-0.5"},
        {"      1.", "1"},       {"00012.30", "12.3"},  {"   +1.25", "1.25"},     {"  12.345", "12.345"},
        {"  100.00", "100"},     {"     0.0", "0"},     {"  -0.001", "-0.001"},   {"********", "0"},
        {"       -", "0"},       {"       .", "0"},     {"  1.2.3 ", "0"},        {" 1 000.5", "0"},
        {"   1e2  ", "100"},     {" -1.5E-1", "-0.15"}, {"12345678", "12345678"}, {"        ", ""},
    };
    const std::vector<QString> got = readBack(*this, cases, 2);
    // The loop below indexes got by the position in cases, so a lost record has to stop the test
    // here.
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], QString::fromLatin1(cases[i].text)) << "stored '" << cases[i].bytes << "'";
}

// With no decimals declared, a stored fraction is rounded and a half moves away from zero: "12.5"
// gives 13 and "-12.5" gives -13. The exponent is applied first, so "5.e-2" is 0.05 and gives 0,
// while "-95e-2" is -0.95 and gives -1. A result of zero carries no minus sign, as "-.4" shows.
TEST_F(DbfFieldText, NumbersWithoutDecimalsRoundHalfAwayFromZero)
{
    const std::vector<TStored> cases = {
        {"00000012", "12"},       {"   -0012", "-12"}, {"    12.5", "13"}, {"   -12.5", "-13"},
        {"    12.4", "12"},       {"    99.9", "100"}, {"     -.4", "0"},  {"    -0.5", "-1"},
        {"      -0", "0"},        {"     +.5", "1"},   {"********", "0"},  {"   1.5e1", "15"},
        {"-9999999", "-9999999"}, {"  5.e-2 ", "0"},   {"    5e-1", "1"},  {" -95e-2 ", "-1"},
    };
    const std::vector<QString> got = readBack(*this, cases, 0);
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], QString::fromLatin1(cases[i].text)) << "stored '" << cases[i].bytes << "'";
}

TEST_F(DbfFieldText, ZeroWithAnExponentBelowTheDecimalsIsWrittenAsZero)
{
    TFieldDefs defs;
    defs.add("N", dtBCD, 0, false, 10, 2);
    write("w.dbf", defs, {{"0e-5"}, {"1.5e-1"}});
    EXPECT_EQ(rows("w.dbf"), (std::vector<std::vector<QString>>{{"0"}, {"0.15"}}));
    // The record's value starts at byte 66: 32 bytes of header, 32 for the one descriptor, 1 for
    // the terminator and 1 for the deletion flag. The zero is padded to the field's two decimals.
    EXPECT_EQ(readAll(path("w.dbf")).mid(32 + 32 + 1 + 1, 12), QByteArray("        0.00"));
}

// The text written straight from the bytes against the exact decimal it stands for, and the whole
// number read without a text against that text, over every short string of the characters that matter.
TEST(DbfNumberText, EveryShortFormReadsAsItsExactDecimal)
{
    const char alphabet[] = "059-+.e ";
    // sizeof counts the closing NUL, which must not become a ninth letter.
    const int letters = int(sizeof alphabet) - 1;
    char s[6];
    for (int length = 1; length <= 6; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= letters;
        for (int k = 0; k < total; ++k) {
            // Reads k as a base-8 number, lowest digit first, so each k below total gives a
            // different string. With length 2, k = 10 gives remainder 2 ('9'), then 1 ('5'), hence
            // "95".
            for (int i = 0, v = k; i < length; ++i, v /= letters)
                s[i] = alphabet[v % letters];
            // s has no terminator, so its length goes along with it in each call.
            const QString latin = QString::fromLatin1(s, length);
            TDecimal d;
            const bool number = parseDecimal(latin, QLatin1Char('.'), QChar(0), d);
            for (const bool integer : {false, true}) {
                for (const QChar point : {QLatin1Char('.'), QLatin1Char(',')}) {
                    const QString expected = !number
                                                 ? QStringLiteral("0")
                                                 : decimalText(integer ? d.fixed(0) : d.shortest(), point);
                    ASSERT_EQ(storedNumberText(s, length, integer, point), expected)
                        << "'" << latin.toStdString() << "' integer " << integer;
                }
            }
            // storedWholeNumber may decline a string, and a refusal is not checked here; what it
            // does accept must equal the rounded integer text.
            qint64 whole = 0;
            if (storedWholeNumber(s, length, whole))
                ASSERT_EQ(whole, storedNumberText(s, length, true, QLatin1Char('.')).toLongLong())
                    << "'" << latin.toStdString() << "'";
        }
    }
}

// The written date format of every locale, beside QDate::toString of the same format.
TEST(DbfDateText, EveryLocaleWritesDatesAsQDateToStringDoes)
{
    // Years 1, 99 and 999 need leading zeros to fill four digits, and 1000 is the first that does
    // not.
    const QDate dates[] = {QDate(1, 1, 1),      QDate(99, 12, 31),  QDate(999, 7, 4),   QDate(1000, 1, 9),
                           QDate(1999, 12, 31), QDate(2024, 2, 29), QDate(2026, 10, 5), QDate(9999, 12, 31)};
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                  QLocale::AnyTerritory);
    ASSERT_FALSE(locales.isEmpty());
    for (const QLocale& locale : locales) {
        QString fmt = locale.dateFormat(QLocale::ShortFormat);
        // Widens a two-digit year, so "dd.MM.yy" becomes "dd.MM.yyyy". Without the test, a format
        // that already has "yyyy" would end up with eight letters.
        if (!fmt.contains(QLatin1String("yyyy")))
            fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        if (locale.language() == QLocale::C)
            fmt = QStringLiteral("yyyy-MM-dd");
        TDateFormats formats;
        formats.takeLocale(locale);
        for (const QDate& date : dates) {
            const QString expected = date.toString(fmt);
            ASSERT_EQ(formats.format(date), expected)
                << locale.name().toStdString() << " " << fmt.toStdString();
            // Eight digits without a terminator, which is why storedText gets the length.
            char stored[8];
            storeDate(date, stored);
            ASSERT_EQ(formats.storedText(stored, 8), expected) << locale.name().toStdString();
            // An odd day gets 7 milliseconds and an even one none, so both stamp forms occur. Of
            // the dates above, only 4 July 999 has an even day and takes the form without a
            // fraction.
            const QTime time(13, 4, 5, date.day() % 2 ? 7 : 0);
            const QString stamp = timestampText(timestampMs(date, time), formats);
            ASSERT_EQ(stamp,
                      expected + QLatin1Char(' ') + time.toString(time.msec() ? "HH:mm:ss.zzz" : "HH:mm:ss"))
                << locale.name().toStdString();
        }
    }
}

// Blanks inside a date count as zeros, so "2024 2 9" is 9 February. A day that does not exist,
// letters and a blank field all read as an empty text, and a year below 1000 keeps its leading
// zero.
TEST_F(DbfFieldText, DatesReadInTheFormatWithTheirOddStoredForms)
{
    std::vector<QByteArray> records;
    for (const char* stored :
         {"20240229", "19991231", "2024 2 9", "20240230", "ABCDEFGH", "09990704", "        "})
        records.push_back(' ' + QByteArray(stored));
    writeAll(path("d.dbf"), rawTable(0x03, {{"D", 'D', 8}}, records));
    EXPECT_EQ(rows("d.dbf"),
              (std::vector<std::vector<QString>>{
                  {"2024-02-29"}, {"1999-12-31"}, {"2024-02-09"}, {""}, {""}, {"0999-07-04"}, {""}}));
}

} // namespace
