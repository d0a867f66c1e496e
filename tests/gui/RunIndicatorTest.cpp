/*
 * Checks cancelling a run, reading all rows, exporting and the status bar's text in a real main
 * window. Each query tab has its own run figures and the indicator shows those of the active page,
 * so changing the page changes the text without a new run. Runs, reads and exports go on after the
 * call that starts them, so the tests wait for their end before comparing final figures. One long
 * query serves for cancelling, and one with many rows for reading and exporting.
 */
#include "TMainWindowFixture.h"

#include "db/UCancel.h"
#include "mainwindow/TRunIndicator.h"
#include "query/TQueryRun.h"
#include "query/TRunStatus.h"

#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace quillmark;

namespace {

// Counts nearly four billion steps before it gives its single row, so it doesn't finish within a
// test and has to be cancelled.
const QString LongSql = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 4000000000) "
    "select count(*) from c");
// Gives 5000 rows, far more than the first packet of 30, so rows remain to be read. The names grow
// with x: "name 5000" is longer than "name 30", which matters for the column widths checked below.
const QString ManyRows = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
    "select x, 'name ' || x as name from c");

// The cancel command, reading all rows and the status bar's indicator, on the SQLite fixture.
class RunIndicatorTest : public TMainWindowFixture {
protected:
    TfQuery& newTab()
    {
        EXPECT_TRUE(window->CreateQueryTab());
        return *window->activeQueryTab();
    }
    // The tab and its run status are asked separately, and both must have ended. Tests wait for
    // this after runQuery() before they read the final figures.
    static bool idle(TfQuery& tab) { return !tab.isExecuting() && !tab.runStatus().running(); }
    static bool waitIdle(TfQuery& tab) { return waitUntil([&] { return idle(tab); }); }
    QString indicator() const { return window->RunIndicator->text(); }
    // Marks the query tabs as unmodified so that the window can close without asking. The loop
    // starts behind the two fixed pages, passes over a page that is no query tab, and does nothing
    // when there is no window.
    void TearDown() override
    {
        for (int i = 2; window && i < window->PageControl->count(); ++i)
            if (TfQuery* tab = window->queryTab(i))
                tab->Editor->setModified(false);
    }
};

TEST_F(RunIndicatorTest, CancelSitsBesideExecuteAndEscOrCtrlBreakStopTheRun)
{
    openWindow();
    TfQuery& tab = newTab();
    const QList<QAction*> bar = tab.ToolBar1->actions();
    // If neither button is found both stay at -1, and the check below still fails, as it then
    // compares -1 with 0.
    int exec = -1, cancel = -1;
    for (int i = 0; i < bar.size(); ++i) {
        if (tab.ToolBar1->widgetForAction(bar[i]) == tab.btnExec)
            exec = i;
        if (tab.ToolBar1->widgetForAction(bar[i]) == tab.btnCancelQuery)
            cancel = i;
    }
    EXPECT_EQ(cancel, exec + 1);
    QAction* acCancel = tab.run().acCancelQuery;
    EXPECT_EQ(acCancel->text(), "Cancel query");
    EXPECT_EQ(acCancel->toolTip(), "Cancel query (Ctrl+Break)") << "SQLite can cancel";
    EXPECT_FALSE(tab.btnCancelQuery->isEnabled()) << "enabled only while a statement runs";

    // One way of stopping a run: a label for the trace, the widget to focus and the key. A
    // nativeKey other than 0 selects the event built by hand below.
    struct Key {
        const char* what;
        QWidget* focus;
        QKeyCombination key;
        quint32 nativeKey = 0;   // sent as the platform sends it, past the shortcut map
    };
    const Key keys[] = {
        {"Esc in the editor", tab.Editor, QKeyCombination(Qt::Key_Escape)},
        {"Esc in the grid", tab.DBGrid, QKeyCombination(Qt::Key_Escape)},
        {"Ctrl+Pause", tab.Editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Pause)},
        // X11 sends Ctrl+Break as the Break key symbol, which Qt gives no key code.
        {"Ctrl+Break under X11", tab.Editor, QKeyCombination(Qt::ControlModifier, Qt::Key(0)),
         0xff6b},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.what);
        tab.Editor->setLines({LongSql});
        tab.ExecuteQuery();
        // The key is sent only after the command has become enabled; before that there would be
        // nothing to cancel.
        ASSERT_TRUE(waitUntil([&] { return tab.btnCancelQuery->isEnabled(); }));
        EXPECT_TRUE(window->RunIndicator->busy());
        k.focus->setFocus();
        QApplication::processEvents();
        // The key goes to the widget that really has the focus. The application may have none, for
        // example when its window isn't active, and then the intended widget is used.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : k.focus;
        if (k.nativeKey) {
            // QTest::keyClick() takes no native key, so the event is built here with 127 as its
            // scan code. sendEvent() hands it straight to the widget, whose own key handling must
            // recognise it.
            QKeyEvent press(QEvent::KeyPress, 0, k.key.keyboardModifiers(), 127, k.nativeKey, 0);
            QApplication::sendEvent(target, &press);
        } else {
            QTest::keyClick(target, k.key.key(), k.key.keyboardModifiers());
        }
        ASSERT_TRUE(waitUntil([&] { return idle(tab); }));
        EXPECT_EQ(indicator(), "Query cancelled");
        EXPECT_FALSE(window->RunIndicator->busy());
        EXPECT_FALSE(tab.btnCancelQuery->isEnabled());
        EXPECT_TRUE(prompts.asked.empty()) << "no box after a cancel";
    }
    // After the four cancelled runs the same tab must still be able to run a statement and give
    // its result.
    ASSERT_TRUE(runQuery(tab, "select count(*) from customers"));
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 2);
}

