/*
 * Drives the Data page and the export against real databases: a test creates its tables in the
 * query tab, opens one on the page, changes rows, applies them, and reads the table back in the
 * tab. The page and the tab use different sessions, so what the tab reads is what the server
 * stored. File names and option dialogs are answered by scripted prompts, which must be queued
 * before the action that asks. Exports run in the background and are polled until done. The last
 * tests use the session, query and export classes directly, without a window.
 */
#include "TDefinitionsFixture.h"
#include "TTestWait.h"

#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "base/TIniFile.h"
#include "connections/uLogin.h"
#include "data/TClientDataSet.h"
#include "db/TSessionThread.h"
#include "export/TSaveThread.h"
#include "export/UExportJob.h"
#include "export/uParamQResult.h"
#include "mainwindow/uMain.h"
#include "query/TResultModel.h"
#include "query/TSynEdit.h"
#include "query/uQuery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillmark;

namespace {

// The env prefix also tells the fixture which SQL dialect applies, through sqlite() and mysql(),
// so it has to be SL, PG or MY.
struct Server {
    const char* name;
    const char* driver; // the driver section of the definitions file
    const char* env;    // prefix of the QM_*_ variables
};

// The Data page against a real server: edits, inserts and deletes applied, exported to a text
// file and loaded back into a second table.
class DataServersTest : public ::testing::TestWithParam<Server> {
protected:
    // For PG and HOST this reads QM_PG_HOST; an unset variable gives an empty string.
    QString var(const char* key) const
    {
        return qEnvironmentVariable((QStringLiteral("QM_%1_%2").arg(GetParam().env, key)).toUtf8());
    }
    // SQLite needs only a file in the temporary directory, so it is not asked for a host. If an
    // assertion fails here, TearDown still runs, and that is why it tests window and tab for null.
    void SetUp() override
    {
        TIniFile connections(defs.connections());
        connections.writeString("Srv", "DriverName", GetParam().driver);
        if (sqlite()) {
            connections.writeString("Srv", "Database", defs.path("srv.db"));
        } else {
            ASSERT_FALSE(var("HOST").isEmpty()) << "run the tests through `make test`";
            connections.writeString("Srv", "HostName", var("HOST"));
            connections.writeString("Srv", "Port", var("PORT"));
            connections.writeString("Srv", "Database", var("DB"));
        }
        ASSERT_TRUE(ConnectMainSession(dm, prompts, "Srv", var("USER"), var("PASSWORD")));
        window = std::make_unique<TfMain>(dm, prompts);
        window->show();
        QApplication::processEvents();
        ASSERT_TRUE(window->CreateQueryTab());
        tab = window->activeQueryTab();
    }
    void TearDown() override
    {
        // Each test has tables of its own, since the tests run side by side on one server.
        if (window)
            window->PageData->CloseDataPage();
        // The page is closed before this, because a result still open on a table can hold a lock
        // that makes the drop wait or fail. The names are put into the SQL as they stand.
        for (const QString& t : std::as_const(ownTables))
            QSqlQuery(dm.MainSession.db()).exec("drop table if exists " + t);
        if (tab)
            tab->Editor->setModified(false);
        // Destroyed before the two waits, so that no new export or session can be started from the
        // window while they run.
        window.reset();
        WaitForSaveJobs();
        WaitForDetachedSessions();
    }
    static bool waitUntil(const std::function<bool()>& condition) { return WaitUntil(condition); }
    bool sqlite() const { return QLatin1String(GetParam().env) == u"SL"; }
    bool mysql() const { return QLatin1String(GetParam().env) == u"MY"; }
    // A name quoted by hand, as this server's SQL writes it.
    QString quoted(const QString& name) const
    {
        // The quote character inside a name is doubled. On MariaDB qm_hn`back`tick becomes
        // `qm_hn``back``tick`; on the other servers a double quote is treated the same way.
        const QChar q = mysql() ? u'`' : u'"';
        return q + QString(name).replace(q, QString(q) + q) + q;
    }
    // Waits until the statement has ended and, if it opened a result, until the first rows or the
    // end have arrived. A select may therefore return with rows still unread. The return value
    // tells only that this point was reached; messages are checked with expectNoBoxes.
    bool run(const QString& sql)
    {
        tab->Editor->setLines({sql});
        tab->ExecuteQuery();
        return waitUntil([&] {
            return !tab->isExecuting()
                   && (!tab->result().isOpen() || tab->result().eof() || tab->result().rowCount() > 0);
        });
    }
    // The column's values in id order, NULL as "NULL".
    QStringList column(const QString& table, const QString& field)
    {
        // The table must have an id column, since the rows are sorted by it. The names are not
        // quoted here, so the caller passes them ready for SQL.
        if (!run("select " + field + " from " + table + " order by id"))
            return {"(no answer)"};
        // Asks for more rows on each poll until the end is reached; run() alone stops after the
        // first ones.
        waitUntil([&] {
            if (tab->result().canFetchMore({}))
                tab->result().fetchMore({});
            return tab->result().eof();
        });
        QStringList values;
        for (int r = 0; r < tab->result().rowCount(); ++r) {
            // An invalid value stands for NULL, which keeps it apart from an empty text: the first
            // gives "NULL", the second "".
            const QVariant v = tab->result().value(r, 0);
            values << (v.isValid() ? FieldText(v) : QStringLiteral("NULL"));
        }
        return values;
    }
    // Opens a table as a user would: the tree is loaded, the item chosen, and only then the page
    // switched to the Data page, which takes the table from the tree. Events are processed before
    // the check that the data set is open.
    void showTable(const QString& table)
    {
        ASSERT_TRUE(window->TreeView->LoadTables(table, true));
        const auto found = window->TreeView->findItems(table, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << table.toStdString();
        window->TreeView->setCurrentItem(found.first());
        window->PageControl->setCurrentIndex(1);
        QApplication::processEvents();
        ASSERT_TRUE(window->PageData->clData->isOpen());
    }
    // File and dialog prompts are recorded in the same list and are expected, so only entries of
    // the kind Message count as failures. The list is emptied for the next step.
    void expectNoBoxes()
    {
        for (const auto& a : prompts.asked)
            if (a.kind == TScriptedPrompts::Kind::Message)
                ADD_FAILURE() << a.text.toStdString();
        prompts.asked.clear();
    }

    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    std::unique_ptr<TfMain> window;
    TfQuery* tab = nullptr;
    // Names as SQL writes them, already quoted where that is needed, because TearDown appends them
    // directly to its drop statements.
    QStringList ownTables;
};

TEST_P(DataServersTest, EditsAreAppliedExportedAndLoadedBack)
{
    // The placeholder is the table's name, so both tables get the same columns and the exported
    // rows fit the second.
    const QString create = "create table %1 (id integer primary key, name varchar(40), "
                           "amount decimal(12,2), born date)";
    // Set before the tables are created, so TearDown drops them even if an assertion ends the test
    // early.
    ownTables = QStringList{"qm_dp", "qm_dp2"};
    ASSERT_TRUE(run("drop table if exists qm_dp"));
    ASSERT_TRUE(run("drop table if exists qm_dp2"));
    ASSERT_TRUE(run(create.arg("qm_dp")));
    ASSERT_TRUE(run("insert into qm_dp values (1, 'Ann', 12.50, '1990-01-02'), "
                    "(2, 'Bob', null, null), (3, 'Cy', 3.25, '2001-12-31')"));
    expectNoBoxes();
    showTable("qm_dp");
    TClientDataSet& rows = *window->PageData->clData;
    ASSERT_EQ(rows.rowCount(), 3);
    const int name = rows.fieldIndex("name");
    const int amount = rows.fieldIndex("amount");

    // "12.5" and the stored 12.50 are the same number. The amounts read back later must still show
    // "12.50" for this row.
    rows.setFieldText(0, amount, "12.5"); // equal to the stored value
    rows.setFieldText(1, name, "Bobby");  // located through amount IS NULL
    // The row of 'Cy'. The appended row is addressed through the index appendRow() returns, so the
    // test does not depend on how the deletion shifts the others.
    rows.deleteRow(2);
    const int added = rows.appendRow();
    rows.setFieldText(added, rows.fieldIndex("id"), "4");
    rows.setFieldText(added, name, "Dee");
    rows.setFieldText(added, rows.fieldIndex("born"), "2020-02-29");
    // Ends the editing of the new row, so that the apply takes it along as a pending insertion.
    rows.post();
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    expectNoBoxes();
    EXPECT_EQ(rows.ChangeCount(), 0);
    EXPECT_EQ(column("qm_dp", "name"), QStringList({"Ann", "Bobby", "Dee"}));
    // Ann's value keeps its two decimals, Bobby's stays NULL, and Dee's is NULL because no amount
    // was entered for her.
    EXPECT_EQ(column("qm_dp", "amount"), QStringList({"12.50", "NULL", "NULL"}));

    // The page exported to text on the job's own session, then loaded into a copy.
    const QString file = defs.path("qm_dp.txt");
    // Both answers are queued before the action runs: the file name first, then the acceptance of
    // the options dialog as it opens.
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    ASSERT_TRUE(window->runAction(window->acSaveResult));
    // The export runs in the background, so the file is complete only when this turns false;
    // loading it sooner could read half of it.
    ASSERT_TRUE(waitUntil([&] { return !window->PageData->dataExportRunning(); }));
    expectNoBoxes();

    ASSERT_TRUE(run(create.arg("qm_dp2")));
    showTable("qm_dp2");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    ASSERT_TRUE(window->runAction(window->acLoadFromFile));
    expectNoBoxes();
    // Loading only adds rows to the page. The three are pending insertions until the apply, after
    // which they can be read from the server.
    EXPECT_EQ(window->PageData->clData->ChangeCount(), 3);
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    expectNoBoxes();
    EXPECT_EQ(column("qm_dp2", "name"), column("qm_dp", "name"));
    EXPECT_EQ(column("qm_dp2", "amount"), column("qm_dp", "amount"));
    EXPECT_EQ(column("qm_dp2", "born"), QStringList({"1990-01-02", "NULL", "2020-02-29"}));
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
}

TEST_P(DataServersTest, ChangeOfARowSomeoneElseChangedIsRefusedAndKept)
{
    ownTables = QStringList{"qm_dc"};
    ASSERT_TRUE(run("drop table if exists qm_dc"));
    ASSERT_TRUE(run("create table qm_dc (id integer primary key, name varchar(40))"));
    ASSERT_TRUE(run("insert into qm_dc values (1, 'Ann'), (2, 'Bob')"));
    showTable("qm_dc");
    TClientDataSet& rows = *window->PageData->clData;
    // The page now holds 'Anna' as the new value and still 'Ann' as the old one. The tab's update
    // below changes the server's row, so the old value no longer matches.
    rows.setFieldText(0, rows.fieldIndex("name"), "Anna");
    ASSERT_TRUE(run("update qm_dc set name = 'Annie' where id = 1")); // another session
    prompts.asked.clear();
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.contains("another user")) << prompts.asked[0].text.toStdString();
    // The refused change stays pending, so the user loses nothing. The server keeps 'Annie', as
    // the next check shows.
    EXPECT_EQ(rows.ChangeCount(), 1);
    prompts.asked.clear();
    EXPECT_EQ(column("qm_dc", "name"), QStringList({"Annie", "Bob"}));
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
}

// Every kind of value goes to a CSV file from the Data page and comes back the same.
TEST_P(DataServersTest, EveryValueKindMakesTheCsvRoundTrip)
{
    const bool pg = QLatin1String(GetParam().env) == QLatin1String("PG");
    // Both arguments are filled in at once: "%1" is replaced by itself and "%2" by the binary
    // type. The result is still a template, whose table name create.arg() supplies later.
    const QString create = QStringLiteral("create table %1 (id integer primary key, s text, "
                                          "v varchar(30), d decimal(40,20), b %2, day date, ok boolean)")
                               .arg("%1", pg ? "bytea" : "blob");
    ownTables = QStringList{"qm_csv", "qm_csv2"};
    ASSERT_TRUE(run("drop table if exists qm_csv"));
    ASSERT_TRUE(run("drop table if exists qm_csv2"));
    ASSERT_TRUE(run(create.arg("qm_csv")));
    ASSERT_TRUE(run(create.arg("qm_csv2")));
    const QString bytes = pg ? "'\\x00ff0a0d22'" : "x'00ff0a0d22'";
    // Bytes of length zero, which must not come back as NULL; rows 1 and 4 hold the real NULLs in
    // that column.
    const QString noBytes = pg ? "'\\x'" : "x''";
    // PostgreSQL reads \r and \n as escapes only in a literal with the E prefix, while MariaDB
    // does so in a plain one. Either way the stored text contains both a CRLF and a lone LF.
    const QString lines = pg ? "E'two\\r\\nlines\\nlf'" : "'two\\r\\nlines\\nlf'";
    // The rows set pairs against each other that a text format easily confuses: NULL and empty
    // text, a comma, quotes and line breaks inside a value, blanks at both ends. The decimals use
    // all 20 places after the point, so a detour through a double would change them.
    ASSERT_TRUE(run(
        QStringLiteral("insert into qm_csv values (1, null, '', null, null, null, null), "
                       "(2, '', 'a,b', 12345678901234567890.12345678901234567890, %1, '2024-02-29', true), "
                       "(3, 'say \"hi\"', '  blanks  ', -0.00000000000000000001, %2, null, false), "
                       "(4, %3, 'Иван Ёж', 0, null, null, null)")
            .arg(bytes, noBytes, lines)));
    expectNoBoxes();
    showTable("qm_csv");
    const QString file = defs.path("qm_csv.csv");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    ASSERT_TRUE(window->runAction(window->acSaveResult));
    ASSERT_TRUE(waitUntil([&] { return !window->PageData->dataExportRunning(); }));
    expectNoBoxes();

    showTable("qm_csv2");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    ASSERT_TRUE(window->runAction(window->acLoadFromFile));
    expectNoBoxes();
    EXPECT_EQ(window->PageData->clData->ChangeCount(), 4);
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    expectNoBoxes();
    // The columns are compared one at a time, so a failure names the kind of value that did not
    // survive the trip.
    for (const char* field : {"s", "v", "d", "b", "day", "ok"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(column("qm_csv2", field), column("qm_csv", field));
    }
    // A comparison with fixed values, since two equal tables alone would not show that NULL and
    // the empty text were told apart in the first place.
    EXPECT_EQ(column("qm_csv", "s"), QStringList({"NULL", "", "say \"hi\"", "two\r\nlines\nlf"}));
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
}

// After an apply an inserted row shows what the server stored: the key it generated
// (RETURNING on PostgreSQL, the last insert id on MariaDB) and the columns' defaults, so the
// row can be edited again at once.
TEST_P(DataServersTest, InsertedRowShowsTheGeneratedKeyAndDefaults)
{
    ownTables = QStringList{"qm_di"};
    const bool pg = std::string(GetParam().name) == "PostgreSQL";
    ASSERT_TRUE(run("drop table if exists qm_di"));
    // Only the key's declaration differs between the servers: serial draws from a sequence,
    // auto_increment from the table's counter. Both start at 1, which goes to 'Ann'.
    ASSERT_TRUE(run(QStringLiteral("create table qm_di (id %1 primary key, name varchar(40), "
                                   "made varchar(10) default 'now', n integer default 7)")
                        .arg(pg ? "serial" : "integer auto_increment")));
    ASSERT_TRUE(run("insert into qm_di (name) values ('Ann')"));
    showTable("qm_di");
    TClientDataSet& rows = *window->PageData->clData;
    const int name = rows.fieldIndex("name");
    // Both rows are added before a single apply, so each must be given its own generated key, not
    // the last one twice.
    for (const char* typed : {"Eve", "Max"}) {
        const int added = rows.appendRow();
        rows.setFieldText(added, name, typed);
        rows.post();
    }
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    expectNoBoxes();
    ASSERT_EQ(rows.rowCount(), 3);
    // The keys follow Ann's 1. The values 'now' and 7 are the declared defaults, which nobody
    // typed into the page.
    const QStringList stored[] = {{"2", "Eve", "now", "7"}, {"3", "Max", "now", "7"}};
    for (int r = 1; r < 3; ++r) {
        QStringList got;
        for (const char* f : {"id", "name", "made", "n"})
            got << rows.fieldText(r, rows.fieldIndex(f));
        EXPECT_EQ(got, stored[r - 1]) << "row " << r;
    }
    // An update finds its row by the values the page holds. It can succeed only if the key and
    // defaults shown are those the server stored.
    rows.setFieldText(1, rows.fieldIndex("n"), "8");
    ASSERT_TRUE(window->runAction(window->acApplyUpdates));
    expectNoBoxes();
    EXPECT_EQ(column("qm_di", "n"), QStringList({"7", "8", "7"}));
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
}

// A table far longer than what the page has read: its result stays open (on MariaDB streamed
// from the server, which then holds the connection) while the page's session applies an edit and
// an insertion, reads the inserted row back and the tree reads the table's structure; Refresh
// drops the half-read result and reads again.
TEST_P(DataServersTest, BigTableIsEditedAppliedAndRefreshedWhileRowsAreUnread)
{
    ownTables = QStringList{"qm_big"};
    const bool pg = std::string(GetParam().name) == "PostgreSQL";
    ASSERT_TRUE(run("drop table if exists qm_big"));
    ASSERT_TRUE(run(QStringLiteral("create table qm_big (id %1 primary key, name varchar(40))")
                        .arg(pg ? "serial" : "integer auto_increment")));
    // Each server makes its 100000 rows itself: PostgreSQL with generate_series, MariaDB with a
    // table of its sequence engine. Inserting them one by one would take far longer.
    ASSERT_TRUE(
        run(pg ? "insert into qm_big (id, name) select x, 'row ' || x from generate_series(1, 100000) x"
               : "insert into qm_big (id, name) select seq, concat('row ', seq) from seq_1_to_100000"));
    // Ids given explicitly do not advance the sequence behind a serial column. Without this the
    // first insertion from the page would draw 1 and collide with an existing row; with it the
    // next key is 100001.
    if (pg)
        ASSERT_TRUE(run("select setval('qm_big_id_seq', 100000)"));
    expectNoBoxes();
    showTable("qm_big");
    TClientDataSet& rows = *window->PageData->clData;
    ASSERT_LT(rows.rowCount(), 1000) << "read in packets";
    const int name = rows.fieldIndex("name");
    const auto found = window->TreeView->findItems("qm_big", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const int id = rows.fieldIndex("id");
    QStringList editedIds;
    // Two rounds, because the second starts from the result that Refresh opened: everything must
    // work on a result read again just as on the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->TreeView->LoadTableStructure(found.first());
        const QString edited = QStringLiteral("edited %1").arg(round);
        // The key is noted because the page's query promises no order. After the first update the
        // server may return the rows differently, so row 1 of the second round need not have id 2.
        editedIds << rows.fieldText(round, id);
        rows.setFieldText(round, name, edited);
        const int added = rows.appendRow();
        rows.setFieldText(added, name, QStringLiteral("added %1").arg(round));
        rows.post();
        ASSERT_TRUE(window->runAction(window->acApplyUpdates));
        expectNoBoxes();
        EXPECT_EQ(rows.ChangeCount(), 0);
        // Round 0 gets 100001 and round 1 gets 100002.
        EXPECT_EQ(rows.fieldText(added, rows.fieldIndex("id")), QString::number(100001 + round))
            << "the inserted row read back with its key";
        // The page reads on from where it was.
        const int before = rows.rowCount();
        // Neither the edit nor the insertion may move the reading position: exactly one more
        // packet is added to the rows already shown, the appended row among them.
        rows.fetchMore({});
        EXPECT_EQ(rows.rowCount(), before + int(TQuery::PacketRecords));
        EXPECT_EQ(rows.fieldText(round, name), edited);
        ASSERT_TRUE(window->runAction(window->acRefreshData));
        expectNoBoxes();
        ASSERT_TRUE(rows.isOpen());
        ASSERT_LT(rows.rowCount(), 1000) << "read again after Refresh";
    }
    // Read in the tab, on another session: the two edited rows and the second insertion. Generated
    // keys are above the original ones, so the order by id puts "added 1" last.
    ASSERT_TRUE(
        run("select name from qm_big where id in (" + editedIds.join(u',') + ", 100002) order by id"));
    ASSERT_EQ(tab->result().rowCount(), 3);
    EXPECT_EQ(tab->result().value(0, 0).toString(), "edited 0");
    EXPECT_EQ(tab->result().value(1, 0).toString(), "edited 1");
    EXPECT_EQ(tab->result().value(2, 0).toString(), "added 1");
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
}

// Fields of a table the tree never opened are read on the completion's own session.
TEST_P(DataServersTest, CompletionReadsMissingFieldsOnItsOwnSession)
{
    ownTables = QStringList{"qm_cf"};
    ASSERT_TRUE(run("drop table if exists qm_cf"));
    ASSERT_TRUE(run("create table qm_cf (id integer primary key, first_name varchar(40))"));
    // Lists the table in the tree without opening it, so its fields are still unknown when the
    // completion asks for them.
    ASSERT_TRUE(window->TreeView->LoadTables("qm_cf", true));
    TSynEdit& e = *tab->Editor;
    e.setLines({"select x. from qm_cf x"});
    // "select x." has nine characters, so column 10, counted from 1, is the place just behind the
    // dot. The alias x must be resolved to qm_cf from the text that follows the caret.
    e.setCaret(1, 10);
    e.showCompletion();
    ASSERT_TRUE(waitUntil([&] { return e.completionActive(); }));
    // The list is in alphabetical order, not in that of the table, where id comes first.
    EXPECT_EQ(e.completionItems(), QStringList({"first_name", "id"}));
    e.clear();
    expectNoBoxes();
}

// Names and values that read as SQL: each must stay one identifier or one literal.
class DataNamesTest : public DataServersTest {
protected:
    // On the main session: the query tab would scan the ":" of a quoted name for a parameter.
    bool direct(const QString& sql)
    {
        // A failure is reported with the statement and the server's message, because the callers'
        // ASSERT_TRUE would show only that it was false.
        QSqlQuery q(dm.MainSession.db());
        if (q.exec(sql))
            return true;
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return false;
    }
    // Lines end in CRLF, so a lone LF inside a value does not split one. Empty lines are dropped,
    // including the one after the last CRLF. A file that cannot be opened gives a single marker
    // line.
    QStringList fileLines(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {"(no file)"};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // The extension of the file decides the format. A dialog answer is queued except for .dbf. The
    // wait begins only if the action ran; otherwise the result is false at once.
    bool exportDataPage(const QString& file)
    {
        prompts.answerFile(file);
        if (!file.endsWith(".dbf"))
            prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        return window->runAction(window->acSaveResult)
               && waitUntil([&] { return !window->PageData->dataExportRunning(); });
    }
};

TEST_P(DataNamesTest, HostileTableNamesAreListedShownEditedExportedAndLoadedAsThemselves)
{
    const QString victim = "qm_hv";
    // The column's name contains a semicolon, a blank and double quotes, so it too is valid SQL
    // only when quoted.
    const QString col = R"(c; x"y)";
    // The first name would drop qm_hv if it reached the server unquoted. The second holds both
    // kinds of quote and a colon, which could be taken for a parameter.
    QStringList names{"qm_hn; drop table qm_hv", R"(qm_hn "q'uo:te)"};
    if (mysql())
        names << "qm_hn`back`tick";
    // The victim goes in as it is and the others quoted, since the list is used as SQL text both
    // here and in TearDown.
    ownTables = QStringList{victim};
    for (const QString& n : names)
        ownTables << quoted(n);
    for (const QString& t : std::as_const(ownTables))
        ASSERT_TRUE(direct("drop table if exists " + t));
    ASSERT_TRUE(direct("create table qm_hv (id integer primary key)"));
    ASSERT_TRUE(direct("insert into qm_hv values (1)"));
    for (const QString& name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        const QString table = quoted(name);
        ASSERT_TRUE(
            direct("create table " + table + " (id integer primary key, " + quoted(col) + " varchar(20))"));
        ASSERT_TRUE(direct("insert into " + table + " values (1, 'a:b'), (2, 'b')"));
        expectNoBoxes();

        showTable(name);
        TClientDataSet& rows = *window->PageData->clData;
        ASSERT_EQ(rows.rowCount(), 2);
        const int c = rows.fieldIndex(col);
        ASSERT_GE(c, 0);
        // The first click on a title sorts ascending and the second descending, so two are needed
        // for the DESC expected below.
        window->PageData->GridDataTitleClick(c);
        window->PageData->GridDataTitleClick(c);
        EXPECT_EQ(window->statusText(1), "ORDER BY " + quoted(col) + " DESC");
        // In descending order 'b' comes before 'a:b', so row 0 is id 2 and row 1 is id 1. The edit
        // that follows therefore changes id 1.
        EXPECT_EQ(rows.fieldText(0, c), "b");

        rows.setFieldText(1, c, "a:b [x:y]");
        const int added = rows.appendRow();
        rows.setFieldText(added, rows.fieldIndex("id"), "3");
        rows.setFieldText(added, c, "it's");
        rows.post();
        ASSERT_TRUE(window->runAction(window->acApplyUpdates));
        expectNoBoxes();
        // Read on the main session, since the query tab would look for parameters in the quoted
        // names. By id the rows are the edited one, the untouched one and the added one.
        QStringList stored;
        {
            QSqlQuery q(dm.MainSession.db());
            EXPECT_TRUE(q.exec("select " + quoted(col) + " from " + table + " order by id"));
            while (q.next())
                stored << q.value(0).toString();
        }
        EXPECT_EQ(stored, QStringList({"a:b [x:y]", "b", "it's"}));

        // The index in front, as in "0hostile" and "1hostile", gives each table its own files; the
        // table's name itself may not be usable as a file name.
        const QString file = defs.path(QString::number(names.indexOf(name)) + "hostile");
        const QString script = file + ".sql";
        ASSERT_TRUE(exportDataPage(script));
        expectNoBoxes();
        const QStringList lines = fileLines(script);
        ASSERT_EQ(lines.size(), 3);
        // Only names that need it are quoted: id stands bare next to the quoted column.
        EXPECT_TRUE(lines[0].startsWith("INSERT INTO " + table + " (id, " + quoted(col) + ") VALUES("))
            << lines[0].toStdString();

        const QString text = file + ".txt";
        ASSERT_TRUE(exportDataPage(text));
        expectNoBoxes();
        prompts.answerFile(text);
        prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        ASSERT_TRUE(window->runAction(window->acLoadFromFile));
        expectNoBoxes();
        // The rows are loaded into the table they came from and stay pending as three insertions.
        EXPECT_EQ(rows.ChangeCount(), 3);
        // Rows 0 to 2 are the page's own, so the loaded ones begin at row 3. The export keeps the
        // descending order, in which "it's" precedes "b" and "a:b [x:y]".
        EXPECT_EQ(rows.fieldText(3, c), "it's") << "loaded as exported, in the page's order";
        // The loaded rows carry the ids 1 to 3 that the table already has, so they are discarded
        // and not applied.
        ASSERT_TRUE(window->runAction(window->acCancelUpdates));
    }
    window->PageControl->setCurrentIndex(0);
    window->PageData->CloseDataPage();
    EXPECT_EQ(column(victim, "id"), QStringList({"1"})) << "nothing else touched";
    expectNoBoxes();
}

TEST_P(DataNamesTest, SqlScriptOfAQueryTabRunsBackToTheSameRows)
{
    const QString src = "qm_ss", copy = "qm_ss_copy";
    ownTables = QStringList{src, copy, "qm_sv"};
    for (const QString& t : std::as_const(ownTables))
        ASSERT_TRUE(run("drop table if exists " + t));
    // Each server's own type for bytes; the rest of the declaration is the same for all three.
    const QString blob = sqlite() ? "blob" : mysql() ? "longblob" : "bytea";
    const QString columns = "(id integer primary key, n integer, t varchar(60), b " + blob
                            + ", f boolean, d decimal(12,4), r real)";
    // A table with one row that the text value below tries to drop. It is read at the end to see
    // that the text was never run as SQL.
    ASSERT_TRUE(run("create table qm_sv (id integer)"));
    ASSERT_TRUE(run("insert into qm_sv values (1)"));
    ASSERT_TRUE(run("create table " + src + columns));
    ASSERT_TRUE(run("create table " + copy + columns));
    const bool pg = GetParam().env == QLatin1String("PG");
    // it's \' ); drop table qm_sv; --   as this server's literal
    const QString text = mysql() ? R"('it''s \\'' ); drop table qm_sv; --')"
                                 : R"('it''s \'' ); drop table qm_sv; --')";
    // PostgreSQL needs the cast to bytea, while the X'...' form is a binary literal on SQLite and
    // MariaDB.
    const QString bytes = pg ? R"('\x0027ff5c0d0a3b'::bytea)" : "X'0027ff5c0d0a3b'";
    const QString empty = pg ? "''::bytea" : "X''";
    // The first row fills every column. The second mixes NULLs with an empty text and empty bytes,
    // which the script has to write differently from NULL.
    ASSERT_TRUE(run("insert into " + src + " values (1, 7, " + text + ", " + bytes
                    + ", true, 1234.5678, -1.5), (2, NULL, '', " + empty + ", false, NULL, NULL)"));
    if (sqlite()) // SQLite keeps any value in any column: text where a number belongs
        ASSERT_TRUE(run("insert into " + src
                        + " values (3, '0, NULL); drop table qm_sv; --', "
                          "NULL, NULL, NULL, NULL, NULL)"));
    expectNoBoxes();

    ASSERT_TRUE(run("select * from " + src + " order by id"));
    // The file's name is the only place where the export is told about the copy, so the script's
    // INSERTs must take their table from it. Run back, they fill qm_ss_copy and leave the source
    // alone.
    const QString file = defs.path(copy + ".sql");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    tab->btnSaveRes->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->isExporting(); }));
    expectNoBoxes();
    const QStringList lines = fileLines(file);
    // One statement per row, and SQLite has the extra third row. Were the line break rule broken
    // by a value, the count would differ.
    ASSERT_EQ(lines.size(), sqlite() ? 3 : 2);
    // Each line is run as a statement of its own in the tab. This replaces the result that was
    // exported, which is why the export had to finish first.
    for (const QString& line : lines)
        ASSERT_TRUE(run(line)) << line.toStdString();
    expectNoBoxes();
    for (const char* field : {"n", "t", "b", "f", "d", "r"})
        EXPECT_EQ(column(copy, field), column(src, field)) << field;
    // The bytes are shown as text with one Latin-1 character for each byte, so the expected string
    // is built from the same hex digits.
    EXPECT_EQ(column(copy, "b").value(0), QString::fromLatin1(QByteArray::fromHex("0027ff5c0d0a3b")));
    EXPECT_EQ(column(src, "t").value(0), R"(it's \' ); drop table qm_sv; --)");
    // The booleans read "True" and "False" on all three servers. SQLite's third row left f NULL.
    QStringList flags{"True", "False"};
    if (sqlite())
        flags << "NULL";
    EXPECT_EQ(column(src, "f"), flags);
    EXPECT_EQ(column("qm_sv", "id"), QStringList({"1"})) << "nothing else touched";
}

