/*
 * Tests a query tab on its own, without the main window: inserting into the editor, the key word
 * list, the memo viewer, the layout keys and the result grid. makeTab() prepares the tab and opens
 * a database session only when asked, since the editing and layout tests need none. Key words and
 * layout pass through the fixture's settings, so they have to be written before the tab that
 * should use them is made. Boxes are checked through the scripted prompts.
 */
#include "TMainWindowFixture.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace quillmark;

namespace {

class QueryTabTest : public TMainWindowFixture {
protected:
    // The caller owns the tab, as it has no parent. The fixed size, show() and the processed
    // events make the layout settle, so that splitter heights are real when a test reads or sets
    // them.
    std::unique_ptr<TfQuery> makeTab(bool connect = false)
    {
        auto tab = std::make_unique<TfQuery>(*dm, prompts, nullptr);
        tab->InitQueryTab();
        tab->resize(800, 600);
        tab->show();
        QApplication::processEvents();
        if (connect)
            EXPECT_TRUE(ConnectQuerySession(*dm, prompts, tab->session()));
        return tab;
    }
};

TEST_F(QueryTabTest, InsertAtCaretPutsABlankUnlessAfterADelimiter)
{
    // The caret is between characters, so column 9 of the eight characters in "select *" is the
    // end of the line. The star before it is no delimiter and a blank is added; a dot, a colon or
    // a quote takes none. At column 1 nothing stands before the caret, so no blank is added
    // either.
    struct Case {
        QString line;
        int column;   // caret column, from 1
        QString expected;
    } cases[] = {
        {"select *", 9, "select * from"},
        {"where t.", 9, "where t.from"},
        {"a = :", 6, "a = :from"},
        {"x = 'y'", 8, "x = 'y'from"},
        {"select", 1, "fromselect"},
        {"", 1, "from"},
    };
    auto tab = makeTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        tab->Editor->setLines({c.line});
        tab->Editor->setCaret(1, c.column);
        tab->InsertAtCaret("from");
        EXPECT_EQ(tab->Editor->line(0), c.expected);
    }
    // A cleared editor has no line at all, unlike the case with an empty line above, so the insert
    // has to create the first one.
    tab->Editor->clear();
    tab->InsertAtCaret("from");
    EXPECT_EQ(tab->Editor->lines(), QStringList({"from"}));
    EXPECT_TRUE(tab->Editor->isModified());
}

TEST_F(QueryTabTest, InsertReplacesTheSelectionAndLooksBeforeItsStart)
{
    auto tab = makeTab();
    tab->Editor->setLines({"select abc"});
    // These offsets count from 0, so 7 to 10 covers "abc". The character before offset 7 is a
    // blank, so no second one is added; looking before the end of the selection would find a
    // letter.
    tab->Editor->setSelStart(7);
    tab->Editor->setSelEnd(10);
    tab->InsertAtCaret("x");
    EXPECT_EQ(tab->Editor->line(0), "select x");
}

TEST_F(QueryTabTest, NoStatesKeysGiveDesignSizesAndBothTogglesUp)
{
    auto tab = makeTab();
    EXPECT_FALSE(tab->btnShowKeyWords->isChecked());
    EXPECT_FALSE(tab->btnShowViewMemo->isChecked());
    EXPECT_TRUE(tab->lbKeyWords->isHidden());
    EXPECT_TRUE(tab->MemoView->isHidden());
    tab->SaveQueryTabLayout();
    // The key word list and the memo are hidden at this moment, yet their design sizes are stored
    // and not zero.
    EXPECT_EQ(settings->read(settings::QueryEditorHeight), 193);
    EXPECT_EQ(settings->read(settings::QueryKeyWordsWidth), 121);
    EXPECT_EQ(settings->read(settings::QueryMemoViewHeight), 65);
}

TEST_F(QueryTabTest, LayoutKeysComeBackInTheNextTab)
{
    {
        auto tab = makeTab();
        tab->btnShowKeyWords->click();
        tab->btnShowViewMemo->click();
        tab->Splitter1->setSizes({250, 300});
        QApplication::processEvents();
        // A splitter adjusts the sizes it is given to the room it has, so the height is checked
        // before it is saved and compared in the next tab.
        ASSERT_EQ(tab->pcQuery->height(), 250);
        tab->SaveQueryTabLayout();
    }
    auto tab = makeTab();
    EXPECT_FALSE(tab->lbKeyWords->isHidden());
    EXPECT_FALSE(tab->MemoView->isHidden());
    EXPECT_EQ(tab->pcQuery->height(), 250);
}

TEST_F(QueryTabTest, KeyWordsAreSortedAndAQuotedItemStaysWhole)
{
    settings->write(settings::KeyWords, QString("zeta;\"group by\";Alpha;;beta"));
    auto tab = makeTab();
    QStringList items;
    for (int i = 0; i < tab->lbKeyWords->count(); ++i)
        items << tab->lbKeyWords->item(i)->text();
    // The empty item between the two semicolons is kept and sorts first. The quotes around "group
    // by" only hold it together and are not shown.
    EXPECT_EQ(items, QStringList({"", "Alpha", "beta", "group by", "zeta"}));
}

