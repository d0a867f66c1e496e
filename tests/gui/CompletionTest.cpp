/*
 * Drives the query editor's completion list with key events and checks its items and the resulting
 * text. Each test gets an editor from editor(), sets text and caret with place(), then opens the
 * list by Ctrl+Space or by typing and waiting. Lists that depend on a timer or on the worker need
 * the event loop to run, which pause() and waitUntil() see to.
 */
#include "TMainWindowFixture.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSqlDatabase>
#include <QTreeWidget>

using namespace quillmark;

namespace {

// The query editor's completion over the shop file: tables customers and orders.
class CompletionTest : public TMainWindowFixture {
protected:
    TSynEdit& editor()
    {
        TfMain& w = openWindow();
        // The tree is loaded before the query tab exists, so the table names are known when
        // completion is first asked.
        w.TreeView->LoadTables(QString(), true);
        EXPECT_TRUE(w.CreateQueryTab());
        TSynEdit& e = *w.activeQueryTab()->Editor;
        e.setFocus();
        return e;
    }
    static void key(TSynEdit& e, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        // The keys go to the focus proxy, the widget that takes the editor's input. sendEvent
        // delivers at once, so the effect of a key can be checked right after the call.
        QApplication::sendEvent(e.focusProxy(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(e.focusProxy(), &release);
    }
    static void type(TSynEdit& e, const QString& text)
    {
        for (QChar c : text)
            key(e, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    static void ctrlSpace(TSynEdit& e) { key(e, Qt::Key_Space, Qt::ControlModifier); }
    // Puts the text in and the caret where "|" stands.
    static void place(TSynEdit& e, const QString& marked)
    {
        // The text must contain a "|". Caret columns count from 1: in "sel|" the mark is at index
        // 3, so the caret goes to column 4, after the "l".
        const qsizetype caret = marked.indexOf(u'|');
        QString text = marked;
        text.remove(caret, 1);
        e.setLines({text});
        e.setCaret(1, int(caret) + 1);
    }
    // Waits the pause out, with room to spare, while events run.
    static void pause(int ms = 3 * 300)
    {
        QElapsedTimer t;
        t.start();
        // Events must keep running, since a plain sleep would hold back the timer that opens the
        // list.
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(CompletionTest, CtrlSpaceListsTablesTypingFiltersAndEnterTakesTheName)
{
    TSynEdit& e = editor();
    place(e, "select * from |");
    ctrlSpace(e);
    ASSERT_TRUE(e.completionActive());
    EXPECT_EQ(e.completionItems(), QStringList({"customers", "orders"}));
    // A capital letter filters the lower-case names too, and taking the name replaces it, so no
    // "O" is left before "orders".
    type(e, "O");
    QApplication::processEvents();
    EXPECT_EQ(e.completionItems(), QStringList({"orders"}));
    key(e, Qt::Key_Return);
    EXPECT_FALSE(e.completionActive());
    EXPECT_EQ(e.lines(), QStringList({"select * from orders"}));
}

TEST_F(CompletionTest, EscapeClosesAndTabTakesTheName)
{
    TSynEdit& e = editor();
    place(e, "sel|");
    ctrlSpace(e);
    ASSERT_TRUE(e.completionActive());
    // A single match is still offered as a list and not put in directly.
    EXPECT_EQ(e.completionItems(), QStringList({"select"}));   // a key word of the tab
    key(e, Qt::Key_Escape);
    EXPECT_FALSE(e.completionActive());
    EXPECT_EQ(e.lines(), QStringList({"sel"}));
    ctrlSpace(e);
    key(e, Qt::Key_Tab);
    EXPECT_EQ(e.lines(), QStringList({"select"}));
}

TEST_F(CompletionTest, FieldsTheTreeReadComeAtOnceMissingOnesFromTheWorker)
{
    TSynEdit& e = editor();
    QTreeWidgetItem* customers = window->TreeView->findItems("customers", Qt::MatchExactly).value(0);
    ASSERT_TRUE(customers);
    customers->setExpanded(true);   // the tree reads its structure
    // The alias is resolved from the text after the caret, where the from clause stands.
    place(e, "select c.| from customers c");
    ctrlSpace(e);
    ASSERT_TRUE(e.completionActive());
    EXPECT_EQ(e.completionItems(), QStringList({"id", "name", "note"}));
    key(e, Qt::Key_Escape);

    // orders was never opened: nothing to show at first, the list opens once the worker read it.
    place(e, "select o.| from orders o");
    ctrlSpace(e);
    EXPECT_FALSE(e.completionActive());
    ASSERT_TRUE(waitUntil([&] { return e.completionActive(); }));
    EXPECT_EQ(e.completionItems(), QStringList({"customer", "id", "total"}));
    key(e, Qt::Key_Return);
    EXPECT_EQ(e.lines(), QStringList({"select o.customer from orders o"}));
    EXPECT_EQ(customers->childCount(), 3);
    // The worker's answer serves the list only; the tree's node for orders stays without children.
    EXPECT_EQ(window->TreeView->findItems("orders", Qt::MatchExactly).value(0)->childCount(), 0);
}

TEST_F(CompletionTest, ThreeTypedLettersOpenTheListAfterAPause)
{
    TSynEdit& e = editor();
    place(e, "select * from |");
    type(e, "cu");
    pause();
    // Two letters are too few, however long the pause.
    EXPECT_FALSE(e.completionActive());
    type(e, "s");
    EXPECT_FALSE(e.completionActive());   // not at once
    ASSERT_TRUE(waitUntil([&] { return e.completionActive(); }));
    EXPECT_EQ(e.completionItems(), QStringList({"customers"}));
    key(e, Qt::Key_Tab);
    EXPECT_EQ(e.lines(), QStringList({"select * from customers"}));
    // The name put in by Tab is itself longer than three letters and must not count as typing.
    pause();
    EXPECT_FALSE(e.completionActive());   // a taken name opens no new list

    // A whole word typed, and nothing else fits: the pause opens nothing, Enter breaks the line.
    type(e, " where");
    pause();
    EXPECT_FALSE(e.completionActive());
    // With no list open, Enter reaches the text and makes the second line.
    key(e, Qt::Key_Return);
    EXPECT_EQ(e.lineCount(), 2);
}

TEST_F(CompletionTest, NoListInsideALiteralOrAComment)
{
    TSynEdit& e = editor();
    for (const char* text : {"select 'cus|", "select 1 -- cus|", "/* cus|"}) {
        SCOPED_TRACE(text);
        place(e, text);
        ctrlSpace(e);
        EXPECT_FALSE(e.completionActive());
        // This letter makes four in a row, enough to open the list after the pause in ordinary
        // text, so both ways of opening it are covered.
        type(e, "t");
        pause();
        EXPECT_FALSE(e.completionActive());
    }
}

} // namespace
