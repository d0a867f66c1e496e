/*
 * Exports queries from an SQLite file to a DBF table in a temporary directory and reads that table
 * back with the DBF engine. ExportSelect runs the export and returns the messages it raised, so an
 * empty list means it had nothing to report. The tests then open the file and compare records,
 * fields and values, after turning locale-dependent text into one fixed form. The OEM code page is
 * set before each test and reset after it, since it is not tied to a table.
 */
#include "QtPrint.h"

#include "db/TSession.h"
#include "dbf/TCodePage.h"
#include "dbf/UTableEngine.h"

#include <QDate>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark::test {
// Defined in ExportJobTest.cpp.
QStringList ExportSelect(TSession& session, const QString& select, const QString& fileName,
                         bool stopped);
} // namespace quillmark::test

namespace quillmark {
namespace {

// The engine gives numbers and dates back in the user's formats; these turn them into ours.
QString plainNumber(QString text)
{
    // Only the decimal point is replaced: 12345,678901 becomes 12345.678901. Group separators
    // would stay in the text and fail the comparison.
    const QString point = QLocale::system().decimalPoint();
    if (point != u".")
        text.replace(point, QStringLiteral("."));
    return text;
}

QDate readDate(const QString& text)
{
    QDate d = QDate::fromString(text, Qt::ISODate);
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // A two-digit year in the system's format is widened, so dd.MM.yy reads 29.02.2024 with its
    // full year. Without the check a format that already has yyyy would end up with eight letters.
    if (!format.contains(u"yyyy"))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return d.isValid() ? d : QDate::fromString(text, format);
}

QString isoStamp(const QString& text)
{
    // Cuts at the last space because a date format may contain spaces itself. The space stays with
    // the time: 29.02.2024 13:14:15 gives 2024-02-29 and then " 13:14:15". Milliseconds pass
    // through unchanged.
    const qsizetype space = text.lastIndexOf(u' ');
    return readDate(text.left(space)).toString(Qt::ISODate) + text.mid(space);
}

struct ExportDbfTest : ::testing::Test {
    QTemporaryDir dir;
    TSession session;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The tests write Cyrillic text, which needs a code page with those letters to come back
        // the same.
        dbf::setOemCodePage("CP866");
        session.config().LibraryName = QStringLiteral("QSQLITE");
        session.config().Params.set(QStringLiteral("Database"), dir.filePath("t.db"));
        session.open();
    }
    void TearDown() override { dbf::setOemCodePage(QByteArray()); }

    // The values are bound by position, one for each question mark. As in any helper with ASSERT,
    // a failure ends this function but not the test that called it.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(session.db());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    void open(dbf::TTableEngine& table, const QString& file)
    {
        table.setFilePath(dir.path());
        table.setTableName(file);
        table.open();
    }
};

TEST_F(ExportDbfTest, EveryValueFormReadsBackFieldByField)
{
    // B receives the number 1 and BT the text False, two forms in which SQLite may hold a boolean.
    // Both must come back as the words True and False.
    exec("create table d(I integer, BIG bigint, DEC numeric(14,6), F real, B boolean, BT boolean, "
         "DT date, TS timestamp, TSMS timestamp, NAME varchar(12), MEMO text, PIC blob)");
    // About 11,500 characters with line breaks and Cyrillic letters, far more than a DBF character
    // field can hold.
    QString memo;
    for (int i = 0; i < 400; ++i)
        memo += QString::fromUtf8("Строка %1 of the long memo\r\n").arg(i);
    // Holds each byte value once, zero included, so a terminator or a code page conversion applied
    // to binary data would show.
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob += char(i);
    exec("insert into d values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {42, qlonglong(9223372036854775807LL), 12345.678901, 1.0 / 3, 1, "False", "2024-02-29",
          "2024-02-29 13:14:15", "1999-12-31 23:59:59.123", QString::fromUtf8("Привет, мир"), memo, blob});
    // The columns not named here are NULL as well, which makes this the row for the NULL checks.
    exec("insert into d(I) values(NULL)");

    // SQLite sorts NULL below any number, so the descending order puts the full row first and the
    // empty one second.
    const QStringList boxes = test::ExportSelect(session, "select * from d order by I desc", dir.filePath("d.dbf"), false);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();

