/*
 * Exercises the login dialog, the alias editor, the saving of passwords and the merging of driver
 * and alias settings into a session configuration. A test writes the connection definitions first,
 * because the dialogs read them, then works the widgets directly or through scripted dialog
 * answers. The results are checked both in the widgets and in the definitions file read back
 * through TIniFile. ExecuteLogin covers the whole sign-in, including what is stored after the
 * dialog is confirmed or cancelled.
 */
#include "TDefinitionsFixture.h"

#include "base/TIniFile.h"
#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "connections/TKeychain.h"
#include "connections/TPasswordStore.h"
#include "connections/USessions.h"
#include "connections/uAddAlias.h"
#include "connections/uLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quillmark;

namespace {

// Returns the entries in display order, so a comparison checks the sorting too.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Pairs the key in column 0 with the value in column 1. item() returns null for a cell that was
// never filled, so each row must have both cells.
QList<QPair<QString, QString>> rows(QTableWidget* t)
{
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < t->rowCount(); ++r)
        out.append({t->item(r, 0)->text(), t->item(r, 1)->text()});
    return out;
}

// defs comes first because settings and connections are built from its paths; members are built in
// declaration order and destroyed in reverse, so it also outlives them.
struct LoginTest : ::testing::Test {
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    TIniFile connections{defs.connections()};
};

TEST_F(LoginTest, AliasListIsSortedWithoutRegardToCaseAndPasswordHasFocusOrder)
{
    defs.write("dbxconnections.ini", "[beta]\nDriverName=SQLite\n[Alpha]\n[gamma]\n");
    TfLogin login(settings, prompts);
    EXPECT_EQ(items(login.AliasEdit), QStringList({"Alpha", "beta", "gamma"}));
    // No alias is chosen until the user or selectAlias picks one.
    EXPECT_EQ(login.AliasEdit->currentIndex(), -1);
    EXPECT_EQ(login.PassEdit->nextInFocusChain(), login.cbSavePass);
    EXPECT_EQ(login.PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.windowTitle(), "Login...");
}

TEST_F(LoginTest, AddRefusesANameThatDiffersOnlyInCase)
{
    defs.write("dbxconnections.ini", "[newalias]\nDriverName=SQLite\nDatabase=keep.db\n");
    TfLogin login(settings, prompts);
    // The dialog is accepted untouched, so the alias keeps its proposed name, NewAlias, which
    // differs from the existing newalias only in case.
    prompts.answerDialog([](QDialog& d) {
        d.accept();
        return d.result();
    });
    prompts.answerButton(QMessageBox::Ok);
    login.btnAddClick();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, "Alias NewAlias already exist!");
    EXPECT_EQ(prompts.asked[1].caption, "Error");
    EXPECT_EQ(prompts.asked[1].icon, QMessageBox::Critical);
    EXPECT_EQ(connections.readString("newalias", "Database", {}), "keep.db");
    EXPECT_EQ(connections.sections(), QStringList({"newalias"}));
}

TEST_F(LoginTest, AddWritesDriverDefaultsAndSelectsTheNewAlias)
{
    defs.write("dbxconnections.ini", "[zeta]\n");
    TfLogin login(settings, prompts);
    prompts.answerDialog([](QDialog& d) {
        auto& a = static_cast<TfrmAddAlias&>(d);
        EXPECT_EQ(a.cbDriverName->currentText(), "SQLite");
        a.edAN->setText("Mine");
        // The driver is chosen before the host is typed, because changing the driver fills the
        // parameter rows anew. Row 0 is then HostName.
        a.cbDriverName->setCurrentText("PostgreSQL");
        a.Params->item(0, 1)->setText("db.example");
        d.accept();
        return d.result();
    });
    login.btnAddClick();
    EXPECT_EQ(items(login.AliasEdit), QStringList({"Mine", "zeta"}));
    EXPECT_EQ(login.AliasEdit->currentText(), "Mine");
    EXPECT_EQ(login.UserEdit->text(), "postgres");
    // The typed host replaces the driver's default; the other values are written as the driver
    // defines them, with DriverName first.
    EXPECT_EQ(connections.sectionValues("Mine"),
              TKeyValueList({{"DriverName", "PostgreSQL"}, {"HostName", "db.example"}, {"Port", "5432"},
                             {"Database", "postgres"}, {"User_Name", "postgres"}, {"Password", ""},
                             {"ConnectOptions", "connect_timeout=5"}}));
}

