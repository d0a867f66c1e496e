/*
 * Drives the Data page of the main window over a small shop database: title sorting, cached edits,
 * the memo viewer, export and load, and the export of a query tab. A test opens the window, acts
 * through its actions or widgets, and then checks the row set, the database itself through
 * tableRows, and the boxes recorded in prompts.asked. Answers are queued before the action that
 * asks for them, and the recorded boxes are read by index afterwards. An export goes on after its
 * action returns, so a test waits with waitUntil before it reads the file.
 */
#include "TDataPageFixture.h"

#include "data/TClientDataSet.h"
#include "export/TSaveThread.h"
#include "export/uParamQResult.h"

#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace quillmark;

namespace {

using DataPageTest = TDataPageFixture;

TEST_F(DataPageTest, TitleClicksSortAndAnotherTableStartsUnsorted)
{
    TfMain& w = showData();
    ASSERT_TRUE(rows().isOpen());
    EXPECT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(w.PageData->dataStatement().lines, QStringList({"select * from", "customers", "", ""}));
    const int name = rows().fieldIndex("name");
    const int id = rows().fieldIndex("id");
    // The clicks build on each other, so their order matters. Name sorts ascending, a second click
    // on it turns to DESC and puts Bob first, and a third turns back. The click on id then starts
    // ascending instead of flipping the last direction.
    const struct {
        int column;
        const char* clause;
        const char* first;
    } clicks[] = {
        {name, "ORDER BY name", "Ann"},
        {name, "ORDER BY name DESC", "Bob"},
        {name, "ORDER BY name", "Ann"},
        {id, "ORDER BY id", "Ann"},
    };
    for (const auto& c : clicks) {
        // sectionClicked is a signal of the header; calling it emits it, which reaches the page's
        // handler without a mouse event.
        w.PageData->GridData->horizontalHeader()->sectionClicked(c.column);
        EXPECT_EQ(w.statusText(1), c.clause);
        EXPECT_EQ(rows().fieldText(0, name), c.first) << c.clause;
    }
    select("orders");
    EXPECT_EQ(w.PageData->dataStatement().sortClause(), "");
    select("customers");
    EXPECT_EQ(w.PageData->dataStatement().sortClause(), "") << "the old sort is not restored";
    EXPECT_EQ(w.statusText(1), "");
}

TEST_F(DataPageTest, CachedChangesSurvivePageSwitchesAndFieldNodesUntilRefresh)
{
    TfMain& w = showData();
    // The field nodes sit below their table, so customers is opened and pending events are run
    // before "note" is selected further down.
    w.TreeView->findItems("customers", Qt::MatchExactly).first()->setExpanded(true);
    QApplication::processEvents();
    // The edit stays in the client rows and counts as one change. The current cell moves to the
    // second row so that the checks after the page switches can tell a kept position from a reset
    // one.
    rows().setData(rows().index(1, rows().fieldIndex("name")), "Bobby");
    w.PageData->GridData->setCurrentIndex(rows().index(1, 1));
    ASSERT_EQ(rows().ChangeCount(), 1);

    w.PageControl->setCurrentIndex(0);
    w.PageControl->setCurrentIndex(1);
    select("note"); // a field of the shown table
    EXPECT_EQ(rows().ChangeCount(), 1);
    EXPECT_EQ(w.PageData->GridData->currentIndex().row(), 1);
    w.UpdateActions();
    EXPECT_TRUE(action("acApplyUpdates")->isEnabled());

    EXPECT_TRUE(prompts.asked.empty());

    // No drops the cached edit, and the refresh reads the row again, so "Bobby" becomes "Bob".
    prompts.answerButton(QMessageBox::No);
    ASSERT_TRUE(w.runAction(action("acRefreshData")));
    EXPECT_EQ(rows().ChangeCount(), 0);
    EXPECT_EQ(rows().fieldText(1, 1), "Bob");
    ASSERT_EQ(prompts.asked.size(), 1u) << "Refresh asks before it drops them";
    EXPECT_EQ(prompts.asked[0].text, "1 change not applied! Apply?");
}

TEST_F(DataPageTest, ApplyWritesTheChangesAndCancelDropsThem)
{
    TfMain& w = showData();
    EXPECT_FALSE(w.runAction(action("acApplyUpdates"))) << "nothing cached: disabled";

    // One edited row and one inserted row go through the same Apply. The new row is posted first,
    // which ends its editing.
    rows().setData(rows().index(0, rows().fieldIndex("name")), "Anna");
    const int added = rows().appendRow();
    rows().setFieldText(added, rows().fieldIndex("id"), "3");
    rows().setFieldText(added, rows().fieldIndex("name"), "Cy");
    rows().post();
    ASSERT_TRUE(w.runAction(action("acApplyUpdates")));
    EXPECT_TRUE(prompts.asked.empty());
    // Read with a query of its own, so this proves the database was written and not just the grid.
    EXPECT_EQ(tableRows("select name from customers order by id"), QStringList({"Anna", "Bob", "Cy"}));

    // The deletion is only cached; Cancel brings the row back, so the count is 3 again and no
    // change is left.
    rows().deleteRow(0);
    ASSERT_TRUE(w.runAction(action("acCancelUpdates")));
    EXPECT_EQ(rows().rowCount(), 3);
    EXPECT_EQ(rows().ChangeCount(), 0);
}

TEST_F(DataPageTest, ReadOnlyPageRefusesEveryChange)
{
    // Written before showData, so the page is read-only from the first table it shows.
    settings->write(settings::ReadOnlyDataTab, true);
    TfMain& w = showData();
    const QModelIndex cell = rows().index(0, 1);
    // The missing flag keeps the grid from opening an editor; setData is tried as well because
    // code can call it without looking at the flags.
    EXPECT_FALSE(rows().flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(rows().setData(cell, "x"));
    w.UpdateActions();
    EXPECT_FALSE(action("acApplyUpdates")->isEnabled());
    EXPECT_FALSE(action("acCancelUpdates")->isEnabled());
    EXPECT_EQ(tableRows("select name from customers where id = 1"), QStringList({"Ann"}));
}

TEST_F(DataPageTest, MemoViewerShowsTheWholeCurrentCellAndWritesBack)
{
    TfMain& w = showData();
    action("acShowMemoView")->setChecked(true);
    // setChecked emits toggled but not triggered, so the handler is called directly.
    w.PageData->acShowMemoViewExecute();
    const int note = rows().fieldIndex("note");
    w.PageData->GridData->setCurrentIndex(rows().index(1, note));
    EXPECT_EQ(w.PageData->MemoView->toPlainText(), "long note");
    w.PageData->GridData->setCurrentIndex(rows().index(1, rows().fieldIndex("name")));
    EXPECT_EQ(w.PageData->MemoView->toPlainText(), "Bob");

    // Inserting over the selection edits the document as typing does. setPlainText would reset the
    // document and its modified state instead.
    w.PageData->MemoView->selectAll();
    w.PageData->MemoView->insertPlainText("Bob\nthe second line"); // as typed
    w.PageData->GridData->setCurrentIndex(rows().index(0, note));  // leaving the cell writes it
    EXPECT_EQ(rows().fieldText(1, rows().fieldIndex("name")), "Bob\nthe second line");
    // The first row has no note, so the viewer must be emptied and not keep the text of the cell
    // just left.
    EXPECT_EQ(w.PageData->MemoView->toPlainText(), "");
}

TEST_F(DataPageTest, RejectedStatementIsReportedAndNotRetriedUntilAnotherTable)
{
    // Changes the database file over a second connection, behind the window's back. The inner
    // block destroys the QSqlDatabase handle before removeDatabase, since a connection must not be
    // removed while a handle to it is alive.
    const auto onFile = [this](const char* sql) {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "odd");
            c.setDatabaseName(defs.path("shop.db"));
            c.open();
            QSqlQuery(c).exec(sql);
        }
        QSqlDatabase::removeDatabase("odd");
    };
    onFile("create table \"odd name\" (x integer)");
    TfMain& w = showData();
    onFile("drop table \"odd name\"");   // listed in the tree, gone from the database
    select("odd name");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(rows().isOpen());
    EXPECT_EQ(w.PageData->dataStatement().tableName(), "odd name");

