/*
 * Tests CSV handling from the inside out: writing a line, parsing records, decoding bytes, loading
 * a file into a table's cached rows, and finally a full export and reload. One distinction runs
 * through all the stages: a null is written as nothing and an empty text as a quoted pair, so the
 * parser reports for each field whether it was quoted and the loader can tell the two apart.
 * CsvLoadTest supplies an empty SQLite table, and loaded rows stay cached changes until
 * ApplyUpdates stores them. Tests that set the OEM code page set it again at their end, because it
 * outlives the test.
 */
#include "QtPrint.h"
#include "TSqliteFile.h"

#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/TCsvParser.h"
#include "data/ULoadData.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"
#include "export/UCsvFormat.h"
#include "export/UExportFormat.h"
#include "export/UExportJob.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// The macro is a string literal that the compiler joins with the slash, so it has to be a quoted
// path.
QString fixture(const char* name)
{
    return QStringLiteral(QM_TEST_FIXTURES "/") + QLatin1String(name);
}

TEST(CsvFormat, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const TFieldDef text{"T", ftString, 40};
    // The blob case gives its length of 3 because the first byte is zero, and splits its literal
    // before the A, since \xffA would be read as one hex escape. Bytes 00, ff and 41 become
    // 00ff41.
    const TFieldDef blob{"B", ftBlob, 0};
    const TFieldDef number{"N", ftFMTBcd, 10, false, 40};
    const struct {
        const char* name;
        TFieldDef field;
        QVariant value;
        QString expected;
    } cases[] = {
        {"Null", text, QVariant(QMetaType(QMetaType::QString)), ""},
        {"EmptyText", text, QString(""), "\"\""},
        {"Plain", text, QString("abc"), "abc"},
        {"BlanksKept", text, QString("  a  "), "  a  "},
        {"Comma", text, QString("a,b"), "\"a,b\""},
        {"Quote", text, QString("say \"hi\""), "\"say \"\"hi\"\"\""},
        {"CrLf", text, QString("a\r\nb"), "\"a\r\nb\""},
        {"LoneLf", text, QString("a\nb"), "\"a\nb\""},
        {"LoneCr", text, QString("a\rb"), "\"a\rb\""},
        {"Cyrillic", text, QString::fromUtf8("Иван"), QString::fromUtf8("Иван")},
        {"DecimalAsSent", number, QString("12345678901234567890.123456789"),
         "12345678901234567890.123456789"},
        {"BlobAsHex", blob, QByteArray("\x00\xff" "A", 3), "00ff41"},
        {"EmptyBlob", blob, QByteArray(""), "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvLine({c.value}, {c.field}), c.expected);
    }
    // Nulls at both ends still get their separators, so three fields always show two commas.
    EXPECT_EQ(CsvLine({QVariant(), QString("x"), QVariant()}, {text, text, text}), ",x,");
    EXPECT_EQ(CsvHeader({TFieldDef{"ID"}, TFieldDef{"a,b"}}), "ID,\"a,b\"");
}

TEST(CsvFormat, CsvExtensionInAnyCasePicksTheFormatAndAsksForTheCodePage)
{
    for (const char* name : {"/x/a.csv", "/x/a.CSV", "/x/a.Csv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportFormatOf(name), TExportFormat::Csv);
        EXPECT_TRUE(AsksExportFormat(name));
        EXPECT_TRUE(IsCsvFile(name));
    }
    // Only the file's own extension counts, not one in a folder name.
    EXPECT_FALSE(IsCsvFile("/x.csv/a"));
    EXPECT_EQ(ExportFormatOf("/x/a.csvx"), TExportFormat::Text);
}

TEST(CsvParser, ReadsRecordsAsRfc4180WritesThem)
{
    const struct {
        const char* name;
        QString text;
        QList<QStringList> records;
        // Runs parallel to the fields. In the EmptyFields case all three texts are empty and only
        // this flag shows that the middle one was written as a quoted pair.
        QList<QList<bool>> quoted;
    } cases[] = {
        {"CrLf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {{false, false}, {false, false}}},
        {"NoFinalBreak", "a,b", {{"a", "b"}}, {{false, false}}},
        {"LfAndCr", "a\nb\rc", {{"a"}, {"b"}, {"c"}}, {{false}, {false}, {false}}},
        {"EmptyFields", ",\"\",", {{"", "", ""}}, {{false, true, false}}},
        {"QuotedBreaksAndQuotes", "\"x\r\ny\",\"a\"\"b\",\"c,d\"\r\n",
         {{"x\r\ny", "a\"b", "c,d"}}, {{true, true, true}}},
        {"QuoteInsideUnquoted", "a\"b,c", {{"a\"b", "c"}}, {{false, false}}},
        {"BlankLine", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}, {{false}, {false}, {false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCsvParser parser(c.text);
        TCsvRecord r;
        QList<QStringList> records;
        QList<QList<bool>> quoted;
        // next returns false at the end of the text. A final line break adds no record, but a
        // blank line in the middle gives a record with one empty field.
        while (parser.next(r)) {
            records << r.fields;
            quoted << r.quoted;
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(quoted, c.quoted);
    }
}

TEST(CsvParser, CountsLinesInsideQuotedFieldsAndRefusesAnOpenQuote)
{
    const QString text = "h\r\n\"a\nb\"\r\nc\r\n";
    TCsvParser parser(text);
    TCsvRecord r;
    QList<int> lines;
    while (parser.next(r))
        lines << r.line;
    EXPECT_EQ(lines, QList<int>({1, 2, 4}));

    const QString open = "h\r\n\"never closed\r\n";
    TCsvParser bad(open);
    // The header still parses: the error comes only from the call that reaches the open quote.
    ASSERT_TRUE(bad.next(r));
    try {
        bad.next(r);
        // Without this the test would pass when nothing is thrown.
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.message(), "The quote opened in line 2 is never closed");
    }
}

TEST(CsvText, ByteOrderMarkMeansUtf8AndBadUtf8NamesItsLine)
{
    dbf::setOemCodePage("CP866");
    // D0 98 is the UTF-8 form of the letter and 88 its CP866 form. The second check asks for the
    // DOS page although the mark is present, and the mark wins.
    EXPECT_EQ(CsvText(QByteArray("\xEF\xBB\xBF\xD0\x98"), false), QString::fromUtf8("И"));
    EXPECT_EQ(CsvText(QByteArray("\xEF\xBB\xBF\xD0\x98"), true), QString::fromUtf8("И"));
    EXPECT_EQ(CsvText(QByteArray("\x88"), true), QString::fromUtf8("И"));
    try {
        CsvText(QByteArray("a\nb\n\xE9t\xE9\n"), false);
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_TRUE(e.message().contains("line 3")) << e.message().toStdString();
    }
    dbf::setOemCodePage(QByteArray());
}

// The rows of an empty table ORDERS on an SQLite file.
struct CsvLoadTest : ::testing::Test {
    // Declared first and so destroyed last: the rows and the session let go of the database file
    // before its folder is removed.
    QTemporaryDir dir;
    TSession session;
    TClientDataSet rows{session};

    void SetUp() override
    {
        OpenSqliteFile(session, dir.filePath("t.db"));
        ASSERT_TRUE(QSqlQuery(session.db()).exec(
            "create table orders (id integer, name varchar(40), note text, price numeric(14,2), "
            "made date)"));
        rows.setStatement({"select * from", "orders", "", ""});
        rows.open();
    }
    // Each call overwrites the same in.csv, so a path kept from an earlier call then leads to the
    // newer content. The file is closed on return, before the loader opens it.
    QString file(const QByteArray& bytes)
    {
        const QString path = dir.filePath("in.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList table() const
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cols;
            // Nulls are spelled out as NULL, so they cannot be mistaken for an empty text.
            for (int c = 0; c < rows.columnCount(); ++c)
                cols << (rows.value(r, c).isValid() ? rows.fieldText(r, c) : QStringLiteral("NULL"));
            out << cols.join(u'|');
        }
        return out;
    }
    // Returns an empty string when the load succeeds. Rows added before an error stay in the data
    // set for the test to look at.
    QString loadError(const QString& path, bool dos = false)
    {
        try {
            LoadDataFromFile(rows, path, dos);
        } catch (const TError& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(CsvLoadTest, FileWrittenByPythonsCsvModuleLoads)
{
    EXPECT_EQ(loadError(fixture("python_csv_module.csv")), "");
    EXPECT_EQ(table(), QStringList({
                           "1|Smith, John|said \"hi\"|1234567890.12|2024-03-05",
                           QString::fromUtf8("2|Иван Петров|two\nlines|-0.50|2024-12-31"),
                           QString::fromUtf8("3|Ωmega|NULL|NULL|NULL"),
                       }));
    // The rows are pending insertions at this point; nothing has been written to the table yet.
    EXPECT_EQ(rows.ChangeCount(), 3);
}

TEST_F(CsvLoadTest, FileSavedByASpreadsheetLoads)
{
    EXPECT_EQ(loadError(fixture("spreadsheet_saved.csv")), "");
    // The second row's note is an empty text and the third row's is null, which is why one shows
    // nothing between the bars and the other NULL.
    EXPECT_EQ(table(), QStringList({
                           "1|Widget, large|Line one\nLine two|19.99|2024-01-15",
                           QString::fromUtf8("2|Гайка \"M8\"||0.05|NULL"),
                           "3|Bolt|NULL|100|2023-07-01",
                       }));
    EXPECT_TRUE(rows.value(1, 2).isValid());   // "" is an empty text, not NULL
}

TEST_F(CsvLoadTest, HeaderNamesWithoutAFieldLoadNothing)
{
    const QString path = file("id,name,colour,note,price,made,size\r\n1,a,red,,,,\r\n");
    // Both unknown columns are named in one message, and the good record below the header is not
    // loaded.
    EXPECT_EQ(loadError(path), "Can`t find field for column colour, size");
    EXPECT_EQ(rows.rowCount(), 0);
    // The reverse case: every field of the table must have a column. Note, price and made are all
    // absent, and the first in table order is reported.
    EXPECT_EQ(loadError(file("id,name\r\n1,a\r\n")), "Can`t read field note");
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST_F(CsvLoadTest, ABadRowNamesRowLineAndFieldAndKeepsTheRowsBefore)
{
    const QString path = file("id,name,note,price,made\r\n1,a,\"x\r\ny\",1,\r\n2,b,,abc,\r\n3,c,,,\r\n");
    const QString error = loadError(path);
    EXPECT_TRUE(error.startsWith("Row 2 (line 4), field price: ")) << error.toStdString();
    EXPECT_EQ(table(), QStringList({"1|a|x\r\ny|1|NULL"}));
    EXPECT_EQ(rows.ChangeCount(), 1);
    // The half-filled row 2 must be dropped, not left waiting to be posted with the next change.
    EXPECT_FALSE(rows.hasPendingRow());

    // The count starts again with each file: this is Row 1 although the data set still holds a row
    // from the load before.
    EXPECT_EQ(loadError(file("id,name,note,price,made\r\n4,d\r\n")),
              "Row 1 (line 2) has 2 fields, the header 5");
}

TEST_F(CsvLoadTest, DosCodePageAndBlankLines)
{
    dbf::setOemCodePage("CP866");
    // The bytes 88 a2 a0 ad spell the name in CP866. The upper-case header must match lower-case
    // fields, and the blank last line must not become a row.
    const QString path = file("ID,NAME,NOTE,PRICE,MADE\r\n1,\x88\xa2\xa0\xad,,,\r\n\r\n");
    EXPECT_EQ(loadError(path, true), "");
    dbf::setOemCodePage(QByteArray());
    EXPECT_EQ(table(), QStringList({QString::fromUtf8("1|Иван|NULL|NULL|NULL")}));
}

TEST_F(CsvLoadTest, InvalidUtf8LoadsNothing)
{
    const QString error = loadError(file("id,name,note,price,made\r\n1,ok,,,\r\n2,caf\xE9,,,\r\n"));
    EXPECT_TRUE(error.contains("line 3")) << error.toStdString();
    EXPECT_EQ(rows.rowCount(), 0);
}

// Every kind of value goes out to CSV and comes back the same, in both code pages.
TEST(CsvRoundTrip, EveryValueKindComesBackOnSqlite)
{
    dbf::setOemCodePage("CP866");
    QTemporaryDir dir;
    TSession session;
    OpenSqliteFile(session, dir.filePath("t.db"));
    QSqlQuery q(session.db());
    // Both tables get the same columns, so their dumps can be compared line by line.
    for (const char* t : {"src", "dst"})
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id integer, s text, v varchar(30), "
                                          "d numeric(38,18), b blob, f real, day date)")
                               .arg(QLatin1String(t))));
    ASSERT_TRUE(q.exec(QString::fromUtf8(
        "insert into src values "
        "(1, null, '', null, null, null, null), "
        "(2, '', 'a,b', '12345678901234567890.123456789012345678', x'00ff0a0d22', 0.1, '2024-02-29'), "
        "(3, 'say \"hi\"', '  blanks  ', '-0.5', x'', -1.5e300, null), "
        "(4, 'two' || char(13, 10) || 'lines' || char(10) || 'lf', 'Иван Ёж', '0', null, 3, null)")));
    const QString select = "select id, s, v, d, b, f, day from src order by id";
    // SQLite's quote() writes NULL, '' and X'' differently, so a null that came back as an empty
    // text or blob would show in the dump.
    const QString cmp = "select id, quote(s), quote(v), quote(d), quote(b), quote(f), quote(day) "
                        "from %1 order by id";
    const auto dump = [&](const char* table) {
        QStringList out;
        QSqlQuery r(session.db());
        EXPECT_TRUE(r.exec(cmp.arg(QLatin1String(table))));
        while (r.next()) {
            QStringList cols;
            for (int c = 0; c < 7; ++c)
                cols << r.value(c).toString();
            out << cols.join(u'|');
        }
        return out;
    };
    // Each pass starts from an empty dst, so rows of the first cannot hide a loss in the second.
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "WIN");
        ASSERT_TRUE(q.exec("delete from dst"));
        // The upper-case extension makes the DOS pass also depend on the format being picked
        // without regard to case.
        const QString path = dir.filePath(dos ? "dos.CSV" : "win.csv");
        TQuery query(session);
        query.setSQL({select});
        QStringList boxes;
        // Never set, so the export runs to its end.
        const std::atomic_bool stop{false};
        RunExport(query, TExportRequest{path, "t", dos}, stop,
                  TExportHooks{[](const QString&) { return true; },
                               [&](const QString& text) { boxes.append(text); }});
        query.close();
        ASSERT_EQ(boxes, QStringList());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The byte order mark goes only into the UTF-8 file, and it is what tells the loader about
        // the encoding.
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), !dos);
        EXPECT_TRUE(bytes.contains(dos ? QByteArray("id,s,v,d,b,f,day\r\n")
                                       : QByteArray("\xEF\xBB\xBFid,s,v,d,b,f,day\r\n")));

        TClientDataSet rows(session);
        rows.setStatement({"select * from", "dst", "", ""});
        rows.open();
        LoadDataFromFile(rows, path, dos);
        EXPECT_EQ(rows.ChangeCount(), 4);
        // ApplyUpdates returns its error messages, so an empty list means that the four insertions
        // were stored.
        EXPECT_EQ(rows.ApplyUpdates(), QStringList());
        rows.close();
        QStringList expected = dump("src");
        // Row 4 holds the one Cyrillic text. In the DOS pass it is compared in the form toOemText
        // gives it; the other rows must match the source as they are.
        if (dos)
            expected[3].replace(QString::fromUtf8("Иван Ёж"), dbf::toOemText(QString::fromUtf8("Иван Ёж")));
        EXPECT_EQ(dump("dst"), expected);
    }
    dbf::setOemCodePage(QByteArray());
}

} // namespace
} // namespace quillmark
