/*
 * Runs the main window through its named actions and checks which are enabled, what tabs and
 * captions result, what reaches the clipboard, and what is stored between two runs. Tests open the
 * window first, then act on it through runAction or its widgets, and dialogs are answered by
 * replies queued in prompts beforehand. Page 0 is Info and page 1 is Data, so query tabs start at
 * index 2 and a window without them has two pages. Copy and the other edit actions depend on the
 * focused control, so the event queue is processed between setting focus and checking or running
 * them.
 */
#include "TMainWindowFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace quillmark;

namespace {

class MainWindowTest : public TMainWindowFixture {
protected:
    // Starts at index 2 to skip the two fixed pages, so with no query tab open the list is empty.
    QStringList captions() const
    {
        QStringList c;
        for (int i = 2; i < pages(); ++i)
            c << window->PageControl->tabText(i);
        return c;
    }
    // Returns the enabled names in the order they were passed in, so expected lists must keep that
    // order too. The names must belong to actions under the window, because the lookup result is
    // used directly.
    QStringList enabled(const QStringList& names)
    {
        // Brings the enabled flags up to date with the current page, selection and focus before
        // they are read.
        window->UpdateActions();
        QStringList on;
        for (const QString& n : names)
            if (window->findChild<QAction*>(n)->isEnabled())
                on << n;
        return on;
    }
    void focus(QWidget* w)
    {
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
};

// The order here fixes the order of the expected lists in the test that passes it to enabled().
const QStringList fileAndInsert = {"acFileNew",  "acFileOpen",   "acFileSave",     "acFileSaveAs",
                                   "acSaveAll",  "acFileClose",  "acCloseAll",     "acInsertName",
                                   "acInsertSelect", "acInsertCount"};
const QStringList editActions = {"acEditUndo",  "acEditRedo",      "acEditCopy", "acEditCut",
                                 "acEditDel",   "acEditPaste",     "acEditSelectAll",
                                 "acFind",      "acReplace",       "acSearchAgain"};

// The rows run in sequence on one window, and the tab count goes 0, 0, 1, 1, 1, so the tab made
// for the third row is still open in the last. That last row shows that acSaveAll and acCloseAll
// need an open tab somewhere, while acFileSave and acFileClose need it to be the active page.
TEST_F(MainWindowTest, FileAndInsertActionsFollowPagesAndSelection)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    struct Case {
        const char* name;
        int tabs;          // query tabs to create
        int page;          // page to activate
        bool selectNode;
        QStringList expected;
    } cases[] = {
        {"Info only", 0, 0, false, {"acFileNew", "acFileOpen"}},
        {"Data only, node selected", 0, 1, true, {"acFileNew", "acFileOpen"}},
        {"query tab, no node", 1, 2, false,
         {"acFileNew", "acFileOpen", "acFileSave", "acFileSaveAs", "acSaveAll", "acFileClose",
          "acCloseAll"}},
        {"query tab, node", 1, 2, true, fileAndInsert},
        {"Info with a tab open", 1, 0, true,
         {"acFileNew", "acFileOpen", "acSaveAll", "acCloseAll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (w.queryTabCount() < c.tabs)
            ASSERT_TRUE(w.CreateQueryTab());
        while (w.queryTabCount() > c.tabs)
            w.fileCommands().acCloseAllExecute();
        // Set after the tabs are created, since opening a tab also makes it the current page.
        w.PageControl->setCurrentIndex(c.page);
        // Selection and current item are separate in Qt, so both are cleared to keep a node from
        // the previous row out of this one.
        w.TreeView->clearSelection();
        w.TreeView->setCurrentItem(nullptr);
        if (c.selectNode)
            w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0));
        EXPECT_EQ(enabled(fileAndInsert), c.expected);
    }
}

// The rows build on each other: the text, the selection and the search flag set in the second row
// are still there later, so a different result for the tree or the grid comes from focus, page and
// node.
TEST_F(MainWindowTest, EditActionsFollowTheFocusedControl)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery* tab = w.activeQueryTab();
    // Gives acEditPaste something to paste. Without clipboard text the editor rows could not
    // expect it to be enabled.
    QGuiApplication::clipboard()->setText("x");
    // Used as the focus target if the editor has no focus proxy.
    QWidget* editorControl = tab->Editor->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);

    struct Case {
        const char* name;
        // Prepares the state and returns the widget to focus. The loop sets the focus afterwards,
        // so a page change made here cannot take it away again.
        std::function<QWidget*()> setUp;
        QStringList expected;
    } cases[] = {
        {"editor, no selection, no search yet",
         [&] { return tab->Editor->focusProxy() ? tab->Editor->focusProxy() : editorControl; },
         {"acEditPaste", "acEditSelectAll", "acFind", "acReplace"}},
        {"editor with selection after a search",
         [&] {
             // Replacing the text leaves something to undo but nothing to redo, so acEditRedo is
             // the one edit action absent from this row.
             tab->Editor->setLines({"select 1"});
             tab->Editor->selectAll();
             // Puts the window in the state that follows a search, which enables acSearchAgain,
             // without opening a search dialog.
             w.setNoSearchYet(false);
             return tab->Editor->focusProxy() ? tab->Editor->focusProxy() : editorControl;
         },
         {"acEditUndo", "acEditCopy", "acEditCut", "acEditDel", "acEditPaste", "acEditSelectAll",
          "acFind", "acReplace", "acSearchAgain"}},
        {"tree, no node selected",
         [&] {
             w.PageControl->setCurrentIndex(0);
             w.TreeView->setCurrentItem(nullptr);
             w.TreeView->clearSelection();
             return static_cast<QWidget*>(w.TreeView);
         },
         {}},
        {"tree, node selected",
         [&] {
             w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0));
             return static_cast<QWidget*>(w.TreeView);
         },
         {"acEditCopy"}},
        {"Info text without selection",
         [&] { return static_cast<QWidget*>(w.MemoInfo); },
         {"acEditSelectAll"}},
        {"result grid",
         [&] {
             // The tree rows moved to page 0, so the query tab has to be shown again before its
             // grid can take the focus.
             w.PageControl->setCurrentIndex(2);
             return static_cast<QWidget*>(tab->DBGrid);
         },
         {"acEditCopy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* target = c.setUp();
        target->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(enabled(editActions), c.expected);
    }
}