    dbf::TTableEngine t;
    open(t, "d.dbf");
    ASSERT_EQ(t.recordCount(), 2u);
    enum Kind { Text, Number, Date, Stamp };
    struct Expect {
        const char* name;
        Kind kind;
        QString text;
    } full[] = {
        {"I", Number, "42"},
        {"BIG", Number, "9223372036854775807"},
        {"DEC", Number, "12345.678901"},
        {"F", Number, "0.3333333333333333"},
        {"B", Text, "True"},
        {"BT", Text, "False"},
        {"DT", Date, "2024-02-29"},
        {"TS", Stamp, "2024-02-29 13:14:15"},
        {"TSMS", Stamp, "1999-12-31 23:59:59.123"},
        {"NAME", Text, QString::fromUtf8("Привет, мир")},
        {"MEMO", Text, memo},
    };
    // One more than the list above: PIC is compared as bytes after the loop, because its content
    // is not text.
    ASSERT_EQ(t.fieldCount(), 12);
    for (const Expect& e : full) {
        SCOPED_TRACE(e.name);
        const int i = t.findField(e.name);
        ASSERT_GE(i, 0);
        const QString text = t.fieldText(i);
        switch (e.kind) {
        case Text: EXPECT_EQ(text, e.text); break;
        case Number: EXPECT_EQ(plainNumber(text), e.text); break;
        case Date: EXPECT_EQ(readDate(text).toString(Qt::ISODate), e.text); break;
        case Stamp: EXPECT_EQ(isoStamp(text), e.text); break;
        }
    }
    EXPECT_EQ(t.fieldBytes(t.findField("PIC")), blob);

    t.next();
    ASSERT_FALSE(t.eof());
    // NULL must stay distinct from zero, False and an empty text in every kind of field, the memo
    // and the blob included.
    for (int i = 0; i < t.fieldCount(); ++i)
        EXPECT_TRUE(t.fieldIsNull(i)) << t.fieldName(i).toStdString();
    t.close();
}

TEST_F(ExportDbfTest, StoppedExportLeavesAnEmptyTableWithTheFields)
{
    exec("create table d(ID integer, NAME varchar(5))");
    exec("insert into d values(1, 'a')");
    // With the last argument true the export counts as stopped. The file is still created with its
    // field definitions, but the row in the table is not written, and no message is raised.
    ASSERT_TRUE(test::ExportSelect(session, "select * from d", dir.filePath("d.dbf"), true).isEmpty());
    dbf::TTableEngine t;
    open(t, "d.dbf");
    EXPECT_EQ(t.recordCount(), 0u);
    ASSERT_EQ(t.fieldCount(), 2);
    EXPECT_EQ(t.fieldName(1), "NAME");
    EXPECT_EQ(t.fieldSize(1), 5);
}

TEST_F(ExportDbfTest, SecondExportToTheSameFileReplacesItsRows)
{
    exec("create table d(ID integer)");
    exec("insert into d values(1), (2)");
    ASSERT_TRUE(test::ExportSelect(session, "select * from d", dir.filePath("d.dbf"), false).isEmpty());
    // If the second export appended to the file, there would be three records; the single one with
    // 2 shows that it started afresh.
    ASSERT_TRUE(test::ExportSelect(session, "select * from d where ID = 2", dir.filePath("d.dbf"), false).isEmpty());
    dbf::TTableEngine t;
    open(t, "d.dbf");
    ASSERT_EQ(t.recordCount(), 1u);
    EXPECT_EQ(t.fieldText(0), "2");
}

TEST_F(ExportDbfTest, ColumnWithoutADbfTypeKeepsItsTextInACharacterField)
{
    exec("create table d(ID integer, AT time)");
    exec("insert into d values(1, '10:00:00'), (2, '11:00:00.250')");
    // AT is a time, and N is an expression, for which SQLite reports no declared type. Both must
    // arrive complete, down to the fraction .250.
    const QStringList boxes = test::ExportSelect(
        session, "select ID, AT, count(*) over () as N from d order by ID", dir.filePath("d.dbf"), false);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    dbf::TTableEngine t;
    open(t, "d.dbf");
    ASSERT_EQ(t.recordCount(), 2u);
    ASSERT_EQ(t.fieldCount(), 3);
    t.first();
    EXPECT_EQ(t.fieldText(1), "10:00:00");
    EXPECT_EQ(t.fieldText(2), "2");
    t.next();
    EXPECT_EQ(t.fieldText(1), "11:00:00.250");
}

TEST_F(ExportDbfTest, NumberThatWouldBeRoundedStopsWithTheFieldAndRow)
{
    exec("create table n(ID integer, V numeric)");
    // 1.5 fits the four decimals of field V, but 1.23456789 has eight and would have to be
    // rounded. The export stops there: row 1 is in the file, and row 3 is never written although
    // it would fit.
    exec("insert into n values(1, '1.5'), (2, '1.23456789'), (3, '2')");
    const QStringList boxes = test::ExportSelect(session, "select * from n order by ID", dir.filePath("n.dbf"), false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Exporting error:\n\rField V, row 2: '1.23456789' has more than the field's 4 decimals");
    dbf::TTableEngine t;
    open(t, "n.dbf");
    EXPECT_EQ(t.recordCount(), 1u) << "the rows before it stay";
}

} // namespace
} // namespace quillmark