    w.PageControl->setCurrentIndex(0);   // the Info page reports the missing table too
    ASSERT_EQ(prompts.asked.size(), 2u);
    w.PageControl->setCurrentIndex(1);
    EXPECT_FALSE(w.runAction(action("acRefreshData"))) << "Refresh stays disabled";
    EXPECT_EQ(prompts.asked.size(), 2u) << "no retry";

    // Showing another table clears the remembered failure, so selecting the missing table again
    // runs the statement and brings the third box.
    select("orders");
    select("odd name");
    EXPECT_EQ(prompts.asked.size(), 3u) << "another table first, then this one again";
}

TEST_F(DataPageTest, ExportThenLoadBringsTheRowsBackAsCachedInsertions)
{
    // The added rows cover what a fixed-width text file can lose: Cyrillic letters, a line feed
    // and a carriage return inside a field, and empty text and NULL in both text columns.
    exec({"insert into customers values (3, 'Иван', 'two\nlines'), (4, '', 'x\ry'), (5, null, '')"});
    TfMain& w = showData();
    const QString file = defs.path("customers.txt");
    prompts.answerFile(file);
    answerFormat(false);
    ASSERT_TRUE(w.runAction(action("acSaveResult")));
    EXPECT_EQ(prompts.asked[0].text, "Export to file...");
    EXPECT_EQ(prompts.asked[0].choices, QStringList({"customers",
                                                     "Text files (*.txt)|*.txt|Dbf files (*.dbf)|*.dbf|"
                                                     "Script files (*.sql)|*.sql|CSV files (*.csv)|*.csv|"
                                                     "All files (*.*)|*.*",
                                                     "txt"}));
    EXPECT_EQ(prompts.asked[1].text, "Export to file");
    EXPECT_TRUE(w.PageData->dataExportRunning());
    EXPECT_EQ(w.statusText(2), "Exporting to file...");
    ASSERT_TRUE(waitUntil([&] { return !w.PageData->dataExportRunning(); }));
    EXPECT_EQ(w.statusText(2), "");
    EXPECT_EQ(prompts.asked.size(), 2u) << "no box";
    // A heading is the name padded between angle brackets to the full column width: "id" at width
    // 25 gives "<", 23 characters and ">".
    const auto piece = [](const QString& name, int width) -> QString {
        return "<" + name.leftJustified(width - 2) + ">";
    };
    EXPECT_TRUE(
        fileText(file).startsWith(piece("id", 25) + piece("name", 40) + piece("note", 25) + "END_HEAD\r\n"));
    EXPECT_EQ(settings->read(settings::ResDir), defs.dir.path());

    // The same rows into an empty copy of the table, every row and field as it was.
    exec({"create table customers2 (id integer primary key, name varchar(40), note text)"});
    // customers2 was created after the tree was filled, so the tree is loaded again before the
    // table can be selected.
    w.TreeView->LoadTables(QString(), true);
    select("customers2");
    ASSERT_TRUE(rows().isOpen());
    prompts.asked.clear();
    prompts.answerFile(file);
    answerFormat(false);
    ASSERT_TRUE(w.runAction(action("acLoadFromFile")));
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].text, "Load from file");
    EXPECT_EQ(prompts.asked[0].choices, QStringList({"",
                                                     "Text files (*.txt)|*.txt|Dbf files (*.dbf)|*.dbf|"
                                                     "CSV files (*.csv)|*.csv|All files (*.*)|*.*",
                                                     "txt"}))
        << "a name typed without an extension gets .txt";
    EXPECT_EQ(prompts.asked[1].text, "Load data from text file");
    EXPECT_EQ(rows().rowCount(), 5);
    // Each loaded row is a cached insertion, hence 5 changes for 5 rows; the table itself stays
    // empty until Apply.
    EXPECT_EQ(rows().ChangeCount(), 5);
    ASSERT_TRUE(w.runAction(action("acApplyUpdates")));
    // In SQL, joining text with NULL gives NULL, so ifnull keeps the whole line readable and tells
    // NULL from empty text.
    const QString everything = "select id || '|' || ifnull(name, 'NULL') || '|' || ifnull(note, 'NULL') "
                               "from %1 order by id";
    EXPECT_EQ(
        tableRows(everything.arg("customers2")),
        QStringList({"1|Ann|NULL", "2|Bob|long note", "3|Иван|two\nlines", "4|NULL|x\ry", "5|NULL|NULL"}))
        << "an empty text and a NULL both come back as NULL: the file has blanks for both";
}