TEST_F(RunIndicatorTest, TheIndicatorShowsTheFiguresOfTheActivePage)
{
    openWindow();
    window->TreeView->LoadTables(QString(), true);
    TfQuery& first = newTab();
    ASSERT_TRUE(runQuery(first, "select * from customers"));
    ASSERT_TRUE(waitIdle(first));
    // The pattern covers the whole text: the count, a middle dot and the seconds with two
    // decimals. It allows one digit before the point, so the run has to take less than ten
    // seconds.
    const QRegularExpression twoRows(QString::fromUtf8("^2 rows \u00B7 \\d\\.\\d\\d s$"));
    EXPECT_TRUE(twoRows.match(indicator()).hasMatch()) << indicator().toStdString();

    TfQuery& second = newTab();
    EXPECT_EQ(indicator(), "") << "a new tab has run nothing";
    // Setting the column to itself leaves the data as they were, and an update has no result set,
    // so no row count may appear.
    ASSERT_TRUE(runQuery(second, "update customers set note = note"));
    ASSERT_TRUE(waitIdle(second));
    EXPECT_TRUE(QRegularExpression("^\\d\\.\\d\\d s$").match(indicator()).hasMatch())
        << "no result set: only the time; " << indicator().toStdString();

    // Back on the first tab its figures return, although the last statement was run in the second.
    window->PageControl->setCurrentIndex(2);
    EXPECT_TRUE(twoRows.match(indicator()).hasMatch()) << indicator().toStdString();
    window->PageControl->setCurrentIndex(0);
    EXPECT_EQ(indicator(), "") << "the Info page runs nothing";
    const auto found = window->TreeView->findItems("customers", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The table is picked in the tree before the Data page is opened, as that page shows the
    // picked table.
    window->TreeView->setCurrentItem(found.first());
    window->PageControl->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(twoRows.match(indicator()).hasMatch()) << "the Data page's rows";
    window->PageControl->setCurrentIndex(0);
}

// Ctrl+End and the navigator's Last record both read the rest and land on the last row.
TEST_F(RunIndicatorTest, FetchAllRowsFromTheMenuOrCtrlEndReadsToTheEnd)
{
    openWindow();
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Last record" : "Ctrl+End");
        TfQuery& tab = newTab();
        ASSERT_TRUE(runQuery(tab, ManyRows));
        ASSERT_TRUE(waitIdle(tab));
        EXPECT_EQ(tab.result().rowCount(), 30);
        // The plus sign says that 30 rows have been read so far and more are left.
        EXPECT_TRUE(indicator().startsWith(QString::fromUtf8("30+ rows \u00B7 ")));
        auto* menu = tab.findChild<QMenu*>("GridPopup");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(tab.run().acFetchAll));
        EXPECT_EQ(tab.run().acFetchAll->text(), "Fetch all rows");
        EXPECT_TRUE(tab.run().acFetchAll->isEnabled());

        tab.DBGrid->setFocus();
        QApplication::processEvents();
        if (button) {
            auto* last = tab.findChild<QToolButton*>("nbLast");
            ASSERT_NE(last, nullptr);
            last->click();
        } else {
            QTest::keyClick(tab.DBGrid, Qt::Key_End, Qt::ControlModifier);
        }
        // Both parts are needed: the last row has been read, and the run has ended, so that the
        // indicator is final.
        ASSERT_TRUE(waitUntil([&] { return tab.result().eof() && idle(tab); }));
        EXPECT_EQ(tab.result().rowCount(), 5000);
        // Rows count from 0, so 4999 is the last of 5000.
        EXPECT_EQ(tab.DBGrid->currentIndex().row(), 4999) << "it lands on the last row";
        // Held as the base class because sizeHintForColumn() is public there but protected in
        // QTableView.
        const QAbstractItemView* view = tab.DBGrid;
        // A column needs to grow to 320 pixels at most: a hint of 90 asks for at least 90, a hint
        // of 400 for at least 320.
        for (int c = 0; c < tab.result().columnCount(); ++c)
            EXPECT_GE(tab.DBGrid->columnWidth(c), std::min(view->sizeHintForColumn(c), 320))
                << "column " << c << " shows the last rows' values whole";
        EXPECT_TRUE(indicator().startsWith(QString::fromUtf8("5,000 rows \u00B7 ")))
            << indicator().toStdString();
        EXPECT_FALSE(tab.run().acFetchAll->isEnabled()) << "nothing left to read";
        EXPECT_TRUE(prompts.asked.empty());
    }
}

