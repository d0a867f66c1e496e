// The record-at-a-time read against the engine's own field reads, and the byte helpers it rests on.
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"
#include "dbf/TRecordReader.h"
#include "dbf/UBlockFile.h"
#include "dbf/UDateText.h"
#include "dbf/UTrimBytes.h"

#include <QDate>

#include <random>

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

// Texts below are in the C locale's formats; QLocale::system() reads this at its first use.
const bool g_cLocale = qputenv("LC_ALL", "C.UTF-8");

using TTake = TRecordReader::TTake;

struct DbfRecordReader : TTableFixture {
    // Every field three times, once for each take, in an order the reader does not keep internally.
    static std::vector<TRecordReader::TWanted> everyTake(const TTableEngine& t)
    {
        std::vector<TRecordReader::TWanted> wanted;
        for (const TTake take : {TTake::Date, TTake::Text, TTake::WholeNumber})
            for (int f = t.fieldCount() - 1; f >= 0; --f)
                wanted.push_back({f, take});
        return wanted;
    }

    // The reader's values, record by record, are what fieldText, fieldWholeNumber and fieldDate
    // give on the engine's own cursor; returns the records read.
    int expectSameAsTheEngine(const QString& name)
    {
        TTableEngine t;
        attach(t, name);
        t.open();
        const auto wanted = everyTake(t);
        TRecordReader records(t, wanted);
        int count = 0;
        // After open the cursor already stands on the first record, while the reader needs a
        // next() before its first value. From there both move one live record per pass, and a
        // difference in which records they skip would show up as different values or a different
        // end.
        for (; !t.eof(); t.next(), ++count) {
            EXPECT_TRUE(records.next()) << "record " << count;
            for (size_t w = 0; w < wanted.size(); ++w) {
                const TRecordReader::TValue& v = records.value(int(w));
                const int f = wanted[w].index;
                // The count runs over live records only, so it is not the record's position in the
                // file when deleted ones come before it.
                const std::string where = t.fieldName(f).toStdString() + " of live record " + std::to_string(count);
                qint64 number = 0;
                QDate date;
                // The engine's answer decides what is expected. If it gives a whole number or a
                // date, the reader must give the same kind and value; if it declines, the reader
                // must fall back to Text with the same characters as fieldText.
                if (wanted[w].take == TTake::WholeNumber && t.fieldWholeNumber(f, number)) {
                    EXPECT_EQ(int(v.kind), int(TTake::WholeNumber)) << where;
                    EXPECT_EQ(v.number, number) << where;
                } else if (wanted[w].take == TTake::Date && t.fieldDate(f, date)) {
                    EXPECT_EQ(int(v.kind), int(TTake::Date)) << where;
                    EXPECT_EQ(v.date, date) << where;
                } else {
                    EXPECT_EQ(int(v.kind), int(TTake::Text)) << where;
                    EXPECT_EQ(v.text, t.fieldText(f)) << where;
                }
            }
            // This function returns a value, so the ASSERT macros can't be used in it. Stopping
            // after the first record with a failure keeps one fault from being reported for
            // thousands of records.
            if (testing::Test::HasFailure())
                return count;
        }
        // Both must run out together; a reader that still has a record here would have returned a
        // deleted or cut one.
        EXPECT_FALSE(records.next());
        return count;
    }
};

// Pairs a field's description with byte strings that may be stored in it. records() joins them
// without padding, so a string of the wrong length would shift the fields after it.
struct TForms {
    TRawField field;
    std::vector<QByteArray> stored; // each as long as the field
};

