/*
 * Drives a TClientDataSet against a real SQLite file: a test creates a table through the main
 * session, opens it in the data set, edits rows in memory and calls ApplyUpdates, which writes the
 * changes and returns one message for each change it refused. Results are read back through the
 * second session, so they show what was committed and not what the first connection holds. A
 * refused change stays pending in the data set until it is cancelled. The tests without the
 * fixture check name quoting per driver and the conversion of typed text to field values and back.
 */
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "db/TDialect.h"
#include "db/TSession.h"
#include "db/UFieldType.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "QtPrint.h"
#include "TSqliteFile.h"

using namespace quillmark;


namespace {

// An SQLite file with the main session on it, and a second session as "another user".
struct DataSetTest : ::testing::Test {
    // The order of these members matters: they are destroyed in reverse, so the data set goes
    // before its session, and both sessions go before the directory with the database file is
    // removed.
    QTemporaryDir dir;
    TSession session;
    TSession other;
    TClientDataSet rows{session};

    void SetUp() override
    {
        OpenSqliteFile(session, dir.filePath(QStringLiteral("t.db")));
        OpenSqliteFile(other, dir.filePath(QStringLiteral("t.db")));
    }

    // Takes the session so that a test can also act as the other user. ASSERT_TRUE leaves only
    // this helper: after a failed statement the test is marked as failed but runs on.
    static void run(TSession& s, const QString& sql)
    {
        QSqlQuery q(s.db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    void run(const QString& sql) { run(session, sql); }

    // Every row of a query, columns joined by "|", NULL as "NULL".
    QStringList table(const QString& sql)
    {
        QStringList out;
        // The other session is used on purpose: a separate SQLite connection does not see changes
        // still inside an open transaction, so a forgotten commit fails the comparison.
        QSqlQuery q(other.db());
        // EXPECT and not ASSERT, since the fatal form returns without a value and so does not
        // compile in a function that returns a list.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            out << cols.join(u'|');
        }
        return out;
    }
    // The rows as the data set holds them, unapplied edits included. Nothing is fetched here, so
    // for a larger table this lists only the rows that have arrived so far. An invalid value is
    // written as NULL to tell it from empty text.
    QStringList shown()
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cols;
            for (int c = 0; c < rows.columnCount(); ++c)
                cols << (rows.value(r, c).isValid() ? rows.fieldText(r, c) : QStringLiteral("NULL"));
            out << cols.join(u'|');
        }
        return out;
    }
    // The name goes into the statement as it stands, so a name with special characters must be
    // passed already quoted.
    void openTable(const QString& name)
    {
        rows.setStatement({QStringLiteral("select * from"), name, QString(), QString()});
        rows.open();
    }
    void fillNumbers(int count)
    {
        run("create table n (id integer, v varchar(10))");
        // The condition tests the previous number: with a count of 70 the last step starts from 69
        // and yields 70. The table has no key, so a test can make two of its rows identical.
        run("with recursive c(i) as (select 1 union all select i + 1 from c where i < "
            + QString::number(count) + ") insert into n select i, 'v' || i from c");
    }
    void makeShop()
    {
        // Row indexes 0 to 2 hold ids 1 to 3. The middle row has NULL in a text and in a date
        // column, for the tests that need NULL originals.
        run("create table shop (id integer primary key, name varchar(20), price numeric(12,2), born date)");
        run("insert into shop values (1, 'apple', 1.5, '2020-01-01')");
        run("insert into shop values (2, NULL, 2.25, NULL)");
        run("insert into shop values (3, 'cherry', 3, '2022-03-03')");
    }
};

TEST_F(DataSetTest, RowsArriveThirtyPerFetch)
{
    fillNumbers(70);
    openTable("n");
    // Opening already brings the first 30 rows. The two fetches below bring 30 and then the
    // remaining 10, after which nothing more is offered.
    EXPECT_EQ(rows.rowCount(), 30);
    ASSERT_TRUE(rows.canFetchMore({}));
    rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), 60);
    rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), 70);
    EXPECT_FALSE(rows.canFetchMore({}));
    EXPECT_EQ(rows.fieldText(0, 0), "1");
    EXPECT_EQ(rows.fieldText(69, 1), "v70");
}

