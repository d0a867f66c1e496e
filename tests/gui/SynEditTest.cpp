/*
 * Checks the editor as a widget on its own, mostly through direct calls and, for keys, through
 * events sent to the inner widget that has its focus. Three ways of counting meet here: caret
 * lines and columns start at 1, the index for deleteLine starts at 0, and selection offsets start
 * at 0 and count a line break as two characters. The tests of undo clear the history after filling
 * the editor, so that an undo reaches back to the filled text and no further.
 */
#include "query/TSynEdit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

// Sends the event straight to the focus proxy, so neither a shown window nor real keyboard focus
// is needed.
void sendKey(TSynEdit& edit, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods,
             bool* accepted = nullptr)
{
    QKeyEvent event(type, key, mods);
    // A new event starts out accepted. Cleared first, the flag tells afterwards whether a handler
    // took the key.
    event.setAccepted(false);
    QApplication::sendEvent(edit.focusProxy(), &event);
    if (accepted)
        *accepted = event.isAccepted();
}

// No lines and one empty line are different states. An empty line added at the end counts as a
// line.
TEST(SynEditTest, EmptyEditorHasNoLines)
{
    TSynEdit edit;
    EXPECT_EQ(edit.lineCount(), 0);
    EXPECT_EQ(edit.text(), QString());
    edit.addLine("a");
    edit.addLine("");
    EXPECT_EQ(edit.lines(), QStringList({"a", ""}));
}

// The last line gets its break too. The first deleteLine(1) takes the empty second line, the next
// one takes "cd", which has moved up to index 1.
TEST(SynEditTest, TextEndsEveryLineWithCrLf)
{
    TSynEdit edit;
    edit.setLines({"ab", "", "cd"});
    EXPECT_EQ(edit.lineCount(), 3);
    EXPECT_EQ(edit.text(), QStringLiteral("ab\r\n\r\ncd\r\n"));
    edit.deleteLine(1);
    EXPECT_EQ(edit.lines(), QStringList({"ab", "cd"}));
    edit.deleteLine(1);
    EXPECT_EQ(edit.lines(), QStringList({"ab"}));
    edit.clear();
    EXPECT_EQ(edit.lineCount(), 0);
}

// The text lies at these offsets: "ab" at 0 and 1, its break at 2 and 3, "cd" at 4 and 5, its
// break at 6 and 7, the last letter at 8. That letter counts as one although it takes two bytes in
// UTF-8.
TEST(SynEditTest, SelectionOffsetsCountLineBreakAsTwo)
{
    TSynEdit edit;
    edit.setLines({"ab", "cd", "ё"});
    edit.setSelStart(4);
    EXPECT_EQ(edit.caretLine(), 2);
    EXPECT_EQ(edit.caretColumn(), 1);
    edit.setSelEnd(6);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("cd"));
    EXPECT_EQ(edit.selStart(), 4);
    EXPECT_EQ(edit.selEnd(), 6);
    edit.setSelEnd(9); // past the non-ASCII letter on line 3
    EXPECT_EQ(edit.selectedText(), QStringLiteral("cd\r\nё"));
    edit.setSelStart(3); // between CR and LF
    // An offset inside a break is taken as the end of the line before it.
    EXPECT_EQ(edit.caretLine(), 1);
    EXPECT_EQ(edit.caretColumn(), 3);
}

// Offsets 1 to 4 cover "ell". The first char replaces them and the second joins the same undo
// step, so one undo restores "hello" and leaves nothing more to undo.
TEST(SynEditTest, TypedCharsReplaceSelectionAndUndoTogether)
{
    TSynEdit edit;
    edit.setLines({"hello"});
    edit.clearUndo();
    edit.setSelStart(1);
    edit.setSelEnd(4);
    edit.typeChar(u'a');
    edit.typeChar(u'b');
    EXPECT_EQ(edit.lines(), QStringList({"habo"}));
    edit.undo();
    EXPECT_EQ(edit.lines(), QStringList({"hello"}));
    EXPECT_FALSE(edit.canUndo());
}

// Column 2 stands before the "e", which is replaced instead of pushed right, and the caret moves
// on by one.
TEST(SynEditTest, TypedCharObeysOverwriteMode)
{
    TSynEdit edit;
    edit.setLines({"hello"});
    edit.setCaret(1, 2);
    edit.setOverwriteMode(true);
    edit.typeChar(u'X');
    EXPECT_EQ(edit.lines(), QStringList({"hXllo"}));
    EXPECT_EQ(edit.caretColumn(), 3);
}

