/*
 * Runs whole exports from a scratch SQLite database through RunExport and compares the resulting
 * files, mostly byte for byte. A test creates its tables with plain SQL, exports a select or a
 * prepared query, then reads the file back and looks at the error boxes and folders that the hooks
 * collected in the fixture. The stop flag and the settings answer are also fixture state and must
 * be set before the run they are meant to affect. Besides plain output, the tests cover stopping,
 * failures while opening, writing and fetching, and results whose rows were partly fetched before
 * the export began.
 */
#include "QtPrint.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"
#include "export/UExportJob.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quillmark::test {

// One export of select over the session's database; returns the error boxes shown. Shared with
// ExportDbfTest.cpp, which reads DBF files and so cannot include the query's header.
QStringList ExportSelect(TSession& session, const QString& select, const QString& fileName,
                         bool stopped)
{
    TQuery query(session);
    query.setSQL({select});
    QStringList boxes;
    // The flag is const, so the export sees the same answer from start to end: either it may run
    // through, or it is stopped before the first row.
    const std::atomic_bool stop{stopped};
    RunExport(query, TExportRequest{fileName, QStringLiteral("t"), false}, stop,
              TExportHooks{[](const QString&) { return true; },
                           [&](const QString& text) { boxes.append(text); }});
    return boxes;
}

} // namespace quillmark::test

namespace quillmark {
namespace {

QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

struct ExportJobTest : ::testing::Test {
    // Declared before the session so that it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir dir;
    TSession session;
    // Passed to RunExport by reference, so a change made during a run, as by raiseStop, reaches
    // the running export.
    std::atomic_bool stop{false};
    // The answer of the folder hook. False makes the export end before it creates the target file.
    bool settingsWritable = true;
    QStringList folders;
    // Grows over all runs of one test, so tests that loop over several files clear it before each
    // run.
    QStringList boxes;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without a
        // folder for its database.
        ASSERT_TRUE(dir.isValid());
        session.config().LibraryName = QStringLiteral("QSQLITE");
        session.config().Params.set(QStringLiteral("Database"), dir.filePath("t.db"));
        session.open();
    }