TEST_P(DataNamesTest, QueryTabExportNeverRunsTheStatementAgain)
{
    ownTables = QStringList{"qm_log"};
    ASSERT_TRUE(run("drop table if exists qm_log"));
    ASSERT_TRUE(run("create table qm_log (id integer, v integer)"));
    // A statement that changes data and also returns rows. Running it again for the export would
    // insert them a second time.
    ASSERT_TRUE(run("insert into qm_log (id, v) values (1, 1), (2, 2), (3, 3) returning v"));
    // Waits for all three rows, so the count compared after the export is a settled one.
    ASSERT_TRUE(waitUntil([&] { return tab->result().rowCount() == 3 || tab->result().eof(); }));
    const QString file = defs.path("log.txt");
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    tab->btnSaveRes->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->isExporting(); }));
    expectNoBoxes();
    EXPECT_EQ(fileLines(file).size(), 4) << "the header and three rows";
    EXPECT_EQ(tab->result().rowCount(), 3) << "the grid keeps the rows it had";
    // A second run would have left six rows, each value twice.
    EXPECT_EQ(column("qm_log", "v"), QStringList({"1", "2", "3"}));
}

// Being a suite of its own, DataNamesTest runs only the tests declared under its name, not those
// it inherits the fixture from. These also work on SQLite.
INSTANTIATE_TEST_SUITE_P(Servers, DataNamesTest,
                         ::testing::Values(Server{"SQLite", "SQLite", "SL"},
                                           Server{"PostgreSQL", "PostgreSQL", "PG"},
                                           Server{"MariaDB", "MySQL", "MY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite is not in this list: the tests use auto_increment, generate_series or MariaDB's sequence
// tables, which it does not offer in this form.
INSTANTIATE_TEST_SUITE_P(Servers, DataServersTest,
                         ::testing::Values(Server{"PostgreSQL", "PostgreSQL", "PG"},
                                           Server{"MariaDB", "MySQL", "MY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Firebird's sample database may only be read here: its rows on the Data page, sorted by a
// title click and exported on the export job's own session.
TEST(DataFirebirdTest, SampleRowsAreReadSortedAndExported)
{
    const QString database = qEnvironmentVariable("QM_FB_DB");
    ASSERT_FALSE(database.isEmpty()) << "run the tests through `make test`";
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TDM dm{settings};
    TIniFile(defs.connections()).writeString("FB", "DriverName", "Firebird");
    TIniFile(defs.connections()).writeString("FB", "Database", database);
    ASSERT_TRUE(ConnectMainSession(dm, prompts, "FB", qEnvironmentVariable("QM_FB_USER"),
                                   qEnvironmentVariable("QM_FB_PASSWORD")));
    {
        // The inner block destroys the window before the main session is disconnected below, as
        // the window works on that session.
        TfMain window(dm, prompts);
        window.show();
        ASSERT_TRUE(window.TreeView->LoadTables("COUNTRY", true));
        const auto found = window.TreeView->findItems("COUNTRY", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        window.TreeView->setCurrentItem(found.first());
        window.PageControl->setCurrentIndex(1);
        QApplication::processEvents();
        TClientDataSet& rows = *window.PageData->clData;
        ASSERT_TRUE(rows.isOpen());
        const int country = rows.fieldIndex("COUNTRY");
        ASSERT_GE(country, 0);
        // As in the other tests, the second click turns the order to descending, so 'USA' must
        // come first.
        window.PageData->GridDataTitleClick(country);
        window.PageData->GridDataTitleClick(country);
        EXPECT_EQ(window.statusText(1), "ORDER BY COUNTRY DESC");
        EXPECT_EQ(rows.fieldText(0, country), "USA");

        const QString file = defs.path("country.sql");
        prompts.answerFile(file);
        prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        ASSERT_TRUE(window.runAction(window.acSaveResult));
        ASSERT_TRUE(WaitUntil([&] { return !window.PageData->dataExportRunning(); }));
        for (const auto& a : prompts.asked)
            EXPECT_NE(a.kind, TScriptedPrompts::Kind::Message) << a.text.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // The export reads the table on its own session, so its number of lines is compared with
        // the rows on the page. The first line must be the page's first row, which shows that the
        // sort order went along.
        EXPECT_EQ(lines.size(), rows.rowCount());
        EXPECT_EQ(lines.value(0), "INSERT INTO COUNTRY (COUNTRY, CURRENCY) VALUES('USA', 'Dollar');");
        window.PageControl->setCurrentIndex(0);
    }
    // Waits for the export jobs to end before the main session is disconnected.
    WaitForSaveJobs();
    DisconnectMainSession(dm);
}

} // namespace

namespace {

// Firebird hands fixed-point values over as doubles; they come back with the server's digits.
TEST(DataFirebirdTest, FixedPointValuesKeepTheServersDigitsAndScale)
{
    const QString database = qEnvironmentVariable("QM_FB_DB");
    ASSERT_FALSE(database.isEmpty()) << "run the tests through `make test`";
    TSession session;
    session.config().LibraryName = QStringLiteral("QIBASE");
    session.config().Params.set("Database", database);
    session.config().Params.set("User_Name", qEnvironmentVariable("QM_FB_USER"));
    session.config().Params.set("Password", qEnvironmentVariable("QM_FB_PASSWORD"));
    session.open();
    TQuery query(session);
    // Three cases of scale: a cast with 2 decimals, a stored column, and a small negative value
    // with 4. The where clause selects a single department, so exactly one row comes back.
    query.setSQL({"select cast(1234567.89 as numeric(12,2)) as A, BUDGET, "
                  "cast(-0.05 as decimal(18,4)) as C from DEPARTMENT where DEPT_NO = '000'"});
    query.open();
    const TRowPacket rows = query.fetch();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(FieldText(rows[0][0]), "1234567.89");
    EXPECT_EQ(FieldText(rows[0][1]), "1000000.00");
    // The declared scale of 4 decides the number of digits: -0.05 is shown as "-0.0500". The zeros
    // cannot come from the double, which has lost them.
    EXPECT_EQ(FieldText(rows[0][2]), "-0.0500");
}

} // namespace

namespace {

// PostgreSQL's numeric without declared digits: no column or field size is known, so a value
// that does not fit stops the export instead of being cut or rounded.
TEST(DataPostgresTest, UnconstrainedNumericThatDoesNotFitStopsTheExport)
{
    ASSERT_FALSE(qEnvironmentVariable("QM_PG_HOST").isEmpty()) << "run the tests through `make test`";
    TSession session;
    session.config().LibraryName = QStringLiteral("QPSQL");
    for (auto [key, env] : {std::pair{"HostName", "QM_PG_HOST"},
                            {"Port", "QM_PG_PORT"},
                            {"Database", "QM_PG_DB"},
                            {"User_Name", "QM_PG_USER"},
                            {"Password", "QM_PG_PASSWORD"}})
        session.config().Params.set(key, qEnvironmentVariable(env));
    session.open();
    TDefinitionsFixture defs;
    // The file's extension chooses the format, value is the number that does not fit, and box is
    // the message expected for it.
    struct Case {
        const char* file;
        const char* value;
        const char* box;
    } const cases[] = {
        {"n.txt", "12345678901234567890.123456789",
         "Field v, row 2: the value 12345678901234567890.123456789 is wider than its 25 characters"},
        {"n.dbf", "1.23456789", "Field v, row 2: '1.23456789' has more than the field's 4 decimals"},
    };
    // The text value has 20 digits, the point and 9 decimals, 30 characters against a width of 25.
    // The dbf value has 8 decimals against 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TQuery query(session);
        // The values before and after the second would fit. The message must name row 2, and the
        // export must stop there without a second one.
        query.setSQL({QStringLiteral("select v from (values (1, 1.5::numeric), (2, %1::numeric), "
                                     "(3, 2::numeric)) as t(k, v) order by k")
                          .arg(QLatin1String(c.value))});
        QStringList boxes;
        // The export takes a flag through which it can be stopped from outside. It stays false
        // here, so only the value itself can end the run.
        const std::atomic_bool stop{false};
        // RunExport works in the calling thread, so boxes is complete when it returns. The first
        // hook is left empty and the second collects the messages.
        RunExport(query, TExportRequest{defs.path(c.file), "t", false}, stop,
                  TExportHooks{{}, [&](const QString& text) { boxes.append(text); }});
        EXPECT_EQ(boxes, QStringList{"Exporting error:\n\r" + QLatin1String(c.box)});
    }
}

} // namespace

namespace {

// QMARIADB is the same driver as QMYSQL: an edit that the server stores as the value it already
// held (1.5 into a 1.50) still counts as the one row it matched, under either name.
TEST(DataMariaDbTest, EditToTheStoredValueIsAppliedUnderEitherDriverName)
{
    ASSERT_FALSE(qEnvironmentVariable("QM_MY_HOST").isEmpty()) << "run the tests through `make test`";
    // Everything is repeated under each name with a new session, so a check that knows only one of
    // the two names would fail in the other pass.
    for (const char* driver : {"QMYSQL", "QMARIADB"}) {
        SCOPED_TRACE(driver);
        TSession session;
        session.config().LibraryName = QLatin1String(driver);
        for (auto [key, env] : {std::pair{"HostName", "QM_MY_HOST"},
                                {"Port", "QM_MY_PORT"},
                                {"Database", "QM_MY_DB"},
                                {"User_Name", "QM_MY_USER"},
                                {"Password", "QM_MY_PASSWORD"}})
            session.config().Params.set(key, qEnvironmentVariable(env));
        session.open();
        // The driver's name in lower case makes the tables differ: qm_found_qmysql and
        // qm_found_qmariadb.
        const QString table = QStringLiteral("qm_found_%1").arg(QString::fromLatin1(driver).toLower());
        QSqlQuery q(session.db());
        ASSERT_TRUE(q.exec("drop table if exists " + table));
        ASSERT_TRUE(q.exec("create table " + table + " (id integer primary key, amount decimal(12,2))"));
        ASSERT_TRUE(q.exec("insert into " + table + " values (1, 1.50)"));
        {
            // The data set lives in an inner block, so its result on the table is gone before the
            // table is dropped.
            TClientDataSet rows(session);
            rows.setStatement({"select * from", table, QString(), QString()});
            rows.open();
            // By default a MySQL client is told the number of rows changed, which is 0 when 1.5 is
            // written over 1.50. Taken for the number of rows found, that would look like a row
            // someone else had altered.
            rows.setFieldText(0, rows.fieldIndex("amount"), "1.5");
            // An empty list means that no change was refused, and the count of 0 that the pending
            // edit is gone.
            EXPECT_EQ(rows.ApplyUpdates(), QStringList());
            EXPECT_EQ(rows.ChangeCount(), 0);
        }
        q.exec("drop table " + table);
    }
}

} // namespace
