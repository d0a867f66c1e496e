/*
 * Drives the preferences dialog in two ways: built directly over the fixture's settings with its
 * buttons clicked in code, and opened from the main window through the acPreference action.
 * Answers for the dialog and for the font prompts are queued before the click or action that asks
 * for them. The direct tests check what OK stores and that Cancel leaves the settings file as it
 * was. The main window tests check which parts of open tabs take up a change and which stay.
 */
#include "TMainWindowFixture.h"

#include "mainwindow/uPrefDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

using namespace quillmark;

namespace {

class PrefDlgTest : public TMainWindowFixture {
protected:
    // Gives the raw content of the settings file, so that two snapshots can be compared. A file
    // that can't be opened gives an empty array, so a missing file and an empty one compare as
    // equal.
    QByteArray settingsBytes() const
    {
        QFile f(defs.settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Answers the next preferences dialog: edit runs on the open dialog, then OK or Cancel.
    void answer(std::function<void(TfPrefDlg&)> edit, bool ok)
    {
        // The lambda copies edit and ok because it runs later, when the dialog is opened and
        // answer() has long returned. The cast is unchecked: the next dialog to be answered has to
        // be a TfPrefDlg.
        prompts.answerDialog([=](QDialog& d) {
            auto& dlg = static_cast<TfPrefDlg&>(d);
            edit(dlg);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            // The click has already closed the dialog, so this is Accepted or Rejected and serves
            // as the dialog's answer.
            return dlg.result();
        });
    }
    static std::function<bool(QFont&)> font(const QString& family, int size)
    {
        return [=](QFont& f) {
            f = QFont(family, size);
            return true;
        };
    }
};

TEST_F(PrefDlgTest, OpensWithDefaultsWhenNothingIsSet)
{
    TfPrefDlg dlg(*settings, prompts);
    EXPECT_EQ(dlg.windowTitle(), "Preference");
    EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.tsGeneral);
    EXPECT_TRUE(dlg.cbLoadTableTree->isChecked());
    EXPECT_FALSE(dlg.cbShowSysTbl->isChecked());
    EXPECT_FALSE(dlg.cbReadOnly->isChecked());
    EXPECT_FALSE(dlg.cbDelQuote->isChecked());
    EXPECT_EQ(dlg.edQuote->text(), "");
    EXPECT_FALSE(dlg.edQuote->isEnabled());
    // A line break at the end of the memo would count here as one more, empty, line.
    const QStringList lines = dlg.KeyMemo->toPlainText().split('\n');
    EXPECT_EQ(lines.size(), 14);
    EXPECT_TRUE(lines.contains("group by"));
}

TEST_F(PrefDlgTest, QuoteBoxFollowsItsCheckBoxAndIsSavedWhenDisabled)
{
    TfPrefDlg dlg(*settings, prompts);
    dlg.cbDelQuote->click();
    EXPECT_TRUE(dlg.edQuote->isEnabled());
    // The text is entered while the box is enabled; the second click disables the box again, and
    // OK must still store what it holds.
    dlg.edQuote->setText("`");
    dlg.cbDelQuote->click();
    EXPECT_FALSE(dlg.edQuote->isEnabled());
    dlg.OKBtn->click();
    EXPECT_EQ(settings->read(settings::Quote), "`");
    EXPECT_FALSE(settings->read(settings::DeleteQuote));
}

TEST_F(PrefDlgTest, OkWritesEveryKeyWithFontsAndQuotedKeyWords)
{
    TfPrefDlg dlg(*settings, prompts);
    dlg.cbReadOnly->setChecked(true);
    // The last line break leaves an empty line that must not become a key word: just two come back
    // below. The item with a blank is stored in quotes, the other one bare.
    dlg.KeyMemo->setPlainText("group by\nselect\n");
    dlg.OKBtn->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TIniFile& ini = settings->ini();
    EXPECT_EQ(ini.readString("Options", "ReadOnlyDataTab", ""), "1");
    EXPECT_EQ(ini.readString("Options", "LoadTableTree", ""), "1");
    EXPECT_EQ(ini.readString("Options", "KeyWords", ""), "\"group by\";select");
    EXPECT_EQ(ini.readString("EditorFont", "Name", ""), "Courier New");
    EXPECT_EQ(ini.readString("EditorFont", "Size", ""), "10");
    EXPECT_FALSE(ini.readString("DataFont", "Name", "").isEmpty());
    EXPECT_EQ(settings->readKeyWords(), QStringList({"group by", "select"}));
}

// Where "Courier New" draws as a proportional font the editor falls back to the machine's
// monospace font for drawing; the settings file still keeps the name the user has.
TEST_F(PrefDlgTest, OkKeepsTheEditorFontsNameWhenDrawingFallsBack)
{
    // Font substitutions hold for the whole application, so the guard takes this one out on
    // leaving the test; otherwise later tests would draw "Courier New" with the substitute too.
    QFont::insertSubstitution("Courier New", "DejaVu Sans");
    const auto restore = qScopeGuard([] { QFont::removeSubstitutions("Courier New"); });
    {
        TfPrefDlg dlg(*settings, prompts);
        dlg.OKBtn->click();
    }
    EXPECT_EQ(settings->ini().readString("EditorFont", "Name", ""), "Courier New");
    EXPECT_EQ(settings->ini().readString("EditorFont", "Size", ""), "10");

    // The counterpart: once another font is chosen, its name and size replace the ones that were
    // kept.
    prompts.answerFont(font("DejaVu Serif", 12));
    TfPrefDlg dlg(*settings, prompts);
    dlg.btnEditFont->click();
    dlg.OKBtn->click();
    EXPECT_EQ(settings->ini().readString("EditorFont", "Name", ""), "DejaVu Serif");
    EXPECT_EQ(settings->ini().readString("EditorFont", "Size", ""), "12");
}

TEST_F(PrefDlgTest, CancelWritesNothingEvenAfterFontsWereChosen)
{
    settings->write(settings::Quote, QString("q"));
    const QByteArray before = settingsBytes();
    TfPrefDlg dlg(*settings, prompts);
    prompts.answerFont(font("DejaVu Serif", 20));
    dlg.btnEditFont->click();
    dlg.cbShowSysTbl->setChecked(true);
    dlg.CancelBtn->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The bytes are compared instead of single keys, so an added key or a changed order would fail
    // as well.
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(PrefDlgTest, OkAppliesFontsToOpenTabsAtOnceWhileTheirKeyWordsStay)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    ASSERT_TRUE(w.CreateQueryTab());
    answer([](TfPrefDlg& d) {
        d.btnEditFont->click();
        d.btnDataFont->click();
        d.KeyMemo->setPlainText("alpha");
    }, true);
    // Both font prompts appear while the dialog's edit runs, in the order of its clicks, so 15
    // goes to the editor and 13 to the grids. Swapping these lines would swap the fonts.
    prompts.answerFont(font("DejaVu Serif", 15));
    prompts.answerFont(font("DejaVu Sans", 13));
    ASSERT_TRUE(w.runAction(action("acPreference")));
    // An answer left in the queue would mean that one of the prompts never appeared.
    EXPECT_FALSE(prompts.pending());
    // Pages 0 and 1 are the window's fixed pages, so the two query tabs are pages 2 and 3. Only
    // one of them is active, which shows that the fonts reach the other too.
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        TfQuery* tab = w.queryTab(page);
        EXPECT_EQ(tab->Editor->font().pointSize(), 15);
        EXPECT_EQ(tab->Editor->font().family(), "DejaVu Serif");
        EXPECT_EQ(tab->DBGrid->font().pointSize(), 13);
        // An open tab keeps the 14 default words it was built with; the tab created after the
        // change gets the one new word.
        EXPECT_EQ(tab->lbKeyWords->count(), 14);
    }
    EXPECT_EQ(w.PageData->GridData->font().pointSize(), 13);
    ASSERT_TRUE(w.CreateQueryTab());
    TfQuery* fresh = w.activeQueryTab();
    EXPECT_EQ(fresh->lbKeyWords->count(), 1);
    EXPECT_EQ(fresh->Editor->font().pointSize(), 15);
}

TEST_F(PrefDlgTest, CancelFromTheMainWindowLeavesOpenTabsAlone)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.CreateQueryTab());
    const QFont before = w.activeQueryTab()->Editor->font();
    answer([](TfPrefDlg& d) { d.btnEditFont->click(); }, false);
    // The font is chosen and then the dialog cancelled, so size 21 would show in the editor if the
    // choice were applied before OK.
    prompts.answerFont(font("DejaVu Serif", 21));
    ASSERT_TRUE(w.runAction(action("acPreference")));
    EXPECT_EQ(w.activeQueryTab()->Editor->font(), before);
}

} // namespace
