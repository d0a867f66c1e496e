/*
 * Runs statements from query tabs of a real main window and drives its save, open, close and exit
 * commands, checking results, boxes, captions and the save outcome. ExecuteQuery() only starts a
 * run, so a test has to wait until the tab is idle before it looks at the result. Answers to file
 * dialogs and message boxes are queued before the command that asks, and prompts.asked lists what
 * was shown, in order. Query tabs begin at page 2, behind two fixed pages.
 */
#include "TMainWindowFixture.h"

#include <QFile>
#include <QTabWidget>
#include <QToolButton>

#include <deque>

using namespace quillmark;

namespace {

class QueryExecTest : public TMainWindowFixture {
protected:
    // A new tab becomes the active one, which is how it is found here. The check is an EXPECT
    // because the ASSERT macros can't be used in a function that returns a value.
    TfQuery& newTab(TfMain& w)
    {
        EXPECT_TRUE(w.CreateQueryTab());
        return *w.activeQueryTab();
    }
    // False means that the tab was still executing when the wait ended, so callers assert on it.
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
    // Open with no rows is not the same as closed: a select that matches nothing still has columns
    // and can be saved, while an update leaves the result closed.
    ASSERT_TRUE(tab.result().isOpen());
    EXPECT_EQ(tab.result().columnCount(), 2);
    EXPECT_EQ(tab.result().rowCount(), 0);
    EXPECT_TRUE(tab.btnSaveRes->isEnabled());
}

TEST_F(QueryExecTest, RejectedStatementShowsTheExecuteErrorBox)
{
    TfQuery& tab = newTab(openWindow());
    // runQuery() reports that the run came to its end, not that it succeeded, so it is true for a
    // rejected statement as well.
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
    // The sent lines are joined so that a remnant on either line is found. The statement without
    // its comments contains neither "the key" nor "all".
    EXPECT_FALSE(tab.sentLines().join('\n').contains("the key"));
    EXPECT_FALSE(tab.sentLines().join('\n').contains("all"));
    EXPECT_EQ(tab.Editor->line(0), "select id -- the key");
    EXPECT_EQ(tab.result().columnCount(), 1);
}

TEST_F(QueryExecTest, TwoRunsOfAnUnchangedTextRecordOneHistoryEntry)
{
    TfQuery& tab = newTab(openWindow());
    ASSERT_TRUE(runQuery(tab, "select 1"));
    // This runs the text already in the editor, so nothing is edited between the two runs and the
    // history has no change to record.
    tab.ExecuteQuery();
    ASSERT_TRUE(waitIdle(tab));
    EXPECT_EQ(tab.history().count(), 1);
}

TEST_F(QueryExecTest, LongRunRuleComparesTimesOfDay)
{
    const QTime t(10, 0, 0);
    // The limit itself is not over a minute: 60 seconds give false, and one millisecond more gives
    // true.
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
    // Each run is given two times, its start and its end. Reading the clock more often would call
    // front() on an empty deque, which is undefined.
    tab.setClock([&] {
        const QTime t = times.front();
        times.pop_front();
        return t;
    });
    tab.setBeep([&] { ++beeps; });

    // From 10:00:00 to 10:01:00 is exactly 60 seconds, so there is no beep; the second run lasts
    // 61 seconds and gives the one beep.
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
    w.fileCommands().acFileSaveExecute();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, TScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.asked[0].text, "Save Query...");
    // The choices are the suggested name, the file filters and the default extension. A tab that
    // has no file yet suggests its caption.
    EXPECT_EQ(prompts.asked[0].choices,
              QStringList({"Query1", "Query files (*.sql)|*.sql|All files (*.*)|*.*", "sql"}));
    // The outcome is 0 when the command went through and -1 when it was cancelled.
    EXPECT_EQ(w.fileCommands().saveOutcome(), 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(w.PageControl->tabText(w.PageControl->currentIndex()), "first");
    EXPECT_FALSE(tab.isModified());
}

TEST_F(QueryExecTest, CancelledSaveLeavesTheOutcomeUnset)
{
    TfMain& w = openWindow();
    newTab(w).Editor->setLines({"select 1"});
    // An empty path stands for a cancelled file dialog.
    prompts.answerFile("");
    w.fileCommands().acFileSaveExecute();
    EXPECT_EQ(w.fileCommands().saveOutcome(), -1);
}

TEST_F(QueryExecTest, OpenCaptionsTheTabWithoutTheLastExtension)
{
    TfMain& w = openWindow();
    const QString path = defs.path("a.b.sql");
    {
        // The block closes the file, so its text is written out before the tab loads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select 1\r\n");
    }
    prompts.answerFile(path);
    w.fileCommands().acFileOpenExecute();
    ASSERT_EQ(w.queryTabCount(), 1);
    EXPECT_EQ(w.PageControl->tabText(w.PageControl->currentIndex()), "a.b");
    EXPECT_EQ(w.activeQueryTab()->Editor->line(0), "select 1");
    EXPECT_EQ(w.activeQueryTab()->fileName(), path);
}

TEST_F(QueryExecTest, CloseAllAsksAboutModifiedTabsFromTheLast)
{
    TfMain& w = openWindow();
    // Setting the text marks the tab as modified, and that is what makes closing it ask.
    for (int i = 0; i < 3; ++i)
        newTab(w).Editor->setLines({"select 1"});
    prompts.answerButton(QMessageBox::No)
        .answerButton(QMessageBox::No)
        .answerButton(QMessageBox::No);
    w.fileCommands().acCloseAllExecute();
    ASSERT_EQ(prompts.asked.size(), 3u);
    // The tabs are asked about from the last to the first, so closing one doesn't move the pages
    // still to be visited.
    EXPECT_EQ(prompts.asked[0].text, "File Query3 not saved! Save?");
    EXPECT_EQ(prompts.asked[1].text, "File Query2 not saved! Save?");
    EXPECT_EQ(prompts.asked[2].text, "File Query1 not saved! Save?");
    EXPECT_EQ(prompts.asked[0].caption, "Confirm!");
    EXPECT_EQ(prompts.asked[0].buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(w.queryTabCount(), 0);
    EXPECT_EQ(w.fileCommands().saveOutcome(), 0);
}

TEST_F(QueryExecTest, CloseAllStopsAtCancelWithTheOutcomeUnset)
{
    TfMain& w = openWindow();
    for (int i = 0; i < 3; ++i)
        newTab(w).Editor->setLines({"select 1"});
    // No closes Query3 without saving, and Cancel at Query2 ends the command, so Query2 and Query1
    // remain.
    prompts.answerButton(QMessageBox::No).answerButton(QMessageBox::Cancel);
    w.fileCommands().acCloseAllExecute();
    EXPECT_EQ(w.queryTabCount(), 2);
    EXPECT_EQ(w.fileCommands().saveOutcome(), -1);
    for (int i = 0; i < 2; ++i)
        w.queryTab(2 + i)->Editor->setModified(false);   // lets the fixture close the window
}

TEST_F(QueryExecTest, FailureHalfWayThroughTheRowsShowsTheExecuteErrorBox)
{
    // The statement gives the numbers 1 to 49 and fails at 50. The smallest 64-bit integer is
    // written as a subtraction because its digits without the sign don't fit a signed 64-bit
    // number.
    TfQuery& tab = newTab(openWindow());
    // abs() of the smallest integer fails only when row 50 is stepped to.
    ASSERT_TRUE(runQuery(tab, "with recursive n(x) as (select 1 union all select x + 1 from n "
                              "where x < 100) select case when x < 50 then x "
                              "else abs(-9223372036854775807 - 1) end as v from n"));
    // Rows are read in packets and the first one ends before row 50, so the run itself has
    // succeeded at this point.
    ASSERT_TRUE(prompts.asked.empty());
    // Asks for packet after packet while events go on being processed. The wait can end only
    // because a failed read also puts the result at its end.
    ASSERT_TRUE(waitUntil([&] {
        if (tab.result().canFetchMore({}))
            tab.result().fetchMore({});
        return tab.result().eof();
    }));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Execute error:\n\r"));
    EXPECT_TRUE(prompts.asked[0].text.contains("integer overflow"));
    EXPECT_EQ(tab.result().rowCount(), 49) << "the rows read before the failure stay";
    EXPECT_FALSE(tab.isExecuting());
    EXPECT_TRUE(tab.btnExec->isEnabled());
    EXPECT_TRUE(tab.activityText().isEmpty());

    // The list is emptied so that the next check sees new boxes only. The same tab must be able to
    // run again after the failure.
    prompts.asked.clear();
    ASSERT_TRUE(runQuery(tab, "select 7 as v"));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(tab.result().value(0, 0).toInt(), 7);
}

TEST_F(QueryExecTest, SaveAllWritesEachModifiedTabAndCaptionsItWithItsExtension)
{
    TfMain& w = openWindow();
    newTab(w).Editor->setLines({"select 1"});
    TfQuery& kept = newTab(w);
    newTab(w).Editor->setLines({"select 3"});
    // This tab is no longer modified, so Save All must pass over it without a dialog.
    kept.Editor->setModified(false);
    // The outcome is first brought to -1, so a later 0 would show that Save All had changed it.
    prompts.answerFile("");
    w.fileCommands().acFileSaveExecute();   // cancelled: the outcome is -1
    ASSERT_EQ(w.fileCommands().saveOutcome(), -1);
    prompts.asked.clear();
    prompts.answerFile(defs.path("one.sql")).answerFile(defs.path("three.sql"));
    w.fileCommands().acSaveAllExecute();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].choices.value(0), "Query1");
    EXPECT_EQ(prompts.asked[1].choices.value(0), "Query3");
    // Save All keeps the extension in the caption, while a plain save cuts it: there first.sql
    // becomes "first".
    EXPECT_EQ(w.PageControl->tabText(2), "one.sql");
    EXPECT_EQ(w.PageControl->tabText(3), "Query2");
    EXPECT_EQ(w.PageControl->tabText(4), "three.sql");
    EXPECT_TRUE(QFile::exists(defs.path("three.sql")));
    EXPECT_EQ(w.PageControl->currentIndex(), 4) << "the saved tabs are not activated";
    EXPECT_EQ(w.fileCommands().saveOutcome(), -1) << "Save All leaves the outcome alone";
}

