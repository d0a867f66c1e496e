/*
 * Checks find, replace and search again on a TSynEdit with scripted answers in place of a user.
 * ExecuteFind and ExecuteReplace show the dialog and keep the confirmed text and options in a
 * TRememberedSearch; ExecuteSearch repeats that search from the caret without a dialog. The
 * fixture shares one editor, one remembered search and one prompt script, so a later call in a
 * test carries on from the state the earlier one left. Dialogs and boxes alike are recorded in
 * prompts.asked.
 */
#include "TScriptedPrompts.h"
#include "query/TSynEdit.h"
#include "query/uFind.h"

#include "QtPrint.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillmark {
namespace {

// The values are positions in the button list of the replace question, "&Yes", "&No", "Cancel",
// "&All", so Yes is 0 and All is 3. The order must match that list.
enum Answer { Yes, No, Cancel, All };

class FindTest : public ::testing::Test {
protected:
    // Answers the next find dialog: fills it, then presses Ok (or what fill pressed).
    void answerFind(std::function<void(TfFind&)> fill)
    {
        // fill is captured by value because the dialog opens only after answerFind has returned.
        // Accepted is set first, so a fill that only types counts as Ok, while one that clicks a
        // button can leave another result. The reference cast throws if a different dialog
        // appears.
        prompts.answerDialog([fill](QDialog& d) {
            auto& f = dynamic_cast<TfFind&>(d);
            f.setResult(QDialog::Accepted);
            fill(f);
            return f.result();
        });
    }
    size_t boxes(TScriptedPrompts::Kind kind) const
    {
        return std::count_if(prompts.asked.begin(), prompts.asked.end(),
                             [kind](const auto& a) { return a.kind == kind; });
    }

    TScriptedPrompts prompts;
    TSynEdit editor;
    TRememberedSearch search;
};

TEST_F(FindTest, ReplaceAnsweredNoChangesNothingAndSearchAgainOffersTheNext)
{
    editor.setLines({"a x a x a"});
    editor.setSelStart(0);
    answerFind([](TfFind& f) {
        f.edFind->setText("a");
        f.edRepl->setText("b");
    });
    prompts.answerChoice(No);
    EXPECT_TRUE(ExecuteReplace(editor, search, prompts));
    EXPECT_EQ(editor.lines(), QStringList({"a x a x a"}));
    ASSERT_EQ(prompts.asked.size(), 2u);
    const auto& box = prompts.asked[1];
    EXPECT_EQ(box.kind, TScriptedPrompts::Kind::Choice);
    EXPECT_EQ(box.text, QStringLiteral("Replace this occurrence of 'a'?"));
    EXPECT_EQ(box.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.choices, QStringList({"&Yes", "&No", "Cancel", "&All"}));

    // No moved the search past the first "a", so the next one offered is at position 4; Yes
    // replaces just that one and gives "a x b x a".
    prompts.answerChoice(Yes);
    ExecuteSearch(editor, search, prompts);
    EXPECT_EQ(editor.lines(), QStringList({"a x b x a"}));
    EXPECT_EQ(boxes(TScriptedPrompts::Kind::Message), 0u);
}

TEST_F(FindTest, SearchAgainAfterReplaceAllReplacesWhatFollowsTheCaret)
{
    editor.setLines({"a a", "a"});
    editor.setSelStart(0);
    answerFind([](TfFind& f) {
        f.edFind->setText("a");
        f.edRepl->setText("bb");
        // The box starts checked, so this click turns the question off and Replace All runs
        // without asking.
        f.cbPromt->click();
        f.btnReplaceAll->click();
    });
    EXPECT_TRUE(ExecuteReplace(editor, search, prompts));
    EXPECT_EQ(editor.lines(), QStringList({"bb bb", "bb"}));
    EXPECT_TRUE(search.Options & soReplaceAll);
    EXPECT_FALSE(search.Options & soPrompt);

    editor.setLines({"a a", "a"});
    // Position 2 is the second "a" of the first line. The remembered Replace All works from there
    // to the end, so only the first "a" stays.
    editor.setSelStart(2);
    ExecuteSearch(editor, search, prompts);
    EXPECT_EQ(editor.lines(), QStringList({"a bb", "bb"}));
}

TEST_F(FindTest, NotFoundBox)
{
    // Empty search text is reported as not found and does not match everywhere. Position 8 is the
    // end of "select 1", so the second case shows that a forward search does not wrap to the
    // start.
    struct Case {
        const char* what;
        const char* find;
        int caret;
        const char* text;
    } const cases[] = {
        {"empty search text", "", 0, "Search string '' not found."},
        {"forwards from the end", "select", 8, "Search string 'select' not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.asked.clear();
        editor.setLines({"select 1"});
        editor.setSelStart(c.caret);
        search.FindText = QString::fromUtf8(c.find);
        search.Options = {};
        ExecuteSearch(editor, search, prompts);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompts.asked[0].caption, QStringLiteral("Information!"));
        EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Information);
        EXPECT_EQ(prompts.asked[0].buttons, QMessageBox::Ok);
    }
}