TEST_F(LoginTest, DriverChangeReplacesEveryRowAndHidesLoadingKeys)
{
    defs.write("dbxconnections.ini", "");
    TfrmAddAlias dialog(prompts);
    dialog.InitAlias("A", connections, true);
    // This text must be lost: the change to MySQL rebuilds the rows, and HostName shows
    // "localhost".
    dialog.Params->item(0, 1)->setText("typed");
    dialog.cbDriverName->setCurrentText("MySQL");
    EXPECT_EQ(rows(dialog.Params),
              (QList<QPair<QString, QString>>{{"HostName", "localhost"}, {"Port", "3306"},
                                              {"Database", "mysql"}, {"User_Name", "root"}, {"Password", ""}}));
    dialog.cbDriverName->setCurrentText("SQLite");
    // These keys say how the driver is loaded, so they are not offered as connection parameters.
    for (const auto& r : rows(dialog.Params)) {
        EXPECT_NE(r.first, "GetDriverFunc");
        EXPECT_NE(r.first, "LibraryName");
        EXPECT_NE(r.first, "VendorLib");
    }
}

TEST_F(LoginTest, EditShowsDriverDefaultsForMissingKeysAndKeepsForeignEntries)
{
    // User_Name and Password are absent here, so the editor shows them empty and adds them on
    // accept. Foreign is not shown as a row, yet it must survive the write.
    defs.write("dbxconnections.ini", "[A]\nDriverName=SQLite\nDatabase=a.db\nForeign=kept\n");
    TfrmAddAlias dialog(prompts);
    dialog.InitAlias("A", connections, false);
    EXPECT_EQ(rows(dialog.Params),
              (QList<QPair<QString, QString>>{{"Database", "a.db"}, {"User_Name", ""}, {"Password", ""}}));
    dialog.accept();
    EXPECT_EQ(connections.sectionValues("A"),
              TKeyValueList({{"DriverName", "SQLite"}, {"Database", "a.db"}, {"Foreign", "kept"},
                             {"User_Name", ""}, {"Password", ""}}));
}

TEST_F(LoginTest, EditOfAliasWhoseDriverIsGoneWritesEmptyDriver)
{
    defs.write("dbxconnections.ini", "[A]\nDriverName=Vanished\nDatabase=a.db\n");
    TfrmAddAlias dialog(prompts);
    dialog.InitAlias("A", connections, false);
    EXPECT_EQ(dialog.cbDriverName->currentIndex(), -1);
    EXPECT_EQ(dialog.Params->rowCount(), 0);
    dialog.accept();
    // The default "x" would come back for a missing key, so an empty result proves that DriverName
    // was written as empty. Database had no row in the table and is left as it was.
    EXPECT_EQ(connections.readString("A", "DriverName", "x"), "");
    EXPECT_EQ(connections.readString("A", "Database", {}), "a.db");
}

TEST_F(LoginTest, RenameKeepsTheDefinitionAndNeverOverwritesAnother)
{
    defs.write("dbxconnections.ini", "[Old]\nDriverName=SQLite\nDatabase=old.db\n[Other]\nDatabase=other.db\n");
    TfLogin login(settings, prompts);
    login.selectAlias("Old", false);
    // Queues the answer for the editor, then opens it through the Edit button. The name is copied
    // into the inner lambda, which runs only when the dialog appears. A refused rename needs one
    // more answer, for its error box.
    auto rename = [&](const QString& name, bool refused = false) {
        prompts.answerDialog([name](QDialog& d) {
            static_cast<TfrmAddAlias&>(d).edAN->setText(name);
            d.accept();
            return d.result();
        });
        if (refused)
            prompts.answerButton(QMessageBox::Ok);
        login.btnEditClick();
    };
    rename("OLD");   // letter case only: the same alias, renamed
    EXPECT_EQ(connections.sections(), QStringList({"OLD", "Other"}));
    EXPECT_EQ(connections.readString("OLD", "Database", {}), "old.db");
    EXPECT_EQ(login.AliasEdit->currentText(), "OLD");

    rename("other", true);   // another alias's name: refused
    EXPECT_EQ(prompts.asked.back().text, "Alias other already exist!");
    EXPECT_EQ(connections.readString("Other", "Database", {}), "other.db");
    EXPECT_EQ(connections.readString("OLD", "Database", {}), "old.db");

    rename("New");
    // A change of letter case kept the section in its place, while a rename to a new name moves it
    // behind Other; the values go with it both times.
    EXPECT_EQ(connections.sections(), QStringList({"Other", "New"}));
    EXPECT_EQ(connections.readString("New", "Database", {}), "old.db");
}