TEST_F(DataSetTest, RowsAddedBeforeLaterFetchesStayAtTheEnd)
{
    fillNumbers(40);
    openTable("n");
    // 30 of the 40 rows are there, so the new row gets index 30. The later fetch puts its 10 rows
    // in front of it and moves it to index 40, which means an index kept from before a fetch may
    // point at a different row afterwards.
    const int row = rows.appendRow();
    rows.setFieldText(row, 0, "1000");
    rows.post();
    rows.fetchMore({});
    ASSERT_EQ(rows.rowCount(), 41);
    EXPECT_EQ(rows.fieldText(39, 0), "40");
    EXPECT_EQ(rows.fieldText(40, 0), "1000");
    EXPECT_EQ(rows.rowStatus(40), TClientDataSet::TRowStatus::Inserted);
}

TEST_F(DataSetTest, EditInsertAndDeleteAreWrittenToTheTable)
{
    makeShop();
    openTable("shop");
    rows.setFieldText(0, 1, "apricot");
    // Removing index 2 leaves two rows, so the row appended next takes index 2 again. The further
    // edit at the end of the test relies on that.
    rows.deleteRow(2);
    const int added = rows.appendRow();
    rows.setFieldText(added, 0, "10");
    rows.setFieldText(added, 1, "date");
    rows.setFieldText(added, 2, "12345678.25");
    rows.setFieldText(added, 3, "2024-02-29");
    EXPECT_EQ(rows.ChangeCount(), 2);   // the new row is not posted yet

    // The appended row was never posted by the test, so ApplyUpdates has to post it first.
    // Otherwise id 10 would be missing from the table and the pending row would remain.
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_FALSE(rows.hasPendingRow());
    // typeof shows how the date is stored: as text in ISO form, and a missing date as a real NULL
    // and not as an empty string.
    EXPECT_EQ(table("select id, name, price, born, typeof(born) from shop order by id"),
              QStringList({"1|apricot|1.5|2020-01-01|text", "2|NULL|2.25|NULL|null",
                           "10|date|12345678.25|2024-02-29|text"}));
    // What was written is now the row as fetched: a further edit finds it.
    rows.setFieldText(2, 1, "dates");
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(table("select name from shop where id = 10"), QStringList({"dates"}));
}

TEST_F(DataSetTest, NullOriginalsAreLocatedWithIsNull)
{
    makeShop();
    openTable("shop");
    // In SQL a comparison with NULL using = is never true. If the original name and date of this
    // row were compared that way, the update would match no row and be reported as a conflict.
    rows.setFieldText(1, 1, "banana");
    rows.setFieldText(1, 3, "2021-02-02");
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(table("select name, born from shop where id = 2"), QStringList({"banana|2021-02-02"}));
    // Empty text means NULL for this field. The original is now 'banana', so this step goes from a
    // value back to NULL, the reverse of the one above.
    rows.setFieldText(1, 1, "");
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(table("select name is null from shop where id = 2"), QStringList({"1"}));
}

TEST_F(DataSetTest, ChangeMatchingTwoIdenticalRowsIsRefusedAndChangesNeither)
{
    run("create table twins (a integer, b text)");
    run("insert into twins values (1, 'x'), (1, 'x')");
    openTable("twins");

    // Without a key the original values are all there is to find the row by, and here they fit
    // both rows. The update must be undone as a whole, because changing both would alter a row the
    // user never touched.
    rows.setFieldText(0, 1, "y");
    EXPECT_EQ(rows.ApplyUpdates(), QStringList({"Update failed: 2 rows would be changed"}));
    EXPECT_EQ(rows.ChangeCount(), 1);
    // Drops the refused edit, which is still pending. Otherwise the next apply would try it again
    // and report two messages.
    rows.CancelUpdates();
    rows.deleteRow(1);
    EXPECT_EQ(rows.ApplyUpdates(), QStringList({"Delete failed: 2 rows would be deleted"}));
    EXPECT_EQ(rows.ChangeCount(), 1);

    EXPECT_EQ(table("select a, b from twins"), QStringList({"1|x", "1|x"}));
}