TEST_F(FindTest, FoundTextIsNotFoundAgain)
{
    editor.setLines({"ab ab"});
    editor.setSelStart(0);
    // The first search selects "ab" at 0, and the next starts behind that selection and finds 3.
    // Turned backwards, the search starts before the selected match and returns to 0 instead of
    // finding 3 again.
    search = {soMatchCase, "ab", {}, false};
    ExecuteSearch(editor, search, prompts);
    EXPECT_EQ(editor.selStart(), 0);
    ExecuteSearch(editor, search, prompts);
    EXPECT_EQ(editor.selStart(), 3);
    search.Options |= soBackwards;
    ExecuteSearch(editor, search, prompts);
    EXPECT_EQ(editor.selStart(), 0);
}

TEST_F(FindTest, NoSearchYetUntilADialogIsConfirmed)
{
    editor.setLines({"x"});
    // A value that differs from the default, so the check below shows that the options are reset
    // to soPrompt while no search has been confirmed, even if the dialog is cancelled.
    search.Options = soMatchCase;
    prompts.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ExecuteFind(editor, search, prompts));
    EXPECT_TRUE(search.NoSearchYet);
    EXPECT_EQ(search.Options, TSearchOptions(soPrompt));

    answerFind([](TfFind& f) { f.edFind->setText("x"); });
    EXPECT_TRUE(ExecuteFind(editor, search, prompts));
    EXPECT_FALSE(search.NoSearchYet);
    EXPECT_EQ(search.FindText, QStringLiteral("x"));
}

TEST_F(FindTest, ConfirmedOptionsAreShownAgainInEitherMode)
{
    editor.setLines({"x"});
    answerFind([](TfFind& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Find"));
        EXPECT_FALSE(f.btnReplaceAll->isVisibleTo(&f));
        EXPECT_TRUE(f.cbPromt->isChecked());
        f.edFind->setText("x");
        // Each click flips one control: case on, prompt off, direction backwards. The stored
        // options must be exactly those two flags, with soPrompt gone.
        f.cbCase->click();
        f.cbPromt->click();
        f.rbBackward->click();
    });
    ExecuteFind(editor, search, prompts);
    EXPECT_EQ(search.Options, soMatchCase | soBackwards);

    for (bool replaceMode : {false, true}) {
        SCOPED_TRACE(replaceMode);
        TfFind f(replaceMode);
        f.setSearch(search);
        EXPECT_TRUE(f.cbCase->isChecked());
        EXPECT_FALSE(f.cbWholeWords->isChecked());
        EXPECT_FALSE(f.cbPromt->isChecked());
        EXPECT_TRUE(f.rbBackward->isChecked());
        EXPECT_EQ(f.edFind->text(), QStringLiteral("x"));
        // soReplace follows the mode the dialog was built with, not the remembered options.
        EXPECT_EQ(f.options().testFlag(soReplace), replaceMode);
        EXPECT_EQ(f.cbCase->text(), QStringLiteral("Case censitive"));
        EXPECT_EQ(f.cbWholeWords->text(), QStringLiteral("Whole words inly"));
        EXPECT_EQ(f.cbPromt->text(), QStringLiteral("Promt on replace"));
    }
}

} // namespace
} // namespace quillmark