// With no query tab open both actions are disabled, and runAction reports that by returning false
// instead of running the handler.
TEST_F(MainWindowTest, DisabledActionRunFromCodeDoesNothing)
{
    TfMain& w = openWindow();
    EXPECT_FALSE(w.runAction(action("acFileClose")));
    EXPECT_FALSE(w.runAction(action("acInsertName")));
    EXPECT_EQ(pages(), 2);
}

// The first two runs give Query1 at index 2 and Query2 at index 3. Closing index 2 removes Query1,
// and the next tab becomes Query3, because a number is not reused after its tab closes.
TEST_F(MainWindowTest, NewNewCloseFirstNewGivesQuery2AndQuery3)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.runAction(action("acFileNew")));
    ASSERT_TRUE(w.runAction(action("acFileNew")));
    w.PageControl->setCurrentIndex(2);
    ASSERT_TRUE(w.runAction(action("acFileClose")));
    ASSERT_TRUE(w.runAction(action("acFileNew")));
    EXPECT_EQ(captions(), QStringList({"Query2", "Query3"}));
    EXPECT_EQ(w.PageControl->currentIndex(), 3);
}

TEST_F(MainWindowTest, NewWithUnconnectableSessionKeepsPagesAndNumber)
{
    TfMain& w = openWindow();
    // A copy, because the next line changes the session's own configuration in place and it must
    // be restored for the second half.
    const TSessionConfig good = dm->MainSession.config();
    dm->MainSession.config().LibraryName = "QNOSUCHDRIVER";
    w.runAction(action("acFileNew"));
    EXPECT_EQ(pages(), 2);
    // A failed connection must not use up a number, which is why the tab opened after the repair
    // is still Query1.
    EXPECT_EQ(w.nextQueryNumber(), 1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, QString::fromUtf8("Ошибка"));
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Connect error:\n\r"));

    dm->MainSession.config() = good;
    ASSERT_TRUE(w.runAction(action("acFileNew")));
    EXPECT_EQ(captions(), QStringList({"Query1"}));
}

// The button sits on the tab it closes, so the close is posted and the tab outlives its own click
// handler. The second tab is active here, leaving Query1 behind.
TEST_F(MainWindowTest, CloseButtonClosesItsTabAfterTheClickReturns)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    ASSERT_TRUE(w.CreateQueryTab());
    w.activeQueryTab()->btnClose->click();
    EXPECT_EQ(pages(), 4);   // only posted so far
    QApplication::processEvents();
    EXPECT_EQ(captions(), QStringList({"Query1"}));
}

TEST_F(MainWindowTest, StatesKeysWrittenAtExitAreReadAtNextStart)
{
    {
        TfMain& w = openWindow();
        ASSERT_TRUE(w.runAction(action("acShowMemoView")));
        const int total = w.Splitter1->width();
        w.Splitter1->setSizes({300, total - 300});
        QApplication::processEvents();
        // Confirms that the layout really granted 300 pixels. Otherwise the stored and restored
        // widths below would prove nothing.
        ASSERT_EQ(w.PanelTreeView->width(), 300);
        // The values are read from the settings once the window is gone. The block also ends the
        // life of w, which now refers to a destroyed window.
        window.reset();
    }
    // The empty default makes a missing key fail the comparison.
    EXPECT_EQ(settings->ini().readString("States", "ShowDataMemoView", ""), "1");
    EXPECT_EQ(settings->ini().readString("States", "TreeViewWidth", ""), "300");

    startSettings();
    TfMain& w = openWindow();
    EXPECT_TRUE(action("acShowMemoView")->isChecked());
    // Tests isHidden rather than isVisible, because the view lies on the Data page while Info is
    // active and would count as not visible even when switched on.
    EXPECT_FALSE(w.PageData->MemoView->isHidden());
    EXPECT_EQ(w.PanelTreeView->width(), 300);
}