TEST_F(LoginTest, DeleteSelectsTheFirstRemainingAlias)
{
    defs.write("dbxconnections.ini", "[b]\nUser_Name=bob\n[a]\nUser_Name=ann\n[c]\n");
    TfLogin login(settings, prompts);
    login.selectAlias("c", false);
    // With "c" gone, the first alias in sorted order, "a", is selected and its user is loaded,
    // although "b" comes first in the file.
    login.btnDelClick();
    EXPECT_EQ(items(login.AliasEdit), QStringList({"a", "b"}));
    EXPECT_EQ(login.AliasEdit->currentText(), "a");
    EXPECT_EQ(login.UserEdit->text(), "ann");
    EXPECT_FALSE(connections.sectionExists("c"));
    // Deletes "a", which selects "b", and then "b". With no alias left, the selection, the user
    // and the save box are all cleared.
    login.btnDelClick();
    login.btnDelClick();
    EXPECT_EQ(login.AliasEdit->currentIndex(), -1);
    EXPECT_EQ(login.UserEdit->text(), "");
    EXPECT_FALSE(login.cbSavePass->isChecked());
}

TEST_F(LoginTest, MissingDriverFileShowsTheErrorAndNoDialog)
{
    QFile::remove(defs.drivers());
    TfLogin login(settings, prompts);
    login.btnAddClick();
    // A single box means the error took the place of the alias editor, which would have been
    // recorded as well.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Driver/Connection Registry File '" + defs.drivers() + "' not found.");
    EXPECT_EQ(prompts.asked[0].caption, "Quillmark");
}

TEST_F(LoginTest, SavedPasswordIsSealedAndClearedWhenNotSaved)
{
    defs.write("dbxconnections.ini", "[A]\nDriverName=SQLite\n");
    // Signs in through a scripted dialog. AliasEditChange loads the stored user and password of
    // the alias, so it must run before the fields are set or it would overwrite them.
    auto signIn = [&](bool save, const QString& pw) {
        prompts.answerDialog([=](QDialog& d) {
            auto& l = static_cast<TfLogin&>(d);
            l.selectAlias("A", false);
            l.AliasEditChange();
            l.UserEdit->setText("ann");
            l.PassEdit->setText(pw);
            l.cbSavePass->setChecked(save);
            return int(QDialog::Accepted);
        });
        QString alias, user, password;
        EXPECT_TRUE(ExecuteLogin(settings, prompts, alias, user, password));
        EXPECT_EQ(alias, "A");
        EXPECT_EQ(password, pw);
    };
    signIn(true, "s3cret");
    const QString stored = connections.readString("A", "Password", {});
    // The prefix marks a sealed value. The clear password must appear in neither the definitions
    // nor the settings file, while the default store can still open it.
    EXPECT_TRUE(stored.startsWith("qmenc1:"));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_FALSE(defs.read("dbxconnections.ini").contains("s3cret"));
    EXPECT_FALSE(defs.read("quillmark.ini").contains("s3cret"));
    EXPECT_EQ(TPasswordStore().open(stored), "s3cret");
    EXPECT_EQ(TPasswordStore(defs.path("other.key")).open(stored), "") << "another user's key opens nothing";
    EXPECT_EQ(settings.read(settings::LoginAlias), "A");
    EXPECT_EQ(connections.readString("A", "User_Name", {}), "ann");

    {   // the next start shows it again
        TfLogin login(settings, prompts);
        login.selectAlias("A", false);
        login.AliasEditChange();
        EXPECT_EQ(login.PassEdit->text(), "s3cret");
        EXPECT_TRUE(login.cbSavePass->isChecked());
    }
    signIn(false, "s3cret");
    // The default "none" must come back, which means that signing in without saving removed the
    // key and did not just empty it.
    EXPECT_FALSE(connections.readString("A", "Password", "none") != "none");
}

