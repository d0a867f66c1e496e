/*
 * Checks what becomes of edits cached in the grid when something would drop, apply or forbid them.
 * A test changes cells through the rows' model or an editor, queues answers in prompts, runs an
 * action and then compares three things: the boxes shown, the cached rows and the table itself.
 * Answers have to be queued before the step that asks, because the question comes up inside that
 * step. Tests that loop start with new settings and a new window between cases.
 */
#include "TDataPageFixture.h"

#include "mainwindow/uPrefDlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace quillmark;

namespace {

// Cached edits on the Data page: never dropped without asking, all dropped by Cancel.
class DataPageChangesTest : public TDataPageFixture {
protected:
    // The rows of customers sorted by name, with the name of Ann changed to Anna in the cache.
    void showEdited()
    {
        showData();
        // Emitting the header's signal stands in for a click on the column title.
        window->PageData->GridData->horizontalHeader()->sectionClicked(rows().fieldIndex("name"));
        ASSERT_EQ(window->statusText(1), "ORDER BY name");
        ASSERT_TRUE(rows().setData(rows().index(0, rows().fieldIndex("name")), "Anna"));
        ASSERT_EQ(rows().ChangeCount(), 1);
        // Questions asked so far are forgotten, so a test sees only those its own step brings up.
        prompts.asked.clear();
    }
    // Reads the table by a query and not from the grid, so it shows what was really written and
    // leaves cached edits out.
    QStringList names() { return tableRows("select name from customers order by id"); }
    QToolButton* navigator(int button) const
    {
        // Buttons are picked by their place among the navigator's children, 4 being Insert, 5
        // Delete and 6 Edit. A position out of range gives a null pointer.
        return window->PageData->DBNavigator->findChildren<QToolButton*>().value(button);
    }
};

TEST_F(DataPageChangesTest, EveryStepThatWouldDropCachedChangesAsksFirst)
{
    using TAnswer = QMessageBox::StandardButton;
    const struct {
        const char* what;
        std::function<void(TAnswer)> run; // queues the answer to the question and runs
    } steps[] = {
        {"title click",
         [this](TAnswer a) {
             prompts.answerButton(a);
             window->PageData->GridData->horizontalHeader()->sectionClicked(rows().fieldIndex("id"));
         }},
        {"another table",
         [this](TAnswer a) {
             prompts.answerButton(a);
             select("orders");
         }},
        {"F9",
         [this](TAnswer a) {
             prompts.answerButton(a);
             window->runAction(action("acExec"));
         }},
        {"reconnect",
         [this](TAnswer a) {
             // Connecting again asks for a login as well, so that answer is queued along with the
             // one for the question.
             answerLogin();
             prompts.answerButton(a);
             window->runAction(action("acConnect"));
         }},
        {"closing the window",
         [this](TAnswer a) {
             prompts.answerButton(a);
             window->close();
         }},
    };
    for (const auto& step : steps) {
        for (const QMessageBox::StandardButton answer :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            SCOPED_TRACE(std::string(step.what)
                         + (answer == QMessageBox::Yes  ? ", Yes"
                            : answer == QMessageBox::No ? ", No"
                                                        : ", Cancel"));
            // A Yes in an earlier round has written Anna, so the name is put back before the rows
            // are read again.
            exec({"update customers set name = 'Ann' where id = 1"});
            showEdited();
            const bool closing = std::string(step.what) == "closing the window";
            step.run(answer);

            const auto asked = boxes();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, "1 change not applied! Apply?");
            EXPECT_EQ(asked[0].caption, "Confirm!");
            EXPECT_EQ(asked[0].icon, QMessageBox::Question);
            EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(prompts.unanswered, 0);
            // Only Yes may reach the table; No and Cancel both leave Ann there, and differ in what
            // happens to the cache.
            EXPECT_EQ(names(), QStringList({answer == QMessageBox::Yes ? "Anna" : "Ann", "Bob"}));
            if (answer == QMessageBox::Cancel) {
                // As it was: the rows with their change, the order and the table selected.
                EXPECT_TRUE(window->isVisible());
                ASSERT_TRUE(rows().isOpen());
                EXPECT_EQ(rows().ChangeCount(), 1);
                EXPECT_EQ(rows().fieldText(0, rows().fieldIndex("name")), "Anna");
                EXPECT_EQ(window->PageData->dataStatement().sortClause(), "ORDER BY name");
                EXPECT_EQ(window->statusText(1), "ORDER BY name");
                EXPECT_EQ(selectedText(), "customers");
                EXPECT_TRUE(dm->MainSession.connected());
            } else if (closing) {
                // After Yes or No the step goes through. Rows that are open afterwards must have
                // an empty cache, whether the edit was written or dropped.
                EXPECT_FALSE(window->isVisible());
            } else if (rows().isOpen()) {
                EXPECT_EQ(rows().ChangeCount(), 0);
            }
            // Needed after every round and not only after closing, so that no order, table or
            // connection is carried into the next one.
            startSettings(); // the window's end closes the main session
            prompts.asked.clear();
        }
    }
}

