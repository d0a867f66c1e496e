#include "TMainWindowFixture.h"

#include <QFile>
#include <QTabWidget>
#include <QToolButton>

#include <deque>

using namespace quillmark;

namespace {

class QueryExecTest : public TMainWindowFixture {
protected:
    TfQuery& newTab(TfMain& w)
    {
        EXPECT_TRUE(w.CreateQueryTab());
        return *w.activeQueryTab();
    }
    bool waitIdle(TfQuery& tab)
    {
        return waitUntil([&] { return !tab.isExecuting(); });
    }
};

TEST_F(QueryExecTest, UpdateStatementShowsNoBoxAndLeavesTheGridEmpty)
{
    TfQuery& tab = newTab(openWindow());
    ASSERT_TRUE(runQuery(tab, "update customers set name = 'Cy' where id = 1"));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(tab.result().isOpen());
    EXPECT_EQ(tab.result().rowCount(), 0);
    EXPECT_FALSE(tab.btnSaveRes->isEnabled());
    EXPECT_TRUE(tab.activityText().isEmpty());
    EXPECT_TRUE(tab.btnExec->isEnabled());
}

TEST_F(QueryExecTest, SelectWithNoRowsShowsItsColumns)
{
    TfQuery& tab = newTab(openWindow());
    ASSERT_TRUE(runQuery(tab, "select id, name from customers where id < 0"));
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_TRUE(tab.result().isOpen());
    EXPECT_EQ(tab.result().columnCount(), 2);
    EXPECT_EQ(tab.result().rowCount(), 0);
    EXPECT_TRUE(tab.btnSaveRes->isEnabled());
}

TEST_F(QueryExecTest, RejectedStatementShowsTheExecuteErrorBox)
{
    TfQuery& tab = newTab(openWindow());
    ASSERT_TRUE(runQuery(tab, "select * from no_such_table"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Execute error:\n\r"));
    EXPECT_EQ(prompts.asked[0].caption, "Error!");
    EXPECT_FALSE(tab.isExecuting());
}

TEST_F(QueryExecTest, CommentsAreRemovedFromWhatIsSentButKeptInTheEditor)
{
    TfQuery& tab = newTab(openWindow());
    tab.Editor->setLines({"select id -- the key", "/* all */ from customers"});
    tab.ExecuteQuery();
    ASSERT_TRUE(waitIdle(tab));
    EXPECT_FALSE(tab.sentLines().join('\n').contains("the key"));
    EXPECT_FALSE(tab.sentLines().join('\n').contains("all"));
    EXPECT_EQ(tab.Editor->line(0), "select id -- the key");
    EXPECT_EQ(tab.result().columnCount(), 1);
}

TEST_F(QueryExecTest, TwoRunsOfAnUnchangedTextRecordOneHistoryEntry)
{
    TfQuery& tab = newTab(openWindow());
    ASSERT_TRUE(runQuery(tab, "select 1"));
    tab.ExecuteQuery();
    ASSERT_TRUE(waitIdle(tab));
    EXPECT_EQ(tab.history().count(), 1);
}

TEST_F(QueryExecTest, LongRunRuleComparesTimesOfDay)
{
    const QTime t(10, 0, 0);
    EXPECT_FALSE(RunTookOverAMinute(t, t.addSecs(60)));
    EXPECT_TRUE(RunTookOverAMinute(t, t.addMSecs(60001)));
    // Across midnight the times of day lie almost a day apart.
    EXPECT_TRUE(RunTookOverAMinute(QTime(23, 59, 50), QTime(0, 0, 10)));
}

TEST_F(QueryExecTest, BeepsOnceOnlyAfterARunOfOverAMinute)
{
    TfQuery& tab = newTab(openWindow());
    std::deque<QTime> times;
    int beeps = 0;
    tab.setClock([&] {
        const QTime t = times.front();
        times.pop_front();
        return t;
    });
    tab.setBeep([&] { ++beeps; });

    times = {QTime(10, 0, 0), QTime(10, 1, 0)};
    ASSERT_TRUE(runQuery(tab, "select 1"));
    EXPECT_EQ(beeps, 0);

    times = {QTime(10, 0, 0), QTime(10, 1, 1)};
    ASSERT_TRUE(runQuery(tab, "select 2"));
    EXPECT_EQ(beeps, 1);
}

TEST_F(QueryExecTest, SaveOnANewTabSuggestsItsCaption)
{
    TfMain& w = openWindow();
    TfQuery& tab = newTab(w);
    tab.Editor->setLines({"select 1"});
    const QString path = defs.path("first.sql");
    prompts.answerFile(path);
    w.acFileSaveExecute();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.asked[0].text, "Save Query...");
    EXPECT_EQ(prompts.asked[0].choices,
              QStringList({"Query1", "Query files (*.sql)|*.sql|All files (*.*)|*.*", "sql"}));
    EXPECT_EQ(w.saveOutcome(), 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(w.PageControl->tabText(w.PageControl->currentIndex()), "first");
    EXPECT_FALSE(tab.isModified());
}

TEST_F(QueryExecTest, CancelledSaveLeavesTheOutcomeUnset)
{
    TfMain& w = openWindow();
    newTab(w).Editor->setLines({"select 1"});
    prompts.answerFile("");
    w.acFileSaveExecute();
    EXPECT_EQ(w.saveOutcome(), -1);
}

TEST_F(QueryExecTest, OpenCaptionsTheTabWithoutTheLastExtension)
{
    TfMain& w = openWindow();
    const QString path = defs.path("a.b.sql");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select 1\r\n");
    }
    prompts.answerFile(path);
    w.acFileOpenExecute();
    ASSERT_EQ(w.queryTabCount(), 1);
    EXPECT_EQ(w.PageControl->tabText(w.PageControl->currentIndex()), "a.b");
    EXPECT_EQ(w.activeQueryTab()->Editor->line(0), "select 1");
    EXPECT_EQ(w.activeQueryTab()->fileName(), path);
}

TEST_F(QueryExecTest, CloseAllAsksAboutModifiedTabsFromTheLast)
{
    TfMain& w = openWindow();
    for (int i = 0; i < 3; ++i)
        newTab(w).Editor->setLines({"select 1"});
    prompts.answerButton(QMessageBox::No)
        .answerButton(QMessageBox::No)
        .answerButton(QMessageBox::No);
    w.acCloseAllExecute();
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[0].text, "File Query3 not saved! Save?");
    EXPECT_EQ(prompts.asked[1].text, "File Query2 not saved! Save?");
    EXPECT_EQ(prompts.asked[2].text, "File Query1 not saved! Save?");
    EXPECT_EQ(prompts.asked[0].caption, "Confirm!");
    EXPECT_EQ(prompts.asked[0].buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(w.queryTabCount(), 0);
    EXPECT_EQ(w.saveOutcome(), 0);
}

TEST_F(QueryExecTest, CloseAllStopsAtCancelWithTheOutcomeUnset)
{
    TfMain& w = openWindow();
    for (int i = 0; i < 3; ++i)
        newTab(w).Editor->setLines({"select 1"});
    prompts.answerButton(QMessageBox::No).answerButton(QMessageBox::Cancel);
    w.acCloseAllExecute();
    EXPECT_EQ(w.queryTabCount(), 2);
    EXPECT_EQ(w.saveOutcome(), -1);
    for (int i = 0; i < 2; ++i)
        w.queryTab(2 + i)->Editor->setModified(false);   // lets the fixture close the window
}

} // namespace