TEST_F(DataPageTest, LoadOfAMissingFileSaysSoAndAddsNothing)
{
    TfMain& w = showData();
    const QString file = defs.path("gone.txt");
    prompts.answerFile(file);
    answerFormat(false);
    ASSERT_TRUE(w.runAction(action("acLoadFromFile")));
    // The three boxes are the file question, the format question and the error, so the missing
    // file is reported only after the format is chosen.
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[2].text, "File " + file + " not exists!");
    EXPECT_EQ(prompts.asked[2].caption, "Error!");
    EXPECT_EQ(prompts.asked[2].icon, QMessageBox::Critical);
    EXPECT_EQ(rows().ChangeCount(), 0);
}

TEST_F(DataPageTest, QueryTabExportWritesTheScriptAndShowsTheResultAgain)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery& tab = *w.activeQueryTab();
    ASSERT_TRUE(runQuery(tab, "select id, name from customers order by id"));
    ASSERT_TRUE(tab.btnSaveRes->isEnabled());
    // The extension picks the script format whatever its case, and the base name, "Orders",
    // becomes the table name in the INSERT lines although the query read customers.
    const QString file = defs.path("Orders.SQL");
    prompts.answerFile(file);
    answerFormat(false);
    tab.btnSaveRes->click();
    EXPECT_EQ(prompts.asked[0].choices.value(0), "Query1");
    EXPECT_TRUE(tab.isExporting());
    EXPECT_FALSE(tab.btnExec->isEnabled());
    EXPECT_FALSE(tab.btnSaveRes->isEnabled());
    EXPECT_EQ(tab.activityText(), "Exporting to file...");
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    EXPECT_EQ(fileText(file), "INSERT INTO Orders (id, name) VALUES(1, 'Ann');\r\n"
                              "INSERT INTO Orders (id, name) VALUES(2, 'Bob');\r\n");
    EXPECT_TRUE(tab.btnExec->isEnabled());
    EXPECT_TRUE(tab.btnSaveRes->isEnabled());
    EXPECT_EQ(tab.activityText(), "");
    // The rows return to the tab some time after the export has ended, so this needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return tab.result().rowCount() == 2; }));
    EXPECT_EQ(tab.result().value(1, 1).toString(), "Bob");
    tab.Editor->setModified(false);
}

