/*
 * Exercises saving, loading and history stepping of a query script without a window, by calling
 * the functions directly with an editor, a parameter page, a history, settings and scripted
 * prompts. Text and parameters travel together, both through a file and through the history. The
 * editor's modified flag and the history's changed flag are separate, and the tests follow both.
 */
#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "query/TParamPage.h"
#include "query/TSynEdit.h"
#include "query/UQueryDocument.h"

#include "QtPrint.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark {
namespace {

class QueryDocumentTest : public ::testing::Test {
protected:
    // Members are built in this order: the settings need the folder's path, and the page needs the
    // editor and the prompts. The folder, built first, is removed last.
    QTemporaryDir dir;
    TSettings settings{dir.filePath("q.ini")};
    TScriptedPrompts prompts;
    TSynEdit editor;
    TParamPage page{editor, prompts};
    TScriptHistory history;
};

TEST_F(QueryDocumentTest, SaveAndLoadKeepTextAndParameters)
{
    editor.setLines({"select :a"});
    page.AddParameterRow("a", "Integer", "5");
    const QString path = dir.filePath("x.sql");
    EXPECT_TRUE(SaveQueryTab(path, editor, page, settings, prompts));
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(settings.read(settings::QueryDir), dir.path());

    // Text and parameters are both replaced, so what is compared after loading must have come from
    // the file.
    page.ClearParameters();
    editor.setLines({"other"});
    LoadQueryTab(path, editor, page, history, settings, prompts);
    EXPECT_EQ(editor.lines(), QStringList({"select :a"}));
    EXPECT_EQ(page.parameterLines(), QStringList({"a:Integer=5"}));
    EXPECT_FALSE(editor.isModified());
    // A loaded text is unmodified for the editor but changed for the history, so the next
    // recordIfChanged() can file it.
    EXPECT_TRUE(history.textChanged());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(QueryDocumentTest, FailuresShowTheirBoxes)
{
    editor.setLines({"x"});
    editor.setModified(true);
    // A folder is given as the file's path; it can't be opened for writing, so the save fails and
    // the text stays modified.
    EXPECT_FALSE(SaveQueryTab(dir.path(), editor, page, settings, prompts));
    EXPECT_TRUE(editor.isModified());
    LoadQueryTab(dir.filePath("missing.sql"), editor, page, history, settings, prompts);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Write error:\n\r")));
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("Read error:\n\r")));
    EXPECT_EQ(prompts.asked[1].caption, QStringLiteral("Error!"));
    EXPECT_FALSE(editor.isModified());
    EXPECT_TRUE(history.textChanged());
}

TEST_F(QueryDocumentTest, SteppingBackAndForthRestoresScriptsAndParameters)
{
    // Marks the history as changed on each edit; recordIfChanged() depends on that mark.
    QObject::connect(&editor, &TSynEdit::changed, [this] { history.setTextChanged(true); });
    editor.setLines({"select :a"});
    page.AddParameterRow("a", "Integer", "1");
    history.recordIfChanged(CurrentScript(editor, page));

    HistoryNext(history, editor, page);   // files it and starts an empty text
    EXPECT_EQ(editor.lineCount(), 0);
    EXPECT_FALSE(history.textChanged());

    editor.setLines({"select 2"});
    page.ClearParameters();
    // Stepping back files the unrecorded "select 2" first, which is why the last HistoryNext()
    // finds it again, without parameters.
    HistoryPrevious(history, editor, page);
    EXPECT_EQ(editor.lines(), QStringList({"select :a"}));
    EXPECT_EQ(page.parameterLines(), QStringList({"a:Integer=1"}));
    EXPECT_FALSE(history.textChanged());
    EXPECT_TRUE(editor.isModified());
    EXPECT_FALSE(editor.canUndo());

    HistoryNext(history, editor, page);
    EXPECT_EQ(editor.lines(), QStringList({"select 2"}));
    EXPECT_FALSE(page.hasParameters());
}

} // namespace
} // namespace quillmark