TEST_F(LoginTest, ClearPasswordWrittenByAnotherToolIsStillRead)
{
    // A value without the sealed prefix is taken as the password itself, and the save box is
    // ticked because one is stored.
    defs.write("dbxconnections.ini", "[A]\nUser_Name=u\nPassword=plain\n");
    TfLogin login(settings, prompts);
    login.selectAlias("A", false);
    login.AliasEditChange();
    EXPECT_EQ(login.PassEdit->text(), "plain");
    EXPECT_TRUE(login.cbSavePass->isChecked());
}

TEST_F(LoginTest, WithoutAKeychainTheDialogSaysOnceThatPasswordsAreSealed)
{
    defs.write("dbxconnections.ini", "[A]\nUser_Name=u\n");
    const QString note =
        "No desktop keychain: a saved password is kept sealed in the connection definitions file.";
    // Times the first dialog: without a keychain service the lookup must give up at once and not
    // use its whole timeout.
    QElapsedTimer clock;
    clock.start();
    {
        TfLogin login(settings, prompts);
        login.selectAlias("A", false);
        login.AliasEditChange();
        auto* label = login.findChild<QLabel*>("lbKeychainNote");
        ASSERT_TRUE(label);
        // isHidden is used because the dialog is never shown; isVisible would be false for any
        // child of it.
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->text(), note);
        EXPECT_TRUE(login.cbSavePass->toolTip().startsWith(note));
        EXPECT_EQ(login.cbSavePass->text(), "Save password");
        EXPECT_GE(login.height(), login.layout()->totalMinimumSize().height()) << "room for the note";
    }
    EXPECT_LT(clock.elapsed(), TKeychain::DefaultTimeoutMs) << "no bus answers at once";
    // A second dialog in the same process: the label stays hidden this time, but the tooltip still
    // carries the note.
    TfLogin again(settings, prompts);
    again.selectAlias("A", false);
    again.AliasEditChange();
    EXPECT_TRUE(again.findChild<QLabel*>("lbKeychainNote")->isHidden()) << "once per run";
    EXPECT_TRUE(again.cbSavePass->toolTip().startsWith(note));
}

TEST_F(LoginTest, CancelWritesNothing)
{
    defs.write("dbxconnections.ini", "[A]\n");
    prompts.answerDialog([](QDialog&) { return int(QDialog::Rejected); });
    QString alias, user, password;
    EXPECT_FALSE(ExecuteLogin(settings, prompts, alias, user, password));
    // Cancelling must not even create the settings file, and the definitions must stay the same to
    // the letter.
    EXPECT_FALSE(QFile::exists(defs.settingsFile()));
    EXPECT_EQ(defs.read("dbxconnections.ini"), "[A]\n");
}

TEST(MergedConfig, AliasOverridesDriverAndEmptyValuesRemoveKeys)
{
    TDefinitionsFixture defs;
    // Each key tests one rule: Port replaces the driver's value, the empty ConnectOptions removes
    // a default, and Extra is added. The sealed Password is dropped because the password passed to
    // MergedConfig is empty.
    defs.write("dbxconnections.ini",
               "[A]\nDriverName=PostgreSQL\nPort=6000\nConnectOptions=\nExtra=1\nPassword=qmenc1:xyz\n");
    const TSessionConfig c = MergedConfig("A", "ann", "", TIniFile(defs.connections()), TIniFile(defs.drivers()));
    EXPECT_EQ(c.DriverName, "PostgreSQL");
    EXPECT_EQ(c.ConnectionName, "A");
    EXPECT_EQ(c.LibraryName, "QPSQL");
    EXPECT_EQ(c.VendorLib, "libpq.so.5");
    EXPECT_EQ(c.GetDriverFunc, "getSQLDriverPOSTGRESQL");
    // Looked up in lower case on purpose: parameter names match without regard to case.
    EXPECT_EQ(c.Params.value("port"), "6000");
    EXPECT_FALSE(c.Params.contains("ConnectOptions")) << "an empty alias value removes the default";
    EXPECT_FALSE(c.Params.contains("Password")) << "an empty password removes the entry";
    EXPECT_EQ(c.Params.value("User_Name"), "ann");
    // The order of the parameters is kept: the user passed in takes the position of the driver's
    // User_Name and is not added at the end.
    EXPECT_EQ(c.Params.indexOf("User_Name"), 6) << "replaced in its place among the driver's keys";
    EXPECT_EQ(c.Params.value("Extra"), "1");
}

} // namespace
