/*
 * The tests load text and DBF files into a client data set over an SQLite table and check the
 * message, the rows gained and what is left pending. A load only adds inserted rows to the data
 * set; they reach the table when ApplyUpdates runs. So the fixture looks at both sides: posted()
 * lists the inserted rows in memory, and tableRows() asks the database itself. load() turns a
 * TError into its text, with an empty string for success. Each test opens the rows itself, because
 * one of them needs them closed.
 */
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QtPrint.h"
#include "TSqliteFile.h"

using namespace quillmark;


namespace loadtest {
// Must match the definition in LoadDataDbfTest.cpp member for member, since the linker does not
// compare the two.
struct TLoadColumn {
    QString name;
    int dataType;
    int size;
};
void WriteDbfTable(const QString& path, const QList<TLoadColumn>& columns,
                   const QList<QStringList>& records);
} // namespace loadtest

namespace {

// The rows of an empty table TREE (ID, PARENT_ID, NAME varchar(10)) on an SQLite file.
struct LoadDataTest : ::testing::Test {
    // Members are destroyed in reverse order: rows before the session it refers to, and the
    // session before the folder that holds its database file.
    QTemporaryDir dir;
    TSession session;
    TClientDataSet rows{session};

    void SetUp() override
    {
        OpenSqliteFile(session, dir.filePath(QStringLiteral("t.db")));
        // The table has no key, so the same ID can be stored twice.
        QSqlQuery(session.db()).exec("create table tree (ID integer, PARENT_ID integer, NAME varchar(10))");
        rows.setStatement({QStringLiteral("select * from"), QStringLiteral("tree"), QString(), QString()});
    }

    // Writes the bytes as they are and returns the path. An existing file of that name is
    // replaced, which lets a loop reuse one name.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Joins the row's fields with bars, as in 1|0|root, and writes NULL for an invalid value so
    // that it differs from an empty text.
    QString rowText(int r) const
    {
        QStringList cols;
        for (int c = 0; c < rows.columnCount(); ++c)
            cols << (rows.value(r, c).isValid() ? rows.fieldText(r, c) : QStringLiteral("NULL"));
        return cols.join(u'|');
    }
    // Takes only rows with the status Inserted; rowCount() is compared separately to show that
    // nothing else was left behind.
    QStringList posted() const
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.rowStatus(r) == TClientDataSet::TRowStatus::Inserted)
                out << rowText(r);
        return out;
    }
    // Only TError is caught, so any other exception still fails the test.
    QString load(const QString& path, bool dos = false)
    {
        try {
            LoadDataFromFile(rows, path, dos);
        } catch (const TError& e) {
            return e.message();
        }
        return {};
    }
    // Uses its own query on the session, so rows not yet applied do not appear.
    QStringList tableRows()
    {
        QStringList out;
        QSqlQuery q(session.db());
        q.exec("select ID, PARENT_ID, NAME from tree order by ID");
        while (q.next())
            out << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
        return out;
    }
};

// Each value padded to its column's width.
QByteArray line(const QList<QPair<const char*, int>>& values)
{
    QByteArray out;
    // leftJustified pads but does not cut, so a text longer than its width would shift the columns
    // after it.
    for (const auto& [text, width] : values)
        out += QByteArray(text).leftJustified(width, ' ');
    return out + "\r\n";
}

// A column is as wide as its mark, brackets included: 6 for ID, 11 for PARENT_ID and 12 for NAME.
// The widths passed to line() must agree, so a whole row is 29 characters before its line end.
const QByteArray header = "<ID  ><PARENT_ID><NAME      >END_HEAD\r\n";
const QByteArray root = line({{"1", 6}, {"0", 11}, {"root", 12}});
const QByteArray leaf = line({{"2", 6}, {"1", 11}, {"leaf", 12}});

struct TextCase {
    const char* what;
    QByteArray content;
    const char* error;   // empty when the load succeeds
    QStringList posted;
};