TEST_F(QueryExecTest, SaveAllStopsAtACancelledDialogOrAFailedWrite)
{
    // An empty answer cancels the file dialog. The other path lies in a folder that doesn't exist,
    // so the dialog succeeds, the write fails and an error box follows.
    struct Case {
        const char* name;
        QString answer;
        bool writeErrorBox;
    } cases[] = {
        {"cancelled", QString(), false},
        {"unwritable", defs.path("no/such/folder/one.sql"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the window anew, so the captions start at Query1 and the tabs at page 2
        // again.
        TfMain& w = openWindow();
        newTab(w).Editor->setLines({"select 1"});
        newTab(w).Editor->setLines({"select 2"});
        prompts.asked.clear();
        prompts.answerFile(c.answer);
        w.fileCommands().acSaveAllExecute();
        // The cancelled case shows the file dialog alone, the unwritable one also the error box.
        // In both the command ends at the first tab, so the second tab stays modified as well.
        ASSERT_EQ(prompts.asked.size(), c.writeErrorBox ? 2u : 1u) << "no second dialog";
        if (c.writeErrorBox)
            EXPECT_TRUE(prompts.asked[1].text.startsWith("Write error:\n\r"));
        EXPECT_EQ(w.PageControl->tabText(2), "Query1");
        EXPECT_TRUE(w.queryTab(2)->isModified());
        EXPECT_TRUE(w.queryTab(3)->isModified());
        for (int i = 2; i < 4; ++i)
            w.queryTab(i)->Editor->setModified(false);   // lets the window close
    }
}

TEST_F(QueryExecTest, ExitAsksFromTheLastTabAndStaysOpenAfterCancel)
{
    TfMain& w = openWindow();
    for (int i = 0; i < 3; ++i)
        newTab(w).Editor->setLines({"select 1"});
    // Query3 is closed by No, then Cancel at Query2 stops the exit and the window stays open with
    // two tabs.
    prompts.answerButton(QMessageBox::No).answerButton(QMessageBox::Cancel);
    action("acExit")->trigger();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].text, "File Query3 not saved! Save?");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.queryTabCount(), 2);

    prompts.asked.clear();
    // The second exit asks about the two remaining tabs only, and the window closes when both are
    // gone.
    prompts.answerButton(QMessageBox::No).answerButton(QMessageBox::No);
    action("acExit")->trigger();
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_FALSE(w.isVisible()) << "closes once no tab is left, after the earlier cancel";
}

} // namespace