TEST_F(DataSetTest, RowChangedByAnotherUserIsReportedNotWrittenAndKept)
{
    makeShop();
    openTable("shop");
    run(other, "update shop set price = 9 where id = 1");

    // Only the name is edited here, yet the other user's new price is enough for a refusal: the
    // row is looked up with the price as fetched, 1.5, and the table now has 9. The edit of the
    // third row shows that one refusal does not hold back the other changes.
    rows.setFieldText(0, 1, "mine");
    rows.setFieldText(2, 1, "cherries");
    EXPECT_EQ(rows.ApplyUpdates(),
              QStringList({"Update failed: the row was changed or deleted by another user"}));
    EXPECT_EQ(table("select name, price from shop where id in (1, 3) order by id"),
              QStringList({"apple|9", "cherries|3"}));
    EXPECT_EQ(rows.ChangeCount(), 1);
    EXPECT_EQ(rows.rowStatus(0), TClientDataSet::TRowStatus::Modified);
    EXPECT_EQ(rows.fieldText(0, 1), "mine");
}

TEST_F(DataSetTest, CancelUpdatesRestoresRowsAsFetched)
{
    makeShop();
    openTable("shop");
    const QStringList fetched = shown();
    rows.setFieldText(0, 1, "changed");
    rows.deleteRow(1);
    rows.setFieldText(1, 2, "7");   // cherry, now the second row shown
    rows.setFieldText(rows.appendRow(), 0, "20");
    rows.post();
    rows.appendRow();
    // Four changes: two edits, one deletion and the posted row. The row appended last is still
    // pending and is not counted, but the cancel must remove it as well.
    EXPECT_EQ(rows.ChangeCount(), 4);

    rows.CancelUpdates();
    EXPECT_EQ(shown(), fetched);
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_FALSE(rows.hasPendingRow());
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(rows.rowStatus(r), TClientDataSet::TRowStatus::Unmodified);
    // Nothing may be left over for a later apply, so the table keeps its three rows.
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(table("select count(*) from shop"), QStringList({"3"}));
}

TEST_F(DataSetTest, DeletingAnInsertedRowLeavesNoChange)
{
    makeShop();
    openTable("shop");
    const int row = rows.appendRow();
    rows.setFieldText(row, 0, "30");
    rows.post();
    // The row has not reached the database, so deleting it cancels the insertion and does not add
    // a deletion to be sent.
    rows.deleteRow(row);
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_EQ(rows.rowCount(), 3);
}