    void exec(const QString& sql)
    {
        QSqlQuery q(session.db());
        // The assertion leaves only this helper, not the calling test; the test goes on, but is
        // marked as failed.
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    TExportHooks hooks()
    {
        // The hooks capture the fixture, so settingsWritable is read when the hook is called, not
        // when the hooks are built.
        return TExportHooks{[this](const QString& folder) {
                                folders.append(folder);
                                return settingsWritable;
                            },
                            [this](const QString& text) { boxes.append(text); }};
    }

    // Exports a query the caller has prepared, possibly already open. The file name is taken
    // relative to the temporary folder.
    void run(TQuery& query, const QString& file, const QString& table = "t", bool dos = false)
    {
        RunExport(query, TExportRequest{dir.filePath(file), table, dos}, stop, hooks());
    }

    void run(const QString& select, const QString& file, const QString& table = "t", bool dos = false)
    {
        TQuery query(session);
        query.setSQL({select});
        run(query, file, table, dos);
    }

    QByteArray read(const QString& file) const
    {
        QFile f(dir.filePath(file));
        // A file that cannot be opened reads as empty, so a test for a missing file must use
        // exists() instead.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& file) const { return QFile::exists(dir.filePath(file)); }

    void makePeople()
    {
        // The first row overflows both text columns to show cutting. The second has a NULL number,
        // outer blanks and a CR LF inside the name to show padding, trimming and joining.
        exec("create table people(ID integer, NAME varchar(10), CODE varchar(3))");
        exec("insert into people values(2, 'Alexander the Great', 'ABCDEFGH')");
        exec("insert into people values(NULL, '  a' || char(13) || char(10) || 'b  ', 'X')");
    }
};

TEST_F(ExportJobTest, TextExportWritesHeaderAndFixedWidthRows)
{
    makePeople();
    // SQLite sorts NULL below any number, so descending order puts the row with ID 2 first and the
    // NULL row last.
    run("select * from people order by ID desc", "people.txt");
    EXPECT_EQ(read("people.txt"),
              "<ID" + blanks(21) + "><NAME    ><CODE>END_HEAD\r\n"
              "2" + blanks(24) + "Alexander ABCDEF\r\n"
              + blanks(25) + "a b" + blanks(7) + "X" + blanks(5) + "\r\n");
    // The hook gets the absolute folder without the file name, once per export.
    EXPECT_EQ(folders, QStringList{QDir(dir.path()).absolutePath()});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ExportJobTest, SqlScriptInsertsIntoTheGivenTableAndRunsBackToTheSameRows)
{
    // Both tables use the same column text, so values read back from them get the same type
    // affinity and can be compared directly.
    const QString columns = "ID integer, NAME varchar(20), BORN date, PAID numeric(8,2), SEEN timestamp";
    exec("create table src(" + columns + ")");
    exec("insert into src values(1, 'O''Brien', '1970-01-02', 12.5, '2024-01-02 03:04:05')");
    exec("insert into src values(NULL, NULL, NULL, NULL, NULL)");
    run("select * from src order by ID desc", "orders.sql", "orders");
    const QByteArray script = read("orders.sql");
    const QByteArray head = "INSERT INTO orders (ID, NAME, BORN, PAID, SEEN) VALUES(";
    EXPECT_EQ(script, head + "1, 'O''Brien', '1970-01-02', 12.5, '2024-01-02 03:04:05');\r\n"
                      + head + "NULL, NULL, NULL, NULL, NULL);\r\n");
    EXPECT_TRUE(boxes.isEmpty());

    exec("create table orders(" + columns + ")");
    // Splitting at line feeds is enough because no value here has one inside. The CR left at the
    // end of each piece is white space to SQLite, and the piece after the last CR LF is empty and
    // skipped.
    for (const QByteArray& line : script.split('\n')) {
        if (!line.trimmed().isEmpty())
            exec(QString::fromUtf8(line));
    }
    QSqlQuery a(session.db()), b(session.db());
    // typeof(NAME) tells a NULL from an empty string, which could look alike when only the values
    // are compared.
    ASSERT_TRUE(a.exec("select ID, NAME, BORN, PAID, SEEN, typeof(NAME) from src order by ID"));
    ASSERT_TRUE(b.exec("select ID, NAME, BORN, PAID, SEEN, typeof(NAME) from orders order by ID"));
    int rows = 0;
    while (a.next()) {
        ASSERT_TRUE(b.next());
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(a.value(c), b.value(c)) << "row " << rows << " column " << c;
        ++rows;
    }
    EXPECT_FALSE(b.next());
    // Guards against a comparison loop that passes because the source returned nothing.
    EXPECT_EQ(rows, 2);
}

TEST_F(ExportJobTest, SqlScriptHoldsValuesAsDataThatRunBackToTheSameRows)
{
    exec("create table victim(k integer)");
    exec("insert into victim values(1)");
    // The table name contains double quotes, which SQL doubles inside a quoted identifier; its
    // real name is odd "name". One column name has a blank and needs quoting too.
    exec(R"(create table "odd ""name"""(N integer, "my col" text, B blob, F boolean, R real))");
    QSqlQuery q(session.db());
    ASSERT_TRUE(q.prepare(R"(insert into "odd ""name""" values(?, ?, ?, ?, ?))"));
    // The explicit length is needed because the first byte is a NUL. The seven bytes appear in the
    // script as 00 01 27 ff 0d 0a 3b.
    const QByteArray bytes("\x00\x01'\xff\r\n;", 7);
    // SQLite stores text in an integer column if it does not convert to a number, so the first row
    // puts SQL text in N, where a writer trusting the column type would leave it unquoted.
    for (const QVariantList& values : {
             QVariantList{"0, NULL); DROP TABLE victim; --", "it's \\' ); DROP TABLE victim; --", bytes, 1, -1.5e-7},
             QVariantList{42, QVariant(), QByteArray(""), 0, QVariant()}}) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The table name is passed raw; the export itself adds the quotes and doubles the inner ones.
    // Plain names such as N stay bare.
    run(R"(select * from "odd ""name""" order by rowid)", "odd.sql", R"(odd "name")");
    EXPECT_TRUE(boxes.isEmpty());
    const QByteArray script = read("odd.sql");
    EXPECT_TRUE(script.startsWith(R"(INSERT INTO "odd ""name""" (N, "my col", B, F, R) VALUES('0, NULL); DROP)"))
        << script.toStdString();
    EXPECT_TRUE(script.contains(", X'000127ff0d0a3b', TRUE, -1.5e-07);")) << script.toStdString();
    EXPECT_TRUE(script.contains("VALUES(42, NULL, X'', FALSE, NULL);")) << script.toStdString();

    exec(R"(create table copy(N integer, "my col" text, B blob, F boolean, R real))");
    // The blob's own line feed cannot break this split, since it is written as hex digits.
    for (const QByteArray& line : script.split('\n')) {
        // Only the table name is swapped, so the values run exactly as they were exported.
        if (!line.trimmed().isEmpty())
            exec(QString::fromUtf8(line).replace(R"("odd ""name""")", "copy"));
    }
    QSqlQuery a(session.db()), b(session.db());
    // The two typeof columns bring the count to 7 and check storage: N must come back as text in
    // the first row and as an integer in the second.
    ASSERT_TRUE(a.exec(R"(select *, typeof(N), typeof(B) from "odd ""name""" order by rowid)"));
    ASSERT_TRUE(b.exec("select *, typeof(N), typeof(B) from copy order by rowid"));
    while (a.next()) {
        ASSERT_TRUE(b.next());
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(a.value(c), b.value(c)) << "column " << c;
    }
    EXPECT_FALSE(b.next());
    QSqlQuery kept(session.db());
    // The select cannot run if the table is gone, so its success alone shows that no value was
    // executed as a statement.
    EXPECT_TRUE(kept.exec("select k from victim")) << "victim is still there";
}

TEST_F(ExportJobTest, SqliteBooleansAreWrittenAsBooleans)
{
    exec("create table b(ID integer, F boolean)");
    // SQLite has no Boolean storage class and keeps plain integers here. The export goes by the
    // declared type: 1 and 0 become Booleans, while 7 stays as it is.
    exec("insert into b values(1, 1), (2, 0), (3, 7)");
    run("select * from b order by ID", "b.txt");
    run("select * from b order by ID", "b.sql", "b");
    const QList<QByteArray> lines = read("b.txt").split('\n');
    // The header, three rows and the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 5);
    // The ID column takes the first 25 characters; trimming the rest removes the padding and the
    // CR.
    EXPECT_EQ(lines[1].mid(25).trimmed(), "True");
    EXPECT_EQ(lines[2].mid(25).trimmed(), "False");
    EXPECT_EQ(lines[3].mid(25).trimmed(), "7") << "not a Boolean value: kept as it is";
    EXPECT_EQ(read("b.sql"), "INSERT INTO b (ID, F) VALUES(1, TRUE);\r\n"
                             "INSERT INTO b (ID, F) VALUES(2, FALSE);\r\n"
                             "INSERT INTO b (ID, F) VALUES(3, '7');\r\n");
}

TEST_F(ExportJobTest, StopSetBeforeTheFirstRowLeavesTheHeaderOnly)
{
    makePeople();
    // The header is written even so: the flag holds back rows, not the start of the file.
    stop = true;
    run("select * from people", "people.txt");
    EXPECT_EQ(read("people.txt"), "<ID" + blanks(21) + "><NAME    ><CODE>END_HEAD\r\n");
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ExportJobTest, ResultThatCannotOpenShowsExecuteErrorAndWritesNothing)
{
    // Opening the same bad statement directly yields the expected message, so the test need not
    // spell out the database's own wording.
    TQuery probe(session);
    probe.setSQL({"select * from nope"});
    QString message;
    try {
        probe.open();
    } catch (const TError& e) {
        message = e.message();
    }
    ASSERT_FALSE(message.isEmpty());

    run("select * from nope", "out.txt");
    EXPECT_EQ(boxes, QStringList{"Execute error:\n\r" + message});
    EXPECT_FALSE(exists("out.txt"));
    // The failed open comes before the folder hook, so neither the settings nor the target are
    // touched.
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(ExportJobTest, SettingsThatCannotBeWrittenEndTheExportSilently)
{
    makePeople();
    settingsWritable = false;
    for (const char* file : {"out.txt", "out.sql", "out.dbf"}) {
        run("select * from people", file);
        EXPECT_FALSE(exists(file)) << file;
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ExportJobTest, TargetInAMissingFolderShowsOneExportingError)
{
    makePeople();
    for (const char* file : {"missing/out.txt", "missing/out.sql", "missing/out.dbf"}) {
        SCOPED_TRACE(file);
        boxes.clear();
        run("select * from people", file);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Exporting error:\n\r")) << boxes[0].toStdString();
        // A box with the prefix alone would tell the user nothing, so some cause must follow it.
        EXPECT_GT(boxes[0].size(), QString("Exporting error:\n\r").size());
        EXPECT_FALSE(exists(file));
    }
}

TEST_F(ExportJobTest, FullDiskShowsOneExportingError)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    makePeople();
    TQuery query(session);
    query.setSQL({"select * from people"});
    // This device opens like a normal file but fails each write with a no-space error, so the
    // error comes from writing rather than from opening. run() would look for the name inside the
    // temporary folder, hence the direct call.
    RunExport(query, TExportRequest{"/dev/full", "t", false}, stop, hooks());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Exporting error:\n\rCannot write file \"/dev/full\"")) << boxes[0].toStdString();
}

TEST_F(ExportJobTest, DosFlagWritesEachCharacterAsOneOemByte)
{
    dbf::setOemCodePage("CP866");
    exec("create table words(NAME varchar(4))");
    exec(QString::fromUtf8("insert into words values('Ёжик')"));
    run("select * from words", "words.txt", "t", true);
    run("select * from words", "words.sql", "words", true);
    // This fixture has no TearDown that resets the code page, so the test does it as soon as both
    // files are written.
    dbf::setOemCodePage(QByteArray());
    // The column is max(4, 4 + 2) = 6 wide, so the four one-byte letters are followed by two
    // blanks.
    EXPECT_EQ(read("words.txt"), QByteArray("<NAME>END_HEAD\r\n\xf0\xa6\xa8\xaa  \r\n"));
    EXPECT_EQ(read("words.sql"), QByteArray("INSERT INTO words (NAME) VALUES('\xf0\xa6\xa8\xaa');\r\n"));
}

TEST_F(ExportJobTest, TabResultIsWrittenFromItsFetchedRowsOnWithoutRunningTheStatementAgain)
{
    exec("create table log(v integer)");
    TQuery query(session);
    // An insert that returns rows makes a second execution visible: the table would hold 6 rows
    // instead of 3.
    query.setSQL({"insert into log(v) values (1), (2), (3) returning v"});
    query.open();
    TExportSource source;
    // Takes row 1 off the query, so the export must write it from the source and then read rows 2
    // and 3 from the still open query.
    source.fetched = query.fetch(1);   // what the tab's grid holds
    source.mayOpen = false;
    TRowPacket handedBack;
    // Receives only the rows the export reads itself; row 1 is not handed back, because the caller
    // already holds it.
    source.rowsRead = [&](const TRowPacket& rows) { handedBack += rows; };
    RunExport(query, TExportRequest{dir.filePath("log.txt"), "t", false}, stop, hooks(), source);
    const QByteArray pad = blanks(24);
    EXPECT_EQ(read("log.txt"), "<v" + blanks(22) + ">END_HEAD\r\n1" + pad + "\r\n2" + pad + "\r\n3" + pad + "\r\n");
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(handedBack.size(), 2) << "the rows read on go to the grid";
    EXPECT_EQ(handedBack[1][0].toLongLong(), 3);
    EXPECT_TRUE(query.eof());

    QSqlQuery count(session.db());
    ASSERT_TRUE(count.exec("select count(*) from log"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 3) << "the insert ran once";
}

TEST_F(ExportJobTest, ClosedTabResultWritesItsFetchedRowsOnly)
{
    exec("create table log(v integer)");
    TQuery query(session);
    query.setSQL({"insert into log(v) values (7) returning v"});
    // The query is never opened here, so both the row and the field definitions must come from the
    // source. With opening forbidden the insert does not run, and the table stays empty.
    TExportSource source;
    source.fetched = {TRow{QVariant(7)}};
    source.fields = {TFieldDef{"v", ftInteger}};
    source.mayOpen = false;
    RunExport(query, TExportRequest{dir.filePath("log.sql"), "log", false}, stop, hooks(), source);
    EXPECT_EQ(read("log.sql"), "INSERT INTO log (v) VALUES(7);\r\n");
    EXPECT_TRUE(boxes.isEmpty());
    QSqlQuery count(session.db());
    ASSERT_TRUE(count.exec("select count(*) from log"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

TEST_F(ExportJobTest, RowsCrossingManyPacketsAreAllWrittenInOrder)
{
    run("with recursive s(x) as (select 1 union all select x + 1 from s where x < 1000) select x from s",
        "many.txt");
    const QList<QByteArray> lines = read("many.txt").split('\n');
    ASSERT_EQ(lines.size(), 1002);   // header, 1000 rows, the empty piece after the last CR LF
    // The header is piece 0, so row i sits at index i. A column without a declared size is 25
    // wide, and the CR remains after the split.
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(lines[i], QByteArray::number(i).leftJustified(25, ' ') + "\r") << i;
    EXPECT_TRUE(boxes.isEmpty());
}

// raise_stop(x): sets the job's stop flag when x reaches 300, while the rows are being read.
void raiseStop(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The pointer registered with the function: the fixture's stop flag.
    auto* flag = static_cast<std::atomic_bool*>(sqlite3_user_data(ctx));
    if (sqlite3_value_int(argv[0]) >= 300)
        *flag = true;
    // Passes the argument through unchanged, so the exported column still holds 1, 2, 3 and so on.
    sqlite3_result_int(ctx, sqlite3_value_int(argv[0]));
}

TEST_F(ExportJobTest, StopRaisedDuringTheWalkEndsItQuietlyWithTheRowsWrittenSoFar)
{
    const QVariant handle = session.db().driver()->handle();
    // The driver wraps its native handle in a variant; the type name must be checked before the
    // cast, which would otherwise reinterpret some other pointer.
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    // The function is known only on this connection, the one the export query uses.
    ASSERT_EQ(sqlite3_create_function(db, "raise_stop", 1, SQLITE_UTF8, &stop, raiseStop, nullptr, nullptr),
              SQLITE_OK);
    run("with recursive s(x) as (select 1 union all select x + 1 from s where x < 1000) "
        "select raise_stop(x) as x from s",
        "stopped.txt");
    const QList<QByteArray> lines = read("stopped.txt").split('\n');
    ASSERT_GE(lines.size(), 2);
    // The pieces include the header and the empty tail, so fewer than 300 means fewer than 298
    // rows: the flag goes up while row 300 is being read, and the rows read along with it are not
    // all written.
    EXPECT_LT(lines.size(), 300);
    for (int i = 1; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i], QByteArray::number(i).leftJustified(25, ' ') + "\r") << i;
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ExportJobTest, FetchFailureShowsExportingErrorAndKeepsTheRowsBeforeIt)
{
    // abs() of the smallest integer fails when the third row is stepped to
    const QString select = "with recursive s(x) as (select 1 union all select x + 1 from s where x < 5) "
                           "select case when x < 3 then x else abs(-9223372036854775807 - 1) end as V from s";
    for (const char* file : {"bad.txt", "bad.sql"}) {
        SCOPED_TRACE(file);
        boxes.clear();
        run(select, file);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Exporting error:\n\r")) << boxes[0].toStdString();
        // The cause in the box is the database's own error text, not a general message.
        EXPECT_TRUE(boxes[0].contains("overflow")) << boxes[0].toStdString();
    }
    const QByteArray pad = blanks(24);
    EXPECT_EQ(read("bad.txt"), "<V" + blanks(22) + ">END_HEAD\r\n1" + pad + "\r\n2" + pad + "\r\n");
    // The values are quoted because V is a computed expression with no declared type, so it does
    // not count as numeric.
    EXPECT_EQ(read("bad.sql"), "INSERT INTO t (V) VALUES('1');\r\nINSERT INTO t (V) VALUES('2');\r\n");
}

} // namespace
} // namespace quillmark