TEST_F(DataPageChangesTest, SeveralChangesAreCountedAndAFailedApplyStopsTheStep)
{
    showEdited();
    // A second edit, in Bob's row, so that the two cached changes belong to different records.
    rows().setData(rows().index(1, rows().fieldIndex("note")), "newer note");
    // Changes the same note in the table behind the grid's back, so the cached edit of row 2 rests
    // on an old value and is refused.
    exec({"update customers set note = 'changed meanwhile' where id = 2"});
    prompts.answerButton(QMessageBox::Yes);
    select("orders");
    const auto asked = boxes();
    // The first box is the question and the second the error of the failed apply.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "2 changes not applied! Apply?");
    EXPECT_TRUE(asked[1].text.contains("changed or deleted by another user")) << asked[1].text.toStdString();
    // Changes are written one by one and a refusal does not undo those that went through: Anna is
    // in the table, and only the note is left in the cache.
    EXPECT_EQ(names(), QStringList({"Anna", "Bob"})) << "the change that could be written was";
    EXPECT_EQ(selectedText(), "customers") << "the other table is not shown";
    EXPECT_EQ(window->PageData->dataStatement().tableName(), "customers");
    EXPECT_EQ(rows().ChangeCount(), 1) << "the refused change stays cached";
}

TEST_F(DataPageChangesTest, CancelDropsWhatIsTypedInTheMemoViewer)
{
    showEdited();
    window->runAction(action("acShowMemoView"));
    const int note = rows().fieldIndex("note");
    window->PageData->GridData->setCurrentIndex(rows().index(1, note));
    ASSERT_EQ(window->PageData->MemoView->toPlainText(), "long note");
    // The viewer needs the focus for this test, since leaving it later is the moment at which
    // typed text could be written back.
    window->PageData->MemoView->setFocus();
    window->PageData->MemoView->selectAll();
    window->PageData->MemoView->insertPlainText("typed, not kept");
    ASSERT_TRUE(window->runAction(action("acCancelUpdates")));
    // Cancel has to reset the viewer's text as well as the cache, or the typed words would still
    // be there to store.
    EXPECT_EQ(window->PageData->MemoView->toPlainText(), "long note");
    window->PageData->GridData->setFocus(); // leaving the memo viewer writes nothing back
    window->PageData->GridData->setCurrentIndex(rows().index(0, note));
    // Lets anything queued by the change of focus and row run before the cache is checked.
    QApplication::processEvents();
    EXPECT_EQ(rows().ChangeCount(), 0);
    EXPECT_EQ(rows().fieldText(1, note), "long note");
    EXPECT_EQ(rows().fieldText(0, rows().fieldIndex("name")), "Ann");
}