TEST_F(DataSetTest, ReadOnlyRefusesEveryEdit)
{
    makeShop();
    openTable("shop");
    rows.setReadOnly(true);
    // Runs one edit and returns the message of its TError, or an empty string if nothing was
    // thrown, so an edit that gets through fails the comparison.
    const auto refused = [](const std::function<void()>& edit) {
        try {
            edit();
        } catch (const TError& e) {
            return e.message();
        }
        return QString();
    };
    const QString message = "Cannot modify a read-only dataset";
    EXPECT_EQ(refused([&] { rows.setFieldText(0, 1, "x"); }), message);
    EXPECT_EQ(refused([&] { rows.appendRow(); }), message);
    EXPECT_EQ(refused([&] { rows.deleteRow(0); }), message);

    QString signalled;
    // The model interface used by views does not throw: setData returns false and the reason comes
    // through this signal, with the same text as the exception.
    QObject::connect(&rows, &TClientDataSet::editRefused, [&](const QString& m) { signalled = m; });
    EXPECT_FALSE(rows.flags(rows.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(rows.setData(rows.index(0, 1), "x"));
    EXPECT_EQ(signalled, message);
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.fieldText(0, 1), "apple");
}

TEST_F(DataSetTest, HostileTableAndFieldNamesAreWrittenAsNames)
{
    // This table is the witness: if part of a name were run as SQL, keep would be dropped and the
    // last query would fail.
    run("create table keep (k integer)");
    run("insert into keep values (1)");
    // Inside a quoted name a doubled quote stands for one, so the table's real name is t"; drop
    // table keep; -- and the first column's begins with x"'. The second column holds :b and ?,
    // which must not be taken for parameters when the changes are written.
    run(R"(create table "t""; drop table keep; --" ("x""'; drop table keep; --" text, "a :b ?" text))");
    run(R"(insert into "t""; drop table keep; --" values ('one', 'a1'), ('two', 'a2'))");
    openTable(R"("t""; drop table keep; --")");
    ASSERT_EQ(rows.fields().size(), 2);
    EXPECT_EQ(rows.fields()[0].Name, R"(x"'; drop table keep; --)") << "the quote stays in the name";

    rows.setFieldText(0, 1, "it's; drop table keep; --");
    rows.deleteRow(1);
    const int row = rows.appendRow();
    rows.setFieldText(row, 0, "three");
    rows.setFieldText(row, 1, "a3");
    rows.post();
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());

    EXPECT_EQ(table(R"(select * from "t""; drop table keep; --" order by 1)"),
              QStringList({"one|it's; drop table keep; --", "three|a3"}));
    EXPECT_EQ(table("select k from keep"), QStringList({"1"}));
}

// The statement is the program's own: a name holding ':' is never taken for a parameter.
TEST_F(DataSetTest, TableNameWithAColonIsNotScannedForParameters)
{
    run(R"(create table "a:b" (x integer))");
    run(R"(insert into "a:b" values (1))");
    // Square brackets are another way SQLite accepts a quoted name. If the statement were scanned
    // for parameters, :b would count as one with no value and the open would fail.
    openTable("[a:b]");
    ASSERT_TRUE(rows.isOpen());
    EXPECT_EQ(shown(), QStringList({"1"}));
}

// After an apply an inserted row shows what the database stored, so it can be edited again.
TEST_F(DataSetTest, InsertedRowShowsItsGeneratedKeyAndDefaults)
{
    // Fields typed as empty have to be left out of the insert, since SQLite applies a default only
    // to a column that is not mentioned; an explicit NULL would be stored as NULL. In the last
    // case the user's column hides SQLite's own rowid under that name, so the new row must be
    // found again in some other way.
    const struct {
        const char* what;
        const char* create;
        QStringList typed;   // per field, empty for none
        QString stored;
    } cases[] = {
        {"integer primary key", "create table t (id integer primary key, name text, "
                                "made text default 'now', n integer default 7)",
         {"", "Eve", "", ""}, "1|Eve|now|7"},
        {"no key: the rowid", "create table t (name text, n integer default 7)", {"Eve", ""}, "Eve|7"},
        {"a column named rowid", "create table t (rowid text, n integer default 7)", {"Eve", ""},
         "Eve|7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("drop table if exists t");
        run(c.create);
        openTable("t");
        const int row = rows.appendRow();
        for (int f = 0; f < c.typed.size(); ++f)
            rows.setFieldText(row, f, c.typed[f]);
        rows.post();
        int changed = 0;
        // Connected only after the post, so just the signals sent during the apply are counted. It
        // is disconnected again because the data set outlives this round's counter, to which the
        // lambda holds a reference.
        const auto counting = QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++changed; });
        EXPECT_EQ(rows.ApplyUpdates(), QStringList());
        QObject::disconnect(counting);
        EXPECT_EQ(shown(), QStringList({c.stored}));
        EXPECT_GT(changed, 0) << "the grid hears of it";
        // This update works only if the row took over the stored default 7. With the NULL it had
        // before the apply, the search would match nothing.
        rows.setFieldText(row, rows.fieldIndex("n"), "8");
        EXPECT_EQ(rows.ApplyUpdates(), QStringList()) << "found again by its stored values";
        EXPECT_EQ(table("select n from t"), QStringList({"8"}));
        // Closed before the next round drops the table, because SQLite refuses to drop one that an
        // unfinished select is still reading.
        rows.close();
    }
}

// The quote character of the driver is doubled inside a name and other quote characters stay
// single: with QMYSQL a`b becomes `a``b`, while x"y is only enclosed. A dot does not split the
// name, so a.b is quoted as one.
TEST(QuoteNameTest, QuotesInsideANameAreDoubledForEveryDriver)
{
    struct Case {
        const char* driver;
        const char* name;
        const char* quoted;
    } const cases[] = {
        {"QSQLITE", R"(x"; drop table t; --)", R"("x""; drop table t; --")"},
        {"QSQLITE", R"("a" = 1 or "b")", R"("""a"" = 1 or ""b""")"},
        {"QSQLITE", "a.b", R"("a.b")"},
        {"QPSQL", "a.b", R"("a.b")"},
        {"QMYSQL", "a`b", "`a``b`"},
        {"QMYSQL", R"(x"y)", R"(`x"y`)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString connection = QStringLiteral("quote-") + QLatin1String(c.driver);
        {
            // The inner block ends the life of the connection object before removeDatabase, which
            // otherwise warns that the connection is still in use. Removing it each round also
            // frees the name for the next case with the same driver.
            const QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(c.driver), connection);
            ASSERT_NE(db.driver(), nullptr);
            const auto dialect = TDialect::ForDriver(QLatin1String(c.driver));
            EXPECT_EQ(dialect->quoted(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted));
            dialect->connected(db);
            EXPECT_EQ(dialect->quoted(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted))
                << "as the driver tells";
        }
        QSqlDatabase::removeDatabase(connection);
    }
}

// Called by SQLite as each statement starts. The second argument is the pointer given at
// registration, here the address of the test's counter.
int countStatement(unsigned, void* counter, void*, void*)
{
    ++*static_cast<int*>(counter);
    return 0;
}

TEST_F(DataSetTest, ApplyWithoutChangesSendsNothing)
{
    makeShop();
    openTable("shop");
    const QVariant handle = session.db().driver()->handle();
    // The cast below reads the variant's raw memory, so the type it holds must be checked first.
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    int statements = 0;
    // Tracing starts after the table is filled and opened, so only the applies are counted. BEGIN
    // and COMMIT would count too: zero means that not even a transaction was opened.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, &statements);

    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    rows.setFieldText(0, 1, "apple");   // edited back to what it was
    EXPECT_EQ(rows.ApplyUpdates(), QStringList());
    EXPECT_EQ(statements, 0);
    // The counter is a local variable while the connection lives on in the fixture, so the trace
    // must end before this function returns.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

TEST_F(DataSetTest, ApplyingWhileRowsRemainKeepsTheRestFetchable)
{
    fillNumbers(70);
    run("update n set id = 2, v = 'v2' where id = 1");   // rows 1 and 2 now the same
    openTable("n");
    // Index 0 now has a twin and is refused, while index 5, id 6, is written. Only 30 of the 70
    // rows are loaded at this point, so the open select must survive both the rollback and the
    // commit to deliver the other 40.
    rows.setFieldText(0, 1, "refused");
    rows.setFieldText(5, 1, "written");
    EXPECT_EQ(rows.ApplyUpdates().size(), 1);   // rolled back, then committed, mid-result
    rows.fetchMore({});
    rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), 70);
    EXPECT_EQ(rows.fieldText(69, 0), "70");
    EXPECT_EQ(table("select v from n where id = 6"), QStringList({"written"}));
}

TEST_F(DataSetTest, GridShowsTextWithNullsEmptyAndBlobsAsMarker)
{
    run("create table b (id integer, name varchar(5), data blob)");
    run("insert into b values (1, NULL, x'00ff')");
    openTable("b");
    EXPECT_EQ(rows.headerData(2, Qt::Horizontal).toString(), "data");
    EXPECT_EQ(rows.data(rows.index(0, 1)).toString(), "");
    EXPECT_EQ(rows.data(rows.index(0, 2)).toString(), "(BLOB)");
    // The editor gets the bytes of the blob as Latin-1, one character per byte. The length is
    // given explicitly because the first byte is zero and would end a C string.
    EXPECT_EQ(rows.data(rows.index(0, 2), Qt::EditRole).toString(), QString::fromLatin1("\x00\xff", 2));
    // The column was created as name: the search ignores case.
    EXPECT_EQ(rows.fieldIndex("NAME"), 1);
    EXPECT_TRUE(rows.setData(rows.index(0, 1), "abc"));
    EXPECT_EQ(rows.data(rows.index(0, 1)).toString(), "abc");
}

TEST_F(DataSetTest, NotificationsOffEmitNoRowSignalsAndOneResetWhenBackOn)
{
    makeShop();
    openTable("shop");
    int perRow = 0, resets = 0;
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&] { ++perRow; });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&] { ++perRow; });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++perRow; });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // An insertion, two edits and a deletion follow without a signal. The single reset on
    // switching back makes attached views read everything anew, and after it each edit is
    // signalled by itself again.
    rows.setNotifications(false);
    const int row = rows.appendRow();
    rows.setFieldText(row, 0, "40");
    rows.post();
    rows.setFieldText(0, 1, "x");
    rows.deleteRow(1);
    EXPECT_EQ(resets, 0);
    rows.setNotifications(true);
    EXPECT_EQ(perRow, 0);
    EXPECT_EQ(resets, 1);

    rows.setFieldText(0, 1, "y");
    EXPECT_EQ(perRow, 1);
}

// Field text assignment: the value's text afterwards, or the message of the refusal.
struct TextCase {
    int type;
    int size;
    const char* text;
    const char* result;   // FieldText of the value, "NULL", or the error message
};

// Goes both ways, from text to value and back, so the expected result also shows the normal form:
// 13:14 comes back as 13:14:00. The name F is set because the message for text that is too long
// quotes it.
QString assigned(const TextCase& c)
{
    TFieldDef f;
    f.Name = "F";
    f.DataType = c.type;
    f.Size = c.size;
    try {
        const QVariant v = FieldValueFromText(f, QString::fromUtf8(c.text));
        return v.isValid() ? FieldText(v) : QStringLiteral("NULL");
    } catch (const TError& e) {
        return e.message();
    }
}

TEST(FieldTextTest, TextIsTakenByTheFieldTypeOrRefusedWithTheReason)
{
    // The long numbers would lose digits if they passed through a double, so they prove an exact
    // path. Spaces around a number are ignored but belong to the value of a string. The size limit
    // counts characters and not UTF-8 bytes: the three Cyrillic letters take six bytes and still
    // fit a size of 3.
    const TextCase cases[] = {
        {ftInteger, 0, "42", "42"},
        {ftInteger, 0, " -7 ", "-7"},
        {ftInteger, 0, "", "NULL"},
        {ftInteger, 0, "abc", "'abc' is not a valid integer value"},
        {ftInteger, 0, "4.5", "'4.5' is not a valid integer value"},
        {ftLargeint, 0, "9223372036854775807", "9223372036854775807"},
        {ftFMTBcd, 0, "12345678901234567890.12", "12345678901234567890.12"},
        {ftFMTBcd, 0, "+3", "3"},
        {ftFMTBcd, 0, "1.2.3", "'1.2.3' is not a valid decimal value"},
        {ftFMTBcd, 0, "-", "'-' is not a valid decimal value"},
        {ftFloat, 0, "1.5e3", "1500"},
        {ftFloat, 0, "inf", "'inf' is not a valid floating point value"},
        {ftBoolean, 0, "TRUE", "True"},
        {ftBoolean, 0, "0", "False"},
        {ftBoolean, 0, "yes", "'yes' is not a valid boolean value"},
        {ftDate, 0, "2024-02-29", "2024-02-29"},
        {ftDate, 0, "2023-02-29", "'2023-02-29' is not a valid date"},
        {ftTime, 0, "13:14", "13:14:00"},
        {ftTime, 0, "13:14:15.123", "13:14:15.123"},
        {ftTime, 0, "25:00", "'25:00' is not a valid time"},
        {ftTimeStamp, 0, "2024-02-29 13:14:15", "2024-02-29 13:14:15"},
        {ftTimeStamp, 0, "2024-02-29T13:14:15.5", "2024-02-29 13:14:15.500"},
        {ftTimeStamp, 0, "2024-02-29", "2024-02-29 00:00:00"},
        {ftTimeStamp, 0, "soon", "'soon' is not a valid date and time"},
        {ftString, 5, "abcde", "abcde"},
        {ftString, 5, " a b ", " a b "},
        {ftString, 5, "abcdef", "'abcdef' is too long for field 'F' (at most 5 characters)"},
        {ftString, 3, "жёл", "жёл"},
        {ftString, 0, "", "NULL"},
        {ftMemo, 0, "long\r\ntext", "long\r\ntext"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
        EXPECT_EQ(assigned(c), QString::fromUtf8(c.result));
    }
}

TEST(FieldTextTest, TheLocalesShortDateAndDecimalPointAreTakenToo)
{
    // A default-constructed QLocale is a copy of the current default, kept to be put back at the
    // end. The loop uses EXPECT so that a mismatch still reaches that line; leaving early would
    // keep the German formats for the tests that run later.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The comma is taken as the decimal point, but a group separator is not: 1.000,5 is refused
    // and not read as 1000.5. The decimal type keeps its trailing zero, the floating point type
    // has none to keep.
    const TextCase cases[] = {
        {ftDate, 0, "29.02.2024", "2024-02-29"},
        {ftDate, 0, "1.2.2024", "2024-02-01"},
        {ftTimeStamp, 0, "29.02.2024 13:14", "2024-02-29 13:14:00"},
        {ftFMTBcd, 0, "-1,50", "-1.50"},
        {ftFloat, 0, "2,5", "2.5"},
        {ftFloat, 0, "1.000,5", "'1.000,5' is not a valid floating point value"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(assigned(c), QString::fromUtf8(c.result));
    }
    QLocale::setDefault(saved);
}

} // namespace