QByteArray bigEndian(quint64 v, int size)
{
    QByteArray b(size, '\0');
    // Fills from the last byte backwards, taking the lowest eight bits each time.
    // bigEndian(0x80000005, 4) gives 80 00 00 05, and bits beyond the requested size are dropped.
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

// The forms other programs store for each type, and a few that no program should.
std::vector<TForms> everyType()
{
    // Byte strings with zeros inside need an explicit size. BIG holds the largest qint64,
    // 9223372036854775807, and nineteen nines, which overflow it. DAY has 29 February in 2000 and
    // 2024, which exist, and in 2023 and 2100, which don't. INT's 0x80000005 and 0x7FFFFFFF stand
    // for 5 and -1. DBL's first form is 1.5 and its second, with the top bit clear, is -1 once all
    // bits are inverted.
    return {
        {{"NAME", 'C', 6}, {"Alice ", "      ", "  ab  ", "\x80\xE0\xAF  x", QByteArray("a\0b\t\0\0", 6), "\t\r\n \x7F!"}},
        {{"WHOLE", 'N', 5}, {"   12", "  -12", "00012", " 12.5", " -9.5", "    -", "1e2  ", "*****", "     ",
                             " +7  ", "99999", "  .5 ", QByteArray("\0\0\0\0\0", 5), " 1 2 "}},
        {{"BIG", 'N', 20}, {"  999999999999999999", " -999999999999999999", "09999999999999999999",
                            "00000000000000000001", " 12345678901234567.5", "                    ",
                            "-0000000000000000000", "9223372036854775807 ", "1.5e18              "}},
        {{"AMT", 'N', 7, 2}, {"  12.50", "  -0.00", "    .5 ", "1234567", "  1.2.3", "   -12.", "*******", "       "}},
        {{"FL", 'F', 6, 1}, {"  12.5", "1.5e-1", "   -0 ", "abc   ", "      "}},
        {{"OK", 'L', 1}, {"T", "t", "F", "f", "Y", "y", "N", "?", " ", QByteArray("\0", 1)}},
        {{"DAY", 'D', 8}, {"20240229", "20230229", "20240131", "20240431", "20241301", "20240001", "20240100",
                           "00000101", "00010101", "99991231", "  991231", "19991231", "     1 1", "2024 1 5",
                           "        ", "2024013 ", "abcdefgh", "20240228", "21000229", "20000229"}},
        {{"INT", 'I', 4}, {bigEndian(0x80000000u + 5, 4), bigEndian(0x7FFFFFFFu, 4), bigEndian(0, 4), bigEndian(1, 4)}},
        {{"DBL", 'O', 8}, {bigEndian(0xBFF8000000000000ull, 8), bigEndian(0x400FFFFFFFFFFFFFull, 8), bigEndian(0, 8),
                           bigEndian(0xFFF0000000000000ull, 8)}},
        {{"STAMP", '@', 8}, {bigEndian(0x42CC9D9A2B4A8000ull, 8), bigEndian(0, 8), bigEndian(0x3FF0000000000000ull, 8)}},
        {{"AUTO", '+', 4}, {bigEndian(0x80000000u + 7, 4), bigEndian(0, 4)}},
    };
}

// records of the given forms, picked at random or as random bytes, some of them deleted; the
// same every run.
std::vector<QByteArray> records(const std::vector<TForms>& forms, int count)
{
    // The C++ standard fixes the sequence this generator gives for a seed, but not the results of
    // its distribution classes. Taking remainders of the raw numbers keeps the data the same on
    // each platform.
    std::mt19937 random(14);
    // The sizes are needed because the second part starts with a zero byte, which would otherwise
    // end the string.
    const QByteArray alphabet = QByteArray(" 0123456789-+.eET?*\t", 20) + QByteArray("\0\x80\xFF", 3);
    std::vector<QByteArray> out;
    for (int r = 0; r < count; ++r) {
        const unsigned flag = random() % 10;
        // Flags 0 to 7 give a live record, 8 a deleted one, and 9 an arbitrary byte, so unusual
        // flag values are compared as well.
        QByteArray rec(1, flag < 8 ? ' ' : flag == 8 ? '*' : char(random() % 256));
        for (const TForms& f : forms) {
            // Three fields in four take one of the listed forms. The rest are filled with
            // characters from the alphabet, up to the field's length.
            if (random() % 4 != 0) {
                rec += f.stored[random() % f.stored.size()];
                continue;
            }
            for (int i = 0; i < f.field.length; ++i)
                rec += alphabet[qsizetype(random() % alphabet.size())];
        }
        out.push_back(rec);
    }
    return out;
}

TEST_F(DbfRecordReader, GivesWhatTheFieldReadsGiveForEveryTypeAndTake)
{
    const std::vector<TForms> forms = everyType();
    std::vector<TRawField> fields;
    for (const TForms& f : forms) {
        fields.push_back(f.field);
        // A form of the wrong size would move the later fields of its record, and the test would
        // then compare something other than the listed forms.
        for (const QByteArray& stored : f.stored)
            ASSERT_EQ(stored.size(), f.field.length) << f.field.name << " '" << stored.toStdString() << "'";
    }
    // Enough records of an odd size that reads end inside records, the file's window's and the reader's.
    writeAll(path("t.dbf"), rawTable(0x04, fields, records(forms, 3000)));
    // About eight records in ten have a blank flag, some 2400 of the 3000. The bound makes sure
    // the comparison really covered them and did not end early.
    EXPECT_GT(expectSameAsTheEngine("t.dbf"), 2000);
}

TEST_F(DbfRecordReader, FieldsPastAShortRecordAndARecordCutShortReadAsTheEngineReadsThem)
{
    // The header's record size leaves DAY half outside the record and MORE wholly; the file ends
    // inside a last record.
    QByteArray file = rawTable(0x03, {{"NAME", 'C', 4}, {"N", 'N', 3}, {"DAY", 'D', 8}, {"MORE", 'N', 4}}, {}, 3);
    // Sets the record size to 12, though flag and fields add up to 20. The flag, NAME and N use 8
    // bytes, which leaves DAY the first 4 of its 8 and MORE none.
    qToLittleEndian<quint16>(12, file.data() + 10);
    file.chop(1);
    file += QByteArray(" ab  1232024") + QByteArray("*cd  4562024") + QByteArray(" ef   -72023") + " gh 8";
    writeAll(path("t.dbf"), file);
    // Of the four records, the second is deleted and the last has only 5 of its 12 bytes, so two
    // remain.
    EXPECT_EQ(expectSameAsTheEngine("t.dbf"), 2);
    EXPECT_FALSE(messages.empty());
}

TEST_F(DbfRecordReader, MemosReadAsTheirText)
{
    TFieldDefs defs;
    defs.add("ID", dtInteger);
    defs.add("NOTE", dtMemo);
    defs.add("NAME", dtString, 5);
    // The third memo takes 1400 bytes in UTF-8, more than one block of 512, and the second is
    // empty, so both the long and the missing case are read.
    write("m.dbf", defs, {{"1", "first memo", "a"}, {"2", "", ""}, {"3", QString(700, QChar(u'ж')), "c"}});
    EXPECT_EQ(expectSameAsTheEngine("m.dbf"), 3);
}

TEST_F(DbfRecordReader, RecordsAnotherDatasetOnTheFileHasNotWrittenOutYetAreRead)
{
    TFieldDefs defs;
    defs.add("ID", dtInteger);
    defs.add("NAME", dtString, 10);
    write("t.dbf", defs, {});
    TTableEngine writer;
    attach(writer, "t.dbf");
    writer.open();
    // More than the file's window holds, the last ones only in the window.
    const int count = 5000;
    // The writer stays open and is never told to flush, so the reader opened below has to see
    // posts that may not have reached the disk yet.
    for (int i = 0; i < count; ++i) {
        writer.append();
        writer.setFieldText(0, QString::number(i));
        writer.setFieldText(1, QStringLiteral("n%1").arg(i));
        writer.post();
    }
    TTableEngine reader;
    attach(reader, "t.dbf");
    reader.open();
    // Values are numbered by their place in this list, not by field. Value 0 is therefore the NAME
    // text and value 1 the ID number.
    TRecordReader records(reader, {{1, TTake::Text}, {0, TTake::WholeNumber}});
    int i = 0;
    for (; records.next(); ++i) {
        ASSERT_EQ(records.value(1).number, i);
        ASSERT_EQ(records.value(0).text, QStringLiteral("n%1").arg(i));
    }
    // The loop ends quietly when the reader stops early, so the count has to be checked too.
    EXPECT_EQ(i, count);
}

TEST_F(DbfRecordReader, AReadOfAWindowOrMoreSeesWhatTheWindowHoldsUnwritten)
{
    TBlockFile file(path("b.bin"), TBlockFile::TOpen::CreateIfMissing);
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    file.write(0, bytes.constData(), bytes.size()); // the last part stays in the window
    // Ten bytes more than the file holds, so the read must stop at the end and return 100000, not
    // the size asked for.
    QByteArray back(bytes.size() + 10, '\0');
    EXPECT_EQ(file.read(0, back.data(), back.size()), bytes.size());
    EXPECT_EQ(back.left(bytes.size()), bytes);
    // Still more than a window of 65536 bytes, but starting inside the file, so an offset applied
    // wrongly to either the written or the unwritten part shows up in the compare.
    EXPECT_EQ(file.read(1000, back.data(), 70000), 70000);
    EXPECT_EQ(back.left(70000), bytes.mid(1000, 70000));
}

TEST_F(DbfRecordReader, AFieldIndexOutOfRangeIsRefused)
{
    write("t.dbf", [] {
        TFieldDefs defs;
        defs.add("A", dtString, 3);
        return defs;
    }(), {{"x"}});
    TTableEngine t;
    attach(t, "t.dbf");
    t.open();
    // The table has one field, so 1 is the first index past the end and -1 lies just below the
    // range. The constructor itself must throw, before any record is read.
    for (const int index : {1, -1})
        EXPECT_THROW(TRecordReader(t, {{index, TTake::Text}}), TDbfError) << index;
}

TEST(DbfRecordBytes, GregorianDatesAreQtsForEveryDayAndEveryOtherNumber)
{
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                const QDate qt(y, m, d);
                // Days such as 31 February are included. QDate is invalid for them, and
                // gregorianDate must give an invalid date as well, since two invalid dates compare
                // equal.
                ASSERT_EQ(gregorianDate(y, m, d), qt) << y << "-" << m << "-" << d;
                // julianDay is compared for real dates only; no result is expected of it for the
                // others.
                if (qt.isValid())
                    ASSERT_EQ(julianDay(y, m, d), qt.toJulianDay()) << y << "-" << m << "-" << d;
            }
    // Adds months 0 and 13, days 0 and 32, and year 0, which QDate does not accept. The other
    // years cover the leap rules: 100 is no leap year, 400 is.
    for (const int y : {0, 1, 4, 100, 400, 2024})
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d)
                ASSERT_EQ(gregorianDate(y, m, d), QDate(y, m, d)) << y << "-" << m << "-" << d;
}