TEST(SynEditTest, EditsSetModifiedAndSignalChange)
{
    TSynEdit edit;
    bool changed = false;
    QObject::connect(&edit, &TSynEdit::changed, [&changed] { changed = true; });
    edit.setLines({"x"});
    edit.setModified(false);
    // Filling the editor may have signalled as well; from here on the flag shows what typing does.
    changed = false;
    edit.typeChar(u'y');
    EXPECT_TRUE(changed);
    EXPECT_TRUE(edit.isModified());
    edit.setModified(false);
    EXPECT_FALSE(edit.isModified());
    edit.setModified(true);
    EXPECT_TRUE(edit.isModified());
}

// The matches start at offsets 7 and 14. Searching backwards leaves the caret at the start of the
// match, offset 14 being column 15, so that the next search goes on to the one before it. The
// first search finds "a" for "A" because soMatchCase is not given.
TEST(SynEditTest, FindSelectsMatchWithCaretAtFarEnd)
{
    TSynEdit edit;
    edit.setLines({"select a from a"});
    edit.setCaret(1, 16);
    EXPECT_EQ(edit.searchReplace("A", {}, soBackwards), 1);
    EXPECT_EQ(edit.selStart(), 14);
    EXPECT_EQ(edit.selEnd(), 15);
    EXPECT_EQ(edit.caretColumn(), 15);
    EXPECT_EQ(edit.searchReplace("a", {}, soBackwards | soMatchCase | soWholeWord), 1);
    EXPECT_EQ(edit.caretColumn(), 8);
}

// The first match is skipped, the second replaced, and the third answer covers the fourth match
// without another prompt. The result 4 counts the skipped match too, though three were replaced.
TEST(SynEditTest, PromptedReplaceAllAnswersAndUndoesAtOnce)
{
    TSynEdit edit;
    edit.setLines({"a a", "a a"});
    edit.clearUndo();
    edit.setCaret(1, 1);
    std::vector<TReplaceAction> answers{raSkip, raReplace, raReplaceAll};
    QStringList shown;
    edit.setOnReplaceText([&](const QString& search) {
        EXPECT_EQ(search, QStringLiteral("a"));
        // The match is already selected when the handler is asked, so the user can see what would
        // be replaced.
        shown.append(edit.selectedText());
        const TReplaceAction answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    EXPECT_EQ(edit.searchReplace("a", "bb", soReplace | soPrompt | soReplaceAll), 4);
    EXPECT_EQ(shown, QStringList({"a", "a", "a"}));
    EXPECT_EQ(edit.lines(), QStringList({"a bb", "bb bb"}));
    EXPECT_EQ(edit.caretLine(), 2);
    EXPECT_EQ(edit.caretColumn(), 6);
    edit.undo();
    EXPECT_EQ(edit.lines(), QStringList({"a a", "a a"}));
}

// Ctrl+Y removes the caret's line. Ctrl+N breaks the line at the caret but leaves the caret before
// the break, unlike Enter.
TEST(SynEditTest, EditorKeysDeleteAndInsertLines)
{
    TSynEdit edit;
    edit.setLines({"one", "two"});
    edit.setCaret(1, 2);
    sendKey(edit, QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit.lines(), QStringList({"two"}));
    edit.setCaret(1, 2);
    sendKey(edit, QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(edit.lines(), QStringList({"t", "wo"}));
    EXPECT_EQ(edit.caretLine(), 1);
    EXPECT_EQ(edit.caretColumn(), 2);
}

// Qt sends ShortcutOverride before it looks for shortcuts, and a widget that accepts it gets the
// key as a normal press. The editor must therefore leave the event alone while an enabled action
// of its window has the same key.
TEST(SynEditTest, EnabledWindowActionKeyWinsOverEditor)
{
    QWidget window;
    auto* edit = new TSynEdit(&window);
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    window.addAction(action);
    bool accepted = true;
    sendKey(*edit, QEvent::ShortcutOverride, Qt::Key_Y, Qt::ControlModifier, &accepted);
    EXPECT_FALSE(accepted) << "the editor took the window's key";
    action->setEnabled(false);
    sendKey(*edit, QEvent::ShortcutOverride, Qt::Key_Y, Qt::ControlModifier, &accepted);
    EXPECT_TRUE(accepted) << "a disabled command's key should stay the editor's";
}

} // namespace
} // namespace quillmark
