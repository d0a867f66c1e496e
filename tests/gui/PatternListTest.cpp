/*
 * Checks the dialog that asks for table name patterns and the list of recent patterns kept in the
 * settings. ExecutePatternList opens the dialog through the prompter, which replies with the
 * queued answer, and on OK it stores the text and the clear flag. Patterns are stored under
 * numbered keys from 0, newest first and at most ten. Each test has its own settings file in a
 * temporary folder, so nothing carries over between tests.
 */
#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "schema/uPatternList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillmark;

// Readable failure output; found by argument-dependent lookup for QString.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct PatternListTest : ::testing::Test {
    // Must come before settings, whose file path is built from it, and it is removed after
    // settings is destroyed.
    QTemporaryDir dir;
    TSettings settings{dir.filePath("q.ini")};
    TScriptedPrompts prompts;

    QString key(int i) const
    {
        return settings.ini().readString("Patterns", QString::number(i), "<none>");
    }
    void setKeys(const QStringList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            settings.ini().writeString("Patterns", QString::number(i), values[i]);
    }
    // Answers the next dialog with the text and flag, pressing OK or Cancel.
    void answer(const QString& text, bool clear, bool ok = true)
    {
        // Captures by value, since the answer runs after this function has returned.
        prompts.answerDialog([=](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("edPattern");
            auto* check = d.findChild<QCheckBox*>("cbClearTree");
            combo->setEditText(text);
            check->setChecked(clear);
            // Pressing the real button runs the dialog's own handling, and its result is passed
            // back unchanged.
            d.findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
            return d.result();
        });
    }
    // What the dialog shows when it opens.
    QStringList shownEntries(QString* text = nullptr, bool* clear = nullptr)
    {
        QStringList entries;
        // Capturing by reference works here because the dialog runs inside the ExecutePatternList
        // call below, while these locals still exist.
        prompts.answerDialog([&](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("edPattern");
            for (int i = 0; i < combo->count(); ++i)
                entries << combo->itemText(i);
            if (text)
                *text = combo->currentText();
            if (clear)
                *clear = d.findChild<QCheckBox*>("cbClearTree")->isChecked();
            // Rejecting means that looking at the list does not reorder or store anything.
            return int(QDialog::Rejected);
        });
        ExecutePatternList(prompts, settings);
        return entries;
    }
};

TEST_F(PatternListTest, DialogHasItsCaptionAndControls)
{
    // Built directly, not through the prompter, so no answer needs to be queued.
    TfrmPatternList dlg(settings);
    EXPECT_EQ(dlg.objectName(), "frmPatternList");
    EXPECT_EQ(dlg.windowTitle(), "Get table list for pattern");
    EXPECT_EQ(dlg.findChild<QLabel*>()->text(), "Paterns:");
    EXPECT_EQ(dlg.cbClearTree->text(), "Clear existing tree");
    EXPECT_TRUE(dlg.edPattern->isEditable());
    EXPECT_EQ(dlg.btnOK->text(), "OK");
    EXPECT_TRUE(dlg.btnOK->isDefault());
    EXPECT_EQ(dlg.btnCancel->text(), "Cancel");
}

TEST_F(PatternListTest, OpensWithStoredPatternsSkippingEmptyOnes)
{
    // The empty key 1 is a gap, not the end of the list: b% and c% after it must still appear.
    setKeys({"a%", "", "b%", "c%"});
    // Before a double colon the compiler looks for a namespace or type, so this finds the settings
    // namespace in spite of the fixture's member of the same name.
    settings.write(settings::PatternsClearTree, false);
    QString text;
    bool clear = true;
    EXPECT_EQ(shownEntries(&text, &clear), QStringList({"a%", "b%", "c%"}));
    EXPECT_EQ(text, "a%");
    EXPECT_FALSE(clear);
}

TEST_F(PatternListTest, FreshSettingsOpenEmptyWithClearChecked)
{
    // Both variables start with the opposite of what is expected, so the checks fail if the dialog
    // never fills them.
    QString text = "x";
    bool clear = false;
    EXPECT_TRUE(shownEntries(&text, &clear).isEmpty());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(clear);
}

// The text is stored as one entry even though it holds two patterns separated by a comma, and the
// older entries each move down by one key.
TEST_F(PatternListTest, OkGivesTextAndFlagAndStoresNewestFirst)
{
    setKeys({"a%", "b%"});
    answer("new%, x%", false);
    const TPatternListResult r = ExecutePatternList(prompts, settings);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.patternsText, "new%, x%");
    EXPECT_FALSE(r.clearTree);
    EXPECT_EQ(key(0), "new%, x%");
    EXPECT_EQ(key(1), "a%");
    EXPECT_EQ(key(2), "b%");
    EXPECT_FALSE(settings.read(settings::PatternsClearTree));
}

// B% matches the stored b% regardless of case. The stored spelling is returned and moved to the
// front, and key 3 stays missing because no duplicate is added.
TEST_F(PatternListTest, KnownPatternInOtherCaseMovesUpAsStored)
{
    setKeys({"a%", "b%", "c%"});
    answer("B%", true);
    const TPatternListResult r = ExecutePatternList(prompts, settings);
    EXPECT_EQ(r.patternsText, "b%");
    EXPECT_EQ(QStringList({key(0), key(1), key(2), key(3)}),
              QStringList({"b%", "a%", "c%", "<none>"}));
}

// Skipping the gaps leaves a% and z%, so with n% in front three entries go to keys 0 to 2. Keys
// from 3 on are not cleared, which is why z% can be read at both 2 and 9.
TEST_F(PatternListTest, KeysBeyondTheEntriesKeepTheirValues)
{
    setKeys({"a%", "", "", "", "", "", "", "", "", "z%"});
    answer("n%", true);
    ExecutePatternList(prompts, settings);
    EXPECT_EQ(QStringList({key(0), key(1), key(2), key(3), key(9)}),
              QStringList({"n%", "a%", "z%", "", "z%"}));
}

TEST_F(PatternListTest, ElevenPatternsKeepTheTenMostRecent)
{
    for (int i = 1; i <= 11; ++i) {
        // The %1 is replaced by the number and the last percent sign stays, giving p1% to p11%.
        // The eleventh pushes out p1%, and key 10 is never written.
        answer(QStringLiteral("p%1%").arg(i), true);
        ASSERT_TRUE(ExecutePatternList(prompts, settings).accepted);
    }
    QStringList expected;
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("p%1%").arg(i);
    EXPECT_EQ(shownEntries(), expected);
    EXPECT_EQ(key(10), "<none>");
}

// An empty text is a valid answer but is not stored, so the full list of ten keeps its entries and
// order.
TEST_F(PatternListTest, EmptyTextLoadsAllWithoutPushingOutAPattern)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("p%1").arg(i);
    setKeys(ten);
    answer("", true);
    const TPatternListResult r = ExecutePatternList(prompts, settings);
    EXPECT_TRUE(r.accepted);
    EXPECT_TRUE(r.patternsText.isEmpty());
    EXPECT_EQ(shownEntries(), ten);
}

TEST_F(PatternListTest, CancelWritesNothing)
{
    answer("x%", false, false);
    const TPatternListResult r = ExecutePatternList(prompts, settings);
    EXPECT_FALSE(r.accepted);
    // The settings file must not even be created, which covers the clear flag as well as the
    // patterns.
    EXPECT_FALSE(QFile::exists(settings.ini().fileName()));
    // Shows that the dialog really was opened once, so the refusal came from its Cancel button.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].dialogName, "frmPatternList");
}

} // namespace