TEST(DbfRecordBytes, TrimmingAndDigitChecksMatchTheirPlainForms)
{
    // Every string up to length 10 of blank, control, other and high bytes, at each alignment.
    const char alphabet[] = {' ', '\0', '\t', 'a', char(0xA0)};
    char s[12];
    // Length 0 leaves total at 1, so the empty string is tried once. Length 10 alone gives 5 to
    // the 10th, 9765625 strings.
    for (int length = 0; length <= 10; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= 5;
        for (int k = 0; k < total; ++k) {
            for (int i = 0, v = k; i < length; ++i, v /= 5)
                s[i] = alphabet[v % 5];
            // The plain form to compare with. The cast matters for 0xA0, which is negative where
            // char is signed and would then count as blank.
            int from = 0, to = length;
            while (from < to && quint8(s[from]) <= 0x20)
                ++from;
            // Stopping at from keeps the length at 0, not below, when all bytes are blank.
            while (to > from && quint8(s[to - 1]) <= 0x20)
                --to;
            const char* p = s;
            int n = length;
            trimBytes(p, n);
            // When nothing is left, trimBytes may leave the pointer anywhere, so its position is
            // compared only if some bytes remain; the length is checked in both cases.
            ASSERT_EQ(p - s, to > from ? from : p - s) << "length " << length << " case " << k;
            ASSERT_EQ(n, to - from) << "length " << length << " case " << k;
        }
    }
    // One byte at a time takes each of the 256 values among seven valid digits, in each of the
    // eight places. A check that lets a neighbour of the digits through, such as '/' or ':', or
    // that skips a place, fails here.
    for (int at = 0; at < 8; ++at)
        for (int b = 0; b < 256; ++b) {
            char digits[8] = {'5', '5', '5', '5', '5', '5', '5', '5'};
            digits[at] = char(b);
            ASSERT_EQ(eightDigits(digits), b >= '0' && b <= '9') << "byte " << b << " at " << at;
        }
}

} // namespace