// A failure leaves the rows read completely before it, and no half-built row.
TEST_F(LoadDataTest, TextFileCases)
{
    // Columns are found by their header names, and blanks and control characters around a value
    // are dropped. A row is complete by its width, not by its line end. The cut line has 6 + 11 +
    // 4 = 21 of 29 characters, so NAME fails, while a last row with all 29 loads without a line
    // end. By the same rule a lone line feed inside the width belongs to the value, as in
    // two\nlines, and one after a whole row ends it. An empty line fails at ID, the first column.
    const TextCase cases[] = {
        {"columns in another order, one matching no field",
         "<PARENT_ID><OTHER><ID  ><NAME      >\n"
             + line({{"0", 11}, {"x", 7}, {"1", 6}, {"\troot\x01", 12}})
             + line({{"1", 11}, {"y", 7}, {"2", 6}, {" leaf", 12}}),
         "", {"1|0|root", "2|1|leaf"}},
        {"header lacking a field", "<ID  ><NAME      >\n" + line({{"1", 6}, {"root", 12}}),
         "Can`t read field PARENT_ID", {}},
        {"line cut short before the end of the last column", header + root + "2     1          leaf\r\n",
         "Can`t read field NAME", {"1|0|root"}},
        {"empty line between rows", header + root + "\r\n" + leaf, "Can`t read field ID", {"1|0|root"}},
        {"header only", header, "", {}},
        {"empty file", "", "", {}},
        {"value the field cannot take", header + line({{"x", 6}, {"0", 11}, {"root", 12}}),
         "'x' is not a valid integer value", {}},
        {"last line without a line end", header + root + leaf.chopped(2), "", {"1|0|root", "2|1|leaf"}},
        {"lone line feed and carriage return inside values, as the export writes them",
         header + line({{"1", 6}, {"0", 11}, {"two\nlines", 12}}) + line({{"2", 6}, {"1", 11}, {"a\rb", 12}})
             + line({{"3", 6}, {"2", 11}, {"end\n", 12}}),
         "", {"1|0|two\nlines", "2|1|a\rb", "3|2|end"}},
        {"line feeds alone between whole rows", header + root.chopped(2) + "\n" + leaf.chopped(2) + "\n", "",
         {"1|0|root", "2|1|leaf"}},
        {"an empty line in a file of line feeds", header + root.chopped(2) + "\n\n" + leaf.chopped(2),
         "Can`t read field ID", {"1|0|root"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is applied, so each case starts again from an empty table.
        rows.open();
        EXPECT_EQ(load(file("rows.txt", c.content)), QString::fromUtf8(c.error));
        EXPECT_EQ(posted(), c.posted);
        // The change count and the row count must both equal the rows posted: a half-built row
        // would show up in one of them.
        EXPECT_EQ(rows.ChangeCount(), c.posted.size());
        EXPECT_FALSE(rows.hasPendingRow());
        EXPECT_EQ(rows.rowCount(), c.posted.size());
        // Notifications must be on again after a load, whether it failed or not, or views would
        // stop following the rows.
        EXPECT_TRUE(rows.notifications());
        rows.close();
    }
}

TEST_F(LoadDataTest, FailedLoadsLeaveNoEmptyRowsForApply)
{
    rows.open();
    const QString bad = file("bad.txt", header + root + "\r\n");
    EXPECT_EQ(load(bad), "Can`t read field ID");
    // The second failed load adds to the first without a reopen, so the good row is there twice
    // and ApplyUpdates must find exactly those two changes.
    EXPECT_EQ(load(bad), "Can`t read field ID");
    EXPECT_EQ(rows.ChangeCount(), 2);
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(tableRows(), QStringList({"1|0|root", "1|0|root"}));
}

TEST_F(LoadDataTest, TextThatIsNotUtf8IsRefusedWholeNamingTheLine)
{
    rows.open();
    // In UTF-8 the byte E9 opens a sequence of three, but a padding blank follows it here, so the
    // line is not valid text.
    const QByteArray latin1 = line({{"3", 6}, {"2", 11}, {"caf\xE9", 12}});
    const QString path = file("latin1.txt", header + root + latin1 + leaf);
    EXPECT_EQ(load(path), "Line 3 of " + path
                              + " is not UTF-8 text; nothing was loaded (a file in the DOS code "
                                "page loads with DOS)");
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(rows.notifications());
}

TEST_F(LoadDataTest, LoadedRowsReachTheTableOnlyWhenApplied)
{
    rows.open();
    int resets = 0;
    // Connected after open(), so only resets caused by the load are counted: one for the whole
    // file, not one per row.
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    EXPECT_EQ(load(file("rows.txt", header + root + leaf)), "");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(tableRows(), QStringList());
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(tableRows(), QStringList({"1|0|root", "2|1|leaf"}));
}

TEST_F(LoadDataTest, DosFlagReadsEachLineInTheOemCodePage)
{
    dbf::setOemCodePage("CP866");
    rows.open();
    // Kept in a variable because constData() below points into it. The name takes four bytes in
    // this code page, one per letter, so padding by bytes gives the right column width.
    const QByteArray name = dbf::toOem(QStringLiteral("Ёлка"));
    const QString path = file("dos.txt", header + line({{"1", 6}, {"0", 11}, {name.constData(), 12}}));
    const QString error = load(path, true);
    // The code page is global state, so it is put back before the checks and later tests do not
    // inherit it.
    dbf::setOemCodePage({});
    EXPECT_EQ(error, "");
    EXPECT_EQ(posted(), QStringList({QStringLiteral("1|0|Ёлка")}));
}

TEST_F(LoadDataTest, RowsNotOpenNothingHappens)
{
    // The file does not exist, yet no error comes back: with closed rows the load ends before it
    // would report the file.
    EXPECT_EQ(load(dir.filePath("missing.txt")), "");
    EXPECT_FALSE(rows.isOpen());
}

TEST_F(LoadDataTest, ReadOnlyRowsFailAtTheFirstRowAndGetNothing)
{
    rows.open();
    rows.setReadOnly(true);
    // The message comes from the data set refusing the new row, and the load passes it on.
    EXPECT_EQ(load(file("rows.txt", header + root)), "Cannot modify a read-only dataset");
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(rows.notifications());
}

TEST_F(LoadDataTest, FileThatCannotBeOpenedIsNamed)
{
    rows.open();
    const QString path = dir.filePath("missing.txt");
    EXPECT_EQ(load(path), "Can`t open file " + path);
}

TEST_F(LoadDataTest, DbfTableRowsAreLoadedByFieldName)
{
    const QString path = dir.filePath("tree.dbf");
    // The columns are in another order than the table's and OTHER has no match, so a load by
    // position would put root into ID.
    loadtest::WriteDbfTable(path,
                            {{"NAME", ftString, 10}, {"OTHER", ftString, 5}, {"ID", ftInteger, 0},
                             {"PARENT_ID", ftInteger, 0}},
                            {{"root", "x", "1", "0"}, {"leaf", "y", "2", "1"}});
    rows.open();
    EXPECT_EQ(load(path, true), "");
    EXPECT_EQ(posted(), QStringList({"1|0|root", "2|1|leaf"}));
    EXPECT_FALSE(rows.hasPendingRow());
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(tableRows(), QStringList({"1|0|root", "2|1|leaf"}));
}

TEST_F(LoadDataTest, DbfTableLackingAFieldFailsOnItsFirstRecord)
{
    const QString path = dir.filePath("part.dbf");
    loadtest::WriteDbfTable(path, {{"ID", ftInteger, 0}, {"NAME", ftString, 10}}, {{"1", "root"}});
    rows.open();
    EXPECT_EQ(load(path), "Can`t read field PARENT_ID");
    // The record has a good ID and NAME, but the missing PARENT_ID must keep the whole row out.
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_EQ(rows.rowCount(), 0) << "the unfinished row is removed";
}

// A header that claims more records than the file holds, and a file cut inside a record.
TEST_F(LoadDataTest, DamagedDbfTableSaysSoAndLoadsTheWholeRecords)
{
    const QString path = dir.filePath("cut.dbf");
    loadtest::WriteDbfTable(path, {{"ID", ftInteger, 0}, {"PARENT_ID", ftInteger, 0}, {"NAME", ftString, 10}},
                            {{"1", "0", "root"}, {"2", "1", "leaf"}});
    QByteArray bytes;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    // Bytes 10 and 11 of a DBF header hold the record size, low byte first. The shift binds
    // tighter than the bitwise or, so no brackets are needed.
    const int recordSize = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    // Damage is reported through messages while the whole records still load. The second case
    // takes off the end marker and half a record: with a record of 31 bytes, 1 + 15 bytes go and
    // 16 of 31 stay, so one record is expected.
    struct {
        const char* what;
        quint32 claimed;
        int cut;   // bytes taken off the end (the end marker is one)
        QStringList messages;
    } cases[] = {
        {"ten records claimed, two held", 10, 0,
         {"Invalid Record Count,\rRecordCount in Hdr : 10\rexpected : 2"}},
        {"the second record cut short", 2, 1 + recordSize / 2,
         {"Invalid Record Count,\rRecordCount in Hdr : 2\rexpected : 1",
          QStringLiteral("Invalid File Size,\rFile ends inside record : 2\rbytes present : %1 of %2")
              .arg(recordSize - recordSize / 2)
              .arg(recordSize)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = bytes.chopped(c.cut);
        // Changes only the lowest byte of the record count at offset 4, which is enough because
        // the real count and the claimed ones are below 256.
        damaged[4] = char(c.claimed);
        file("cut.dbf", damaged);
        rows.open();
        QStringList messages;
        // The load must return normally, so the lambda gives an empty string, and the damage shows
        // only in messages.
        EXPECT_EQ(QString(), [&] {
            try {
                LoadDataFromFile(rows, path, false, [&](const QString& m) { messages << m; });
            } catch (const TError& e) {
                return e.message();
            }
            return QString();
        }());
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(posted().size(), c.cut ? 1 : 2);
        rows.close();
    }
}

TEST_F(LoadDataTest, MissingDbfTableIsReportedNotCreated)
{
    rows.open();
    const QString path = dir.filePath("none.dbf");
    EXPECT_EQ(load(path), "Can`t open file " + path);
    // Looking for the table must not leave an empty one behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LoadDataTest, OnlyTheLowerCaseDbfExtensionIsReadAsDbf)
{
    rows.open();
    // The content is text under a .DBF name, so the load succeeds only if the file is read as
    // text.
    EXPECT_EQ(load(file("rows.DBF", header + root)), "");
    EXPECT_EQ(posted(), QStringList({"1|0|root"}));
}

} // namespace