TEST_F(RunIndicatorTest, AnExportEndsWithRowsWrittenTheFileSizeAndTheTime)
{
    openWindow();
    TfQuery& tab = newTab();
    ASSERT_TRUE(runQuery(tab, ManyRows));
    const QString file = defs.path("many.sql");
    // Two prompts follow the click on Save: first the file's name, then a dialog that is accepted
    // without a change.
    prompts.answerFile(file);
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    tab.btnSaveRes->click();
    // This is checked straight after the click, while the export is still writing; the busy bar
    // could not be seen otherwise.
    ASSERT_TRUE(tab.isExporting());
    EXPECT_EQ(tab.runStatus().figures().state, TRunState::Exporting);
    EXPECT_TRUE(window->RunIndicator->busy()) << "the busy bar shows while it writes";
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    const qint64 size = QFileInfo(file).size();
    // Over 100,000 bytes for 5000 rows means more than 20 bytes a row, so the rows were really
    // written, and the size suits the KB pattern below.
    ASSERT_GT(size, 100000);
    const QRegularExpression done(QString::fromUtf8(
        "^5,000 rows written \u00B7 \\d+\\.\\d KB \u00B7 \\d\\.\\d\\d s$"));
    EXPECT_TRUE(done.match(indicator()).hasMatch()) << indicator().toStdString();
    // The size shown must be that of the file on disk, formatted by SizeText().
    EXPECT_TRUE(indicator().contains(SizeText(size)));
    EXPECT_FALSE(window->RunIndicator->busy());
}

TEST_F(RunIndicatorTest, AnExportStartedWhileAllRowsAreReadTakesOverTheIndicator)
{
    openWindow();
    TfQuery& tab = newTab();
    ASSERT_TRUE(runQuery(tab, ManyRows));
    tab.run().acFetchAll->trigger();
    // Makes sure that the reading is still under way when the export starts; otherwise the test
    // would not show a takeover.
    ASSERT_TRUE(tab.run().readingAll());
    prompts.answerFile(defs.path("while.txt"));
    prompts.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    tab.btnSaveRes->click();
    ASSERT_TRUE(tab.isExporting());
    EXPECT_FALSE(tab.run().readingAll()) << "the export reads the result now";
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    // The final text must be the export's and not the row count of the reading it replaced. Both
    // have ended by now, so the bar is idle and the cancel command disabled.
    EXPECT_TRUE(indicator().startsWith("5,000 rows written")) << indicator().toStdString();
    EXPECT_FALSE(window->RunIndicator->busy());
    EXPECT_FALSE(tab.run().acCancelQuery->isEnabled());
}

} // namespace
