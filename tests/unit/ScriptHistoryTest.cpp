/*
 * Drives TScriptHistory as an editor would: the current text goes in as a TScriptEntry, and the
 * returned THistoryStep tells the editor what to show next. A step taken with the flag from
 * setTextChanged raised stores the given text before it moves. A position equal to the count means
 * that the editor holds a new text which is not in the list yet. The order of calls matters, since
 * the outcome depends on the flag and position left behind.
 */
#include "query/TScriptHistory.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TScriptEntry script(const char* text, QStringList params = {})
{
    return {QStringList{QString::fromUtf8(text)}, params};
}

TEST(ScriptHistoryTest, UnchangedTextIsRecordedOnce)
{
    TScriptHistory h;
    h.setTextChanged(true);
    EXPECT_TRUE(h.recordIfChanged(script("select 1")));
    // Recording cleared the flag and it is not raised again here, so the same text adds no second
    // entry.
    EXPECT_FALSE(h.recordIfChanged(script("select 1")));
    EXPECT_EQ(h.count(), 1);
    EXPECT_EQ(h.position(), 0);
    EXPECT_FALSE(h.canGoPrevious());

    h.setTextChanged(true);
    h.recordIfChanged(script("select 2", {"a:Integer=1"}));
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.position(), 1);
    EXPECT_TRUE(h.canGoPrevious());
    EXPECT_FALSE(h.textChanged());
}

TEST(ScriptHistoryTest, PreviousFromANewTextFilesItFirst)
{
    TScriptHistory h;
    h.RecordHistory(script("one"));
    THistoryStep step = h.next(script("one"));   // at the last entry: a new, empty text
    EXPECT_EQ(step.action, THistoryStep::ClearText);
    EXPECT_EQ(h.position(), 1);

    h.setTextChanged(true);
    // Position 1 with one entry is past the end, so "two" becomes entry 1 before the step goes
    // back to entry 0.
    step = h.previous(script("two", {"p:String=x"}));
    EXPECT_EQ(step.action, THistoryStep::ShowEntry);
    EXPECT_EQ(step.entry, script("one"));
    EXPECT_EQ(h.position(), 0);
    ASSERT_EQ(h.count(), 2);
    EXPECT_EQ(h.entry(1), script("two", {"p:String=x"}));
}

TEST(ScriptHistoryTest, SteppingAwayFromAnEditedEntryKeepsTheEdit)
{
    TScriptHistory h;
    h.RecordHistory(script("one"));
    h.RecordHistory(script("two"));
    h.previous(script("two"));
    h.setTextChanged(true);
    // The position is 0 here, so the edit overwrites entry 0, and entry 1 is shown with the count
    // still 2.
    const THistoryStep step = h.next(script("one edited", {"a:Integer=1"}));
    EXPECT_EQ(step.entry, script("two"));
    EXPECT_EQ(h.entry(0), script("one edited", {"a:Integer=1"}));
    EXPECT_EQ(h.count(), 2);
}

TEST(ScriptHistoryTest, NextAtTheEnd)
{
    struct Case {
        const char* what;
        QStringList editor;
        bool changed;
        THistoryStep::Action action;
        int count;
        // 1 is one past the single entry; 0 means that the step was refused and the position
        // stayed.
        int position;
    } const cases[] = {
        {"unchanged text at the last entry", {"one"}, false, THistoryStep::ClearText, 1, 1},
        {"edited text at the last entry", {"one!"}, true, THistoryStep::ClearText, 1, 1},
        {"empty editor", {}, false, THistoryStep::None, 1, 0},
        {"one empty line", {""}, false, THistoryStep::None, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptHistory h;
        h.RecordHistory(script("one"));
        h.setTextChanged(c.changed);
        EXPECT_EQ(h.next({c.editor, {}}).action, c.action);
        EXPECT_EQ(h.count(), c.count);
        EXPECT_EQ(h.position(), c.position);
    }
}

TEST(ScriptHistoryTest, NextPastTheEndRecordsTheNewText)
{
    TScriptHistory h;
    h.RecordHistory(script("one"));
    h.next(script("one"));
    h.setTextChanged(true);
    // Storing "two" moves the end from 1 to 2, and the position follows it to a fresh empty text.
    EXPECT_EQ(h.next(script("two")).action, THistoryStep::ClearText);
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.position(), 2);
    EXPECT_EQ(h.entry(1), script("two"));
}

TEST(ScriptHistoryTest, PreviousAtTheFirstEntryDoesNothing)
{
    TScriptHistory h;
    EXPECT_EQ(h.previous(script("x")).action, THistoryStep::None);
    h.RecordHistory(script("one"));
    EXPECT_EQ(h.previous(script("one")).action, THistoryStep::None);
    EXPECT_EQ(h.position(), 0);
}

} // namespace
} // namespace quillmark