TEST_F(QueryTabTest, KeyWordDoubleClickInsertsIt)
{
    auto tab = makeTab();
    tab->Editor->setLines({"select *"});
    tab->Editor->setCaret(1, 9);
    // value(0) gives null if the word isn't in the list. A null item inserts nothing, as the
    // second call shows, so a missing word would fail the first check.
    tab->lbKeyWordsDblClick(tab->lbKeyWords->findItems("from", Qt::MatchExactly).value(0));
    EXPECT_EQ(tab->Editor->line(0), "select * from");
    tab->lbKeyWordsDblClick(nullptr);
    EXPECT_EQ(tab->Editor->line(0), "select * from");
}

TEST_F(QueryTabTest, GridDoubleClickInsertsFieldNameOrValue)
{
    auto tab = makeTab(true);
    ASSERT_TRUE(runQuery(*tab, "select id, note from customers order by id"));
    // The order by id fixes the rows: row 0 has a NULL note and row 1 has a text.
    ASSERT_EQ(tab->result().rowCount(), 2);
    tab->Editor->clear();
    tab->DBGridTitleDblClick(1);
    // text() ends the line with a carriage return and a line feed; the line itself is "note". The
    // cell's value then goes in behind it, with a blank between.
    EXPECT_EQ(tab->Editor->text(), "note\r\n");
    tab->DBGridDblClick(tab->result().index(1, 1));
    EXPECT_EQ(tab->Editor->line(0), "note long note");
    tab->Editor->clear();
    tab->DBGridDblClick(tab->result().index(0, 1));   // NULL: an empty text
    EXPECT_EQ(tab->Editor->lineCount(), 0);
}

TEST_F(QueryTabTest, MemoViewerShowsTheCurrentCellAgainAfterHideAndShow)
{
    auto tab = makeTab(true);
    ASSERT_TRUE(runQuery(*tab, "select name, note from customers order by id"));
    tab->DBGrid->setCurrentIndex(tab->result().index(1, 1));
    tab->btnShowViewMemo->click();
    EXPECT_EQ(tab->MemoView->toPlainText(), "long note");
    tab->btnShowViewMemo->click();
    // The current cell moves while the memo is hidden, so showing the memo has to read the cell
    // again and not bring back the old text.
    tab->DBGrid->setCurrentIndex(tab->result().index(1, 0));
    tab->btnShowViewMemo->click();
    EXPECT_EQ(tab->MemoView->toPlainText(), "Bob");
}

TEST_F(QueryTabTest, ResultRowsArriveInPacketsAsTheGridAsks)
{
    auto tab = makeTab(true);
    ASSERT_TRUE(runQuery(*tab, "with recursive c(x) as (select 1 union all select x + 1 from c "
                               "where x < 100) select x from c"));
    ASSERT_TRUE(waitUntil([&] { return tab->result().rowCount() >= TQuery::PacketRecords; }));
    EXPECT_TRUE(tab->btnSaveRes->isEnabled());
    // The 100 rows are more than one packet, so the end can't have been reached yet.
    EXPECT_FALSE(tab->result().eof());
    // Scrolling to the end asks for the next packet, as a user paging down would.
    ASSERT_TRUE(waitUntil([&] {
        // Scrolling is repeated within the wait because each packet makes the grid longer and
        // moves its bottom further down.
        tab->DBGrid->scrollToBottom();
        return tab->result().eof();
    }));
    EXPECT_EQ(tab->result().rowCount(), 100);
}

TEST_F(QueryTabTest, ExecuteErrorIsShownInTheExecuteErrorBox)
{
    // The session is connected beforehand, so the error box comes from the statement and not from
    // a failed connection.
    auto tab = makeTab(true);
    ASSERT_TRUE(runQuery(*tab, "select * from no_such_table"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Execute error:\n\r"));
    EXPECT_EQ(prompts.asked[0].caption, "Error!");
    EXPECT_FALSE(tab->btnSaveRes->isEnabled());
}

TEST_F(QueryTabTest, ReleasedTabKeepsItsTextAndReconnectsAtItsNextExecution)
{
    auto tab = makeTab(true);
    ASSERT_TRUE(runQuery(*tab, "select name from customers"));
    tab->ReleaseQueryTab();
    EXPECT_FALSE(tab->session().connected());
    EXPECT_FALSE(tab->result().isOpen());
    // Releasing has closed the session and the result. This run opens the session again by itself,
    // with no call to ConnectQuerySession().
    ASSERT_TRUE(runQuery(*tab, "select name from customers"));
    EXPECT_TRUE(tab->session().connected());
    EXPECT_EQ(tab->result().rowCount(), 2);
}

} // namespace