TEST_F(DataPageChangesTest, CancelWithAnEditInProgressDropsItToo)
{
    const struct {
        const char* what;
        bool newRow;
    } cases[] = {{"a cell of a fetched row", false}, {"a new row from the navigator", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showEdited();
        const int note = rows().fieldIndex("note");
        if (c.newRow)
            navigator(4)->click(); // Insert
        // The new row is the last one; otherwise row 1, Bob's, is edited.
        const int row = c.newRow ? rows().rowCount() - 1 : 1;
        const QModelIndex cell = rows().index(row, note);
        window->PageData->GridData->setCurrentIndex(cell);
        window->PageData->GridData->edit(cell);
        // The open editor is found as the widget of its cell, which is null when no editor came
        // up.
        auto* editor = qobject_cast<QLineEdit*>(window->PageData->GridData->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        // The text stays in the editor and is not committed, so Cancel meets an edit the cache has
        // not yet seen.
        editor->setText("typed, not kept");
        ASSERT_TRUE(window->runAction(action("acCancelUpdates")));
        window->PageData->GridData->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(rows().ChangeCount(), 0);
        // The row begun by Insert must go too, which brings the count back to the two fetched
        // rows.
        EXPECT_FALSE(rows().hasPendingRow());
        EXPECT_EQ(rows().rowCount(), 2);
        EXPECT_EQ(rows().fieldText(1, note), "long note");
        EXPECT_EQ(rows().fieldText(0, rows().fieldIndex("name")), "Ann");
        EXPECT_EQ(window->PageData->GridData->indexWidget(rows().index(1, note)), nullptr) << "editor closed";
        startSettings();
    }
}

TEST_F(DataPageChangesTest, ReadOnlyThroughThePreferencesTakesHoldOfTheRowsShown)
{
    showData();
    window->runAction(action("acShowMemoView"));
    window->PageData->GridData->setCurrentIndex(rows().index(1, rows().fieldIndex("note")));
    // Viewer and navigator are checked as editable first, so the checks below prove a change and
    // not a state that was there all along.
    ASSERT_FALSE(window->PageData->MemoView->isReadOnly());
    ASSERT_TRUE(navigator(4)->isEnabled());
    // The callback runs while the preferences dialog is open, so it is queued before the action.
    // The cast relies on that dialog being the next one shown.
    prompts.answerDialog([](QDialog& d) {
        auto& dlg = static_cast<TfPrefDlg&>(d);
        dlg.cbReadOnly->setChecked(true);
        dlg.OKBtn->click();
        return dlg.result();
    });
    ASSERT_TRUE(window->runAction(action("acPreference")));
    // The rows are not loaded again: the setting must reach the model already on screen.
    EXPECT_TRUE(rows().readOnly());
    EXPECT_TRUE(window->PageData->MemoView->isReadOnly());
    for (int button : {4, 5, 6}) // Insert, Delete, Edit
        EXPECT_FALSE(navigator(button)->isEnabled()) << button;
    const QModelIndex cell = rows().index(0, rows().fieldIndex("name"));
    EXPECT_FALSE(rows().flags(cell) & Qt::ItemIsEditable);
    window->PageData->GridData->edit(cell);
    EXPECT_EQ(window->PageData->GridData->indexWidget(cell), nullptr) << "no editor opens";
    // The model refuses the value itself, so even code that goes past the grid and its editors
    // cannot change a row.
    EXPECT_FALSE(rows().setData(cell, "x"));
    window->UpdateActions();
    EXPECT_FALSE(action("acApplyUpdates")->isEnabled());
    EXPECT_FALSE(action("acCancelUpdates")->isEnabled());
    EXPECT_EQ(names(), QStringList({"Ann", "Bob"}));
}

TEST_F(DataPageChangesTest, F9ReadsTheTableAgainInItsOrder)
{
    showData();
    window->PageData->GridData->horizontalHeader()->sectionClicked(rows().fieldIndex("name"));
    // The second click on the same title turns the order round to descending.
    window->PageData->GridData->horizontalHeader()->sectionClicked(rows().fieldIndex("name"));
    exec({"insert into customers values (3, 'Cy', null)"});
    // The row was added by a separate statement, so the grid shows it only after F9 reads the
    // table again.
    ASSERT_EQ(rows().rowCount(), 2);
    ASSERT_TRUE(window->runAction(action("acExec")));
    ASSERT_EQ(rows().rowCount(), 3);
    // Cy comes first only if the descending order outlived the new read; in ascending order it
    // would be Ann.
    EXPECT_EQ(rows().fieldText(0, rows().fieldIndex("name")), "Cy");
    EXPECT_EQ(window->PageData->dataStatement().sortClause(), "ORDER BY name DESC");
    EXPECT_TRUE(prompts.asked.empty()) << "nothing cached: nothing to ask";
}

// The DBF engine's word on a damaged file reaches the user; the whole records still load.
TEST_F(DataPageChangesTest, DamagedDbfFileSaysSoWhenLoaded)
{
    showData();
    const QString file = defs.path("customers.dbf");
    prompts.answerFile(file);
    ASSERT_TRUE(window->runAction(action("acSaveResult")));
    // The export goes on after the action returns, and the file must be complete before its header
    // is changed.
    ASSERT_TRUE(waitUntil([&] { return !window->PageData->dataExportRunning(); }));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The record count is four bytes at offset 4, lowest byte first, so 0A 00 00 00 reads as
        // 10.
        f.seek(4);
        f.write(QByteArray("\x0A\0\0\0", 4)); // ten records claimed, two held
    }
    exec({"create table customers2 (id integer primary key, name varchar(40), note text)"});
    // The tree has to be loaded again before the new table can be selected in it.
    window->TreeView->LoadTables(QString(), true);
    select("customers2");
    prompts.asked.clear();
    prompts.answerFile(file);
    answerFormat(false);
    ASSERT_TRUE(window->runAction(action("acLoadFromFile")));
    const auto asked = boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Invalid Record Count,\rRecordCount in Hdr : 10\rexpected : 2");
    EXPECT_EQ(asked[0].caption, "Error!");
    // The two records really in the file arrive as cached changes, so the wrong count in the
    // header costs no data.
    EXPECT_EQ(rows().ChangeCount(), 2);
}

} // namespace