TEST_F(MainWindowTest, ShowingLeavesInfoActiveAndPanelsOneAndTwoEmpty)
{
    TfMain& w = openWindow();
    EXPECT_EQ(w.PageControl->currentIndex(), 0);
    EXPECT_EQ(w.windowTitle(), "Quillmark v2.1 DBX - Shop");
    EXPECT_EQ(w.statusText(0), "ann@Shop");
    EXPECT_EQ(w.statusText(1), "");
    EXPECT_EQ(w.statusText(2), "");
    EXPECT_GE(w.minimumWidth(), 540);
}

TEST_F(MainWindowTest, CancelledReconnectChangesNothing)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    const int nodes = w.TreeView->topLevelItemCount();
    // Without at least one node, an unchanged count after the cancel would mean little.
    ASSERT_GT(nodes, 0);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    w.runAction(action("acConnect"));
    EXPECT_EQ(w.TreeView->topLevelItemCount(), nodes);
    EXPECT_EQ(pages(), 3);
    // Both connections must survive, so nothing may be disconnected before the dialog is accepted.
    EXPECT_TRUE(w.activeQueryTab()->session().connected());
    EXPECT_TRUE(dm->MainSession.connected());
    EXPECT_EQ(w.windowTitle(), "Quillmark v2.1 DBX - Shop");
}

// Accepting the dialog drops the tab's own connection but keeps the tab and its text, while the
// main session ends up connected again.
TEST_F(MainWindowTest, ReconnectReleasesTabsKeepsThemAndReloadsTree)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    w.activeQueryTab()->Editor->setLines({"select 1"});
    prompts.answerDialog([](QDialog& d) {
        d.findChild<QComboBox*>("AliasEdit")->setCurrentText("Shop");
        // Clicking the real button lets the dialog decide its result, which is then passed on as
        // the answer.
        d.findChild<QPushButton*>("btnOK")->click();
        return d.result();
    });
    w.runAction(action("acConnect"));
    EXPECT_TRUE(dm->MainSession.connected());
    EXPECT_EQ(pages(), 3);
    EXPECT_FALSE(w.activeQueryTab()->session().connected());
    EXPECT_EQ(w.activeQueryTab()->Editor->lines(), QStringList({"select 1"}));
    EXPECT_GT(w.TreeView->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, GridCopyTakesTheCurrentFieldAfterColumnsWereMoved)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery* tab = w.activeQueryTab();
    ASSERT_TRUE(runQuery(*tab, "select 1 as a, 'two' as b, 3.5 as c"));
    ASSERT_EQ(tab->result().rowCount(), 1);
    // The columns now appear as b, a, c, but the model order stays a, b, c. Model column 1 is
    // still b, so the copy must give "two"; going by screen position 1 would give a's value, "1".
    tab->DBGrid->horizontalHeader()->moveSection(1, 0);
    tab->DBGrid->setCurrentIndex(tab->result().index(0, 1));
    tab->DBGrid->setFocus();
    QApplication::processEvents();
    // Emptied so that text left from earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(w.runAction(action("acEditCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "two");
}

TEST_F(MainWindowTest, TreeCopyPutsTheNodeTextOnTheClipboard)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    w.TreeView->setCurrentItem(w.TreeView->topLevelItem(1));
    w.TreeView->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.runAction(action("acEditCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "orders");
}

// The table name comes from the selected tree node, and the trailing space is part of the inserted
// text.
TEST_F(MainWindowTest, InsertCommandsTypeIntoTheActiveTab)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0));
    ASSERT_TRUE(w.runAction(action("acInsertSelect")));
    EXPECT_EQ(w.activeQueryTab()->Editor->lines(), QStringList({"SELECT * FROM customers "}));
}

TEST_F(MainWindowTest, ClosingWhileAWorkerIsBusyNeitherCrashesNorHangs)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery* tab = w.activeQueryTab();
    // Counting 300000 recursive rows is meant to keep the worker running while the window closes.
    // The busy check below stops the test if it finished too soon.
    tab->Editor->setLines({"with recursive c(x) as (select 1 union all select x + 1 from c "
                           "where x < 300000) select count(*) from c"});
    tab->Editor->setModified(false);   // no save question: only the busy worker is at stake
    tab->ExecuteQuery();
    ASSERT_TRUE(tab->session().busy());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(pages(), 2);
    window.reset();
    QApplication::processEvents();
    // Waits for sessions that outlived their tab. Events are processed before and after, so
    // anything the worker posted late is delivered with the window already destroyed.
    WaitForDetachedSessions();
    QApplication::processEvents();
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(MainWindowTest, AboutBoxIsShownThroughThePrompter)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.runAction(action("acAbout")));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "About");
}

} // namespace
