/*
 * Checks the tree of tables in the main window: when fields are read, what the Info page shows,
 * and what the insert commands and the mouse do. The tests load the tree first and then find nodes
 * by their text. Changes made to the file over a second connection show whether the tree reads the
 * database again or keeps what it has. Mouse events are made by hand and sent to the tree's
 * viewport, at a point that lies on a node's name.
 */
#include "TMainWindowFixture.h"

#include "schema/TTreeMouse.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace quillmark;

namespace {

class TableTreeTest : public TMainWindowFixture {
protected:
    // Changes the database behind the signed-in session, as another program would.
    void execOnFile(const QString& sql)
    {
        {
            // Query and connection end with this block, so the name "other" can be removed and
            // used again by the next call.
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "other");
            c.setDatabaseName(defs.path("shop.db"));
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        QSqlDatabase::removeDatabase("other");
    }
    // Finds tables, not fields, as the search stays on the top level. Null when the name is not
    // listed.
    QTreeWidgetItem* node(const QString& text) const
    {
        const auto found = window->TreeView->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A point 3 pixels into the name at half its height, so a click there lands on the text and
    // not on the arrow that opens the node.
    QPoint textPoint(QTreeWidgetItem* item) const
    {
        TTreeMouse probe(window->TreeView);
        const QRect r = probe.textRect(item);
        return {r.left() + 3, r.center().y()};
    }
    // Qt reports the button that caused an event apart from those held down after it. A press has
    // the button in both, a release has it just as the cause, and a move has no cause; here a move
    // also means that nothing is held.
    void sendMouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* viewport = window->TreeView->viewport();
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton
                                                                            : Qt::MouseButtons(button);
        QMouseEvent e(type, pos, viewport->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
    // Copies of an icon share their cache key, so this compares identity and not pixels.
    static bool sameIcon(const QIcon& a, const QIcon& b) { return a.cacheKey() == b.cacheKey(); }
};

// The node has no children until it is opened; then the three columns id, name and note appear,
// which makes child 1 "name".
TEST_F(TableTreeTest, FirstExpansionLoadsTheFieldsOnce)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    QTreeWidgetItem* customers = node("customers");
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->childCount(), 0);
    EXPECT_TRUE(sameIcon(customers->icon(0), w.TreeView->treeImage(TTableTree::tiTableCollapsed)));

    customers->setExpanded(true);
    ASSERT_EQ(customers->childCount(), 3);
    EXPECT_EQ(customers->child(1)->text(0), "name");
    EXPECT_TRUE(sameIcon(customers->child(1)->icon(0), w.TreeView->treeImage(TTableTree::tiField)));
    EXPECT_TRUE(sameIcon(customers->icon(0), w.TreeView->treeImage(TTableTree::tiTableExpanded)));

    // Gone from the database, yet a second opening shows the fields read the first time.
    execOnFile("drop table customers");
    customers->setExpanded(false);
    EXPECT_TRUE(sameIcon(customers->icon(0), w.TreeView->treeImage(TTableTree::tiTableCollapsed)));
    customers->setExpanded(true);
    EXPECT_EQ(customers->childCount(), 3);
    // A second read would have failed on the dropped table and shown a box.
    EXPECT_TRUE(prompts.asked.empty());
}

// Selecting a table reads its fields for the report, so the children are there although the node
// stays closed.
TEST_F(TableTreeTest, InfoPageShowsTheTableReportWithoutOpeningAndAFieldsDetails)
{
    TfMain& w = openWindow();
    w.PageControl->setCurrentIndex(0);
    w.TreeView->LoadTables(QString(), true);
    QTreeWidgetItem* customers = node("customers");
    w.TreeView->setCurrentItem(customers);
    EXPECT_TRUE(w.MemoInfo->toPlainText().startsWith("Table:   customers\n"));
    EXPECT_FALSE(customers->isExpanded());
    ASSERT_EQ(customers->childCount(), 3);

    w.TreeView->setCurrentItem(customers->child(1));
    EXPECT_TRUE(w.MemoInfo->toPlainText().startsWith("Field:   name\nType:    "));
}

// The table is dropped after it was listed, so the node is there but its fields cannot be read.
// The failure shows one box and must not mark the node as loaded, or the next opening would stay
// empty.
TEST_F(TableTreeTest, UnreadableTableStaysUnloadedAndIsReadOnTheNextTry)
{
    execOnFile("create table gone (a integer)");
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    QTreeWidgetItem* gone = node("gone");
    ASSERT_TRUE(gone);
    execOnFile("drop table gone");

    gone->setExpanded(true);
    EXPECT_EQ(gone->childCount(), 0);
    EXPECT_FALSE(gone->isExpanded());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.contains("gone"));