TEST_F(DataPageTest, CancelledFormatOrDeclinedReplaceStartsNoExport)
{
    TfMain& w = showData();
    const QString file = defs.path("exists.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // The No answers the replace question, which comes straight after the file name and ends the
    // command before any format is asked for.
    prompts.answerFile(file).answerButton(QMessageBox::No);
    ASSERT_TRUE(w.runAction(action("acSaveResult")));
    EXPECT_EQ(prompts.asked[1].text, "File " + file + " already exists! Replace?");
    EXPECT_FALSE(w.PageData->dataExportRunning());

    prompts.asked.clear();
    prompts.answerFile(defs.path("new.txt")); // no dialog answer: cancelled
    ASSERT_TRUE(w.runAction(action("acSaveResult")));
    EXPECT_FALSE(w.PageData->dataExportRunning());
    EXPECT_FALSE(QFile::exists(defs.path("new.txt")));

    prompts.asked.clear();
    // A .dbf name skips the format dialog, so this export starts with only the file name answered.
    prompts.answerFile(defs.path("t.dbf"));
    ASSERT_TRUE(w.runAction(action("acSaveResult")));
    EXPECT_EQ(prompts.asked.size(), 1u) << "no format question for .dbf";
    ASSERT_TRUE(waitUntil([&] { return !w.PageData->dataExportRunning(); }));
    EXPECT_TRUE(QFile::exists(defs.path("t.dbf")));
}

} // namespace