    // Made again with two columns instead of one, so a count of 2 can come just from a new read.
    execOnFile("create table gone (a integer, b text)");
    gone->setExpanded(true);
    EXPECT_EQ(gone->childCount(), 2);
    EXPECT_TRUE(gone->isExpanded());
}

TEST_F(TableTreeTest, InsertCommandsPutTheSelectedNameIntoTheQueryText)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery* tab = w.activeQueryTab();
    w.TreeView->setCurrentItem(node("orders"));

    struct Case {
        const char* action;
        QString text;
    };
    // Both SELECT forms end with a blank, ready for more text; the bare name does not.
    for (const Case& c : {Case{"acInsertName", "orders"},
                          Case{"acInsertSelect", "SELECT * FROM orders "},
                          Case{"acInsertCount", "SELECT COUNT(*) FROM orders "}}) {
        SCOPED_TRACE(c.action);
        tab->Editor->setLines({});
        EXPECT_TRUE(w.runAction(action(c.action)));
        EXPECT_EQ(tab->Editor->lines(), QStringList({c.text}));
    }

    tab->Editor->setLines({});
    // With the parameter page in front the command must leave the query text alone.
    tab->pcQuery->setCurrentWidget(tab->tsQParam);
    w.runAction(action("acInsertName"));
    // Joined, no lines and one empty line compare alike.
    EXPECT_EQ(tab->Editor->lines().join(QString()), "");
}

// The name must go in once for the whole double click, and the node must stay closed.
TEST_F(TableTreeTest, DoubleClickOnTheNameInsertsItAndDoesNotOpenTheNode)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    ASSERT_TRUE(w.CreateQueryTab());
    w.activeQueryTab()->Editor->setLines({});
    QTreeWidgetItem* orders = node("orders");
    const QPoint p = textPoint(orders);

    // A real double click arrives in this order: the second press comes as the double-click event,
    // with its own release.
    sendMouse(QEvent::MouseButtonPress, p);
    sendMouse(QEvent::MouseButtonRelease, p);
    sendMouse(QEvent::MouseButtonDblClick, p);
    sendMouse(QEvent::MouseButtonRelease, p);
    EXPECT_EQ(w.activeQueryTab()->Editor->lines(), QStringList({"orders"}));

    // A key that would open the node does nothing while the mouse rests on its name.
    orders->setExpanded(true);
    EXPECT_FALSE(orders->isExpanded());
    // The refused opening must not have read the fields either.
    EXPECT_EQ(orders->childCount(), 0);
}

// The press alone has to select, without a release. The middle button stands for those other than
// the left.
TEST_F(TableTreeTest, AnyMouseButtonSelectsTheNodeUnderIt)
{
    TfMain& w = openWindow();
    w.TreeView->LoadTables(QString(), true);
    w.TreeView->setCurrentItem(node("customers"));
    sendMouse(QEvent::MouseButtonPress, textPoint(node("orders")), Qt::MiddleButton);
    EXPECT_EQ(w.TreeView->currentItem(), node("orders"));
}

// Inside a quoted SQL name a double quote is written twice, so the statement's ""q"" is the "q" of
// the plain name. The tree and the report must show the plain form.
TEST_F(TableTreeTest, NameWithQuotesBlanksAndSemicolonsIsListedAndShownAsItIs)
{
    const QString name = R"(odd "q"; drop table orders; x)";
    execOnFile(R"(create table "odd ""q""; drop table orders; x" (a integer))");
    TfMain& w = openWindow();
    w.PageControl->setCurrentIndex(0);
    w.TreeView->LoadTables(QString(), true);
    QTreeWidgetItem* odd = node(name);
    ASSERT_TRUE(odd);
    w.TreeView->setCurrentItem(odd);
    EXPECT_TRUE(w.MemoInfo->toPlainText().startsWith("Table:   " + name + "\n"));
    // The one column is found, so the whole name reached the database as one identifier.
    EXPECT_EQ(odd->childCount(), 1);
    EXPECT_TRUE(prompts.asked.empty());

    w.TreeView->LoadTables(QString(), true);
    // Still listed after a reload: the drop statement inside the name was not run.
    EXPECT_TRUE(node("orders"));
}

} // namespace
