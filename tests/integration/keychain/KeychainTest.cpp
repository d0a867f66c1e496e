/*
 * Checks where the sign-in dialog keeps saved passwords: in the desktop keychain when it answers,
 * or sealed in the definitions file when it is locked or silent. The fixture drives the real
 * dialogs through scripted prompts, then looks at the results from outside, with a separate Secret
 * Service client, the definitions file and a search of the disk for the password. Each test first
 * confirms which kind of keychain the run was started with, because its expectations hold for that
 * kind only.
 */
#include "TDefinitionsFixture.h"

#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "base/TIniFile.h"
#include "connections/TKeychain.h"
#include "connections/TPasswordStore.h"
#include "connections/uAddAlias.h"
#include "connections/uLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

using namespace quillmark;

namespace {

struct KeychainTest : ::testing::Test {
    TDefinitionsFixture defs;
    TSettings settings{defs.settingsFile()};
    TScriptedPrompts prompts;
    // Opened on the same definitions file the dialogs use, so reads through it show what they have
    // written.
    TIniFile connections{defs.connections()};

    void expectKind(const char* kind)
    {
        // These assertions leave only this helper; on the wrong keychain the test is marked failed
        // but goes on.
        ASSERT_EQ(qgetenv("QM_KEYCHAIN"), kind);
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QM_KEYCHAIN_BUS"))
            << "the test keychains are started by scripts/test.sh (make test)";
    }

    void signIn(const QString& alias, const QString& pw, bool save)
    {
        // The answer is queued before ExecuteLogin opens the dialog. Inside it the alias comes
        // first, because AliasEditChange fills in the stored password, which would otherwise
        // replace the typed one.
        prompts.answerDialog([=](QDialog& d) {
            auto& l = static_cast<TfLogin&>(d);
            l.selectAlias(alias, false);
            l.AliasEditChange();
            l.UserEdit->setText("ann");
            l.PassEdit->setText(pw);
            l.cbSavePass->setChecked(save);
            return int(QDialog::Accepted);
        });
        QString a, user, password;
        EXPECT_TRUE(ExecuteLogin(settings, prompts, a, user, password));
        EXPECT_EQ(a, alias);
    }

    // What a fresh sign-in dialog fills in for the alias.
    QString shownPassword(const QString& alias, bool* noteShown = nullptr)
    {
        TfLogin login(settings, prompts);
        login.selectAlias(alias, false);
        login.AliasEditChange();
        // The save box must be ticked exactly when a stored password was filled in.
        EXPECT_EQ(login.cbSavePass->isChecked(), !login.PassEdit->text().isEmpty());
        // isHidden is asked because this dialog is never shown: isVisible would be false for the
        // note in either case.
        if (noteShown)
            *noteShown = !login.findChild<QLabel*>("lbKeychainNote")->isHidden();
        return login.PassEdit->text();
    }

    QString key(const QString& alias) const { return TPasswordStore::keychainKey(connections, alias); }

    // Asked of the Secret Service by another client, not through our code.
    static QString lookup(const QString& key)
    {
        // Without a matching entry the tool prints nothing, so an empty string is how the tests
        // recognise a missing password.
        QProcess p;
        p.start("secret-tool", {"lookup", "server", "Quillmark", "user", key});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Every file under the test's home and config folders that holds the text.
    QStringList filesHolding(const QString& text) const
    {
        QStringList found;
        for (const QString& root : {QDir::homePath(), defs.dir.path()}) {
            // Hidden entries are included because configuration folders usually start with a dot,
            // and the iterator would pass over them by default.
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = f.readAll();
                // The text is also sought as UTF-16, in case a file holds the characters in
                // QString's own form. Each unit takes two bytes, so the 11 characters of
                // "Kc-sealed-2" make 22.
                const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
                if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
                    found << f.fileName();
            }
        }
        return found;
    }
};

using KeychainOpen = KeychainTest;
using KeychainLocked = KeychainTest;
using KeychainStalled = KeychainTest;

TEST_F(KeychainOpen, SavedPasswordLivesInTheKeychainAndNoFileHoldsIt)
{
    expectKind("Open");
    defs.write("dbxconnections.ini", "[A]\nDriverName=SQLite\nPassword=\n");
    // The Cyrillic letters show that the password survives the trip through the keychain and the
    // other client's UTF-8 output.
    const QString pw = QString::fromUtf8("Kc-s3cret-пароль-1");
    signIn("A", pw, true);
    EXPECT_EQ(key("A"), QFileInfo(defs.connections()).absoluteFilePath() + "[A]");
    EXPECT_EQ(lookup(key("A")), pw);
    // Getting the default back means the Password key is gone from the file, not merely empty.
    EXPECT_EQ(connections.readString("A", "Password", "none"), "none");
    EXPECT_EQ(connections.readString("A", "User_Name", {}), "ann");
    bool note = true;
    EXPECT_EQ(shownPassword("A", &note), pw);
    EXPECT_FALSE(note) << "no word of a sealed file while the keychain answers";
    EXPECT_EQ(filesHolding(pw), QStringList());
    EXPECT_FALSE(QFile::exists(TPasswordStore::defaultKeyFile())) << "nothing was sealed";

    signIn("A", pw, false);   // "Save password" cleared deletes the entry
    EXPECT_EQ(lookup(key("A")), "");
    EXPECT_EQ(shownPassword("A"), "");
    EXPECT_TRUE(TKeychain::desktop().available());
}

TEST_F(KeychainOpen, SealedPasswordOfAnEarlierVersionMovesIntoTheKeychainWhenRead)
{
    expectKind("Open");
    const QString pw = "Kc-sealed-2";
    const QString sealed = TPasswordStore().seal(pw);
    defs.write("dbxconnections.ini", "[B]\nDriverName=SQLite\nPassword=" + sealed + "\n");
    EXPECT_EQ(shownPassword("B"), pw);
    EXPECT_EQ(lookup(key("B")), pw);
    EXPECT_EQ(connections.readString("B", "Password", "none"), "none");
    EXPECT_EQ(filesHolding(pw), QStringList());
    // The sealed text must disappear as well, not just the clear password.
    EXPECT_EQ(filesHolding(sealed), QStringList());
    // The file no longer has a password at this point, so this second read can only come from the
    // keychain.
    EXPECT_EQ(shownPassword("B"), pw) << "read from the keychain from now on";
}

TEST_F(KeychainOpen, ClearPasswordOfAnotherToolIsReadAndLeftToIt)
{
    expectKind("Open");
    defs.write("dbxconnections.ini", "[C]\nPassword=plain-3\n");
    EXPECT_EQ(shownPassword("C"), "plain-3");
    // Reading a clear password neither removes it from the file nor copies it into the keychain.
    EXPECT_EQ(connections.readString("C", "Password", {}), "plain-3");
    EXPECT_EQ(lookup(key("C")), "");
}

TEST_F(KeychainOpen, RenameMovesTheEntryAndDeleteRemovesIt)
{
    expectKind("Open");
    // The second alias gives the dialog something to select once the first is deleted.
    defs.write("dbxconnections.ini", "[Old]\nDriverName=SQLite\n[Other]\n");
    const QString pw = "Kc-rename-4";
    signIn("Old", pw, true);
    TfLogin login(settings, prompts);
    login.selectAlias("Old", false);
    auto rename = [&](const QString& name) {
        // The name is captured by value and the handler is queued before the click that opens the
        // rename dialog.
        prompts.answerDialog([name](QDialog& d) {
            static_cast<TfrmAddAlias&>(d).edAN->setText(name);
            d.accept();
            return d.result();
        });
        login.btnEditClick();
        EXPECT_EQ(login.AliasEdit->currentText(), name);
        EXPECT_EQ(login.PassEdit->text(), pw);
    };
    rename("New");
    EXPECT_EQ(lookup(key("New")), pw);
    EXPECT_EQ(lookup(key("Old")), "");
    // The keychain key contains the alias as spelled, so [New] and [NEW] are two entries and even
    // a change of case has to move the password.
    rename("NEW");   // letter case only
    EXPECT_EQ(lookup(key("NEW")), pw);
    EXPECT_EQ(lookup(key("New")), "");

    login.btnDelClick();
    EXPECT_EQ(login.AliasEdit->currentText(), "Other");
    EXPECT_EQ(lookup(key("NEW")), "");
    EXPECT_EQ(filesHolding(pw), QStringList());
}

// A keychain that cannot be used: the password is sealed into the definitions file as before,
// the dialog says so once, and no call waits longer than the timeout.
void expectSealedFallback(KeychainTest& t, qint64 firstCallLimitMs)
{
    // A sealed password is already in the file, so the first read has something to fall back on
    // when the keychain fails.
    t.defs.write("dbxconnections.ini", "[A]\nDriverName=SQLite\nPassword=" + TPasswordStore().seal("old-5") + "\n");
    QElapsedTimer clock;
    clock.start();
    bool note = false;
    EXPECT_EQ(t.shownPassword("A", &note), "old-5");
    // This first read bears the whole cost of finding out that the keychain cannot be used.
    EXPECT_LE(clock.elapsed(), firstCallLimitMs);
    EXPECT_TRUE(note);
    EXPECT_FALSE(TKeychain::desktop().available());

    clock.restart();
    t.signIn("A", "new-5", true);
    EXPECT_EQ(t.shownPassword("A", &note), "new-5");
    // The flag was left true by the first read, so false here means the second dialog really hid
    // the note.
    EXPECT_FALSE(note) << "said once per run";
    // Covers a whole sign-in and another dialog, which would take longer if each call waited for
    // the keychain again.
    EXPECT_LT(clock.elapsed(), 2000) << "given up for the rest of the run";
    const QString stored = t.connections.readString("A", "Password", {});
    EXPECT_TRUE(stored.startsWith(TPasswordStore::Prefix));
    // A newly made store can open the sealed text, so the password does not depend on the object
    // that sealed it.
    EXPECT_EQ(TPasswordStore().open(stored), "new-5");
    EXPECT_EQ(t.filesHolding("new-5"), QStringList());
}

TEST_F(KeychainLocked, RefusedUnlockFallsBackToTheSealedEntry)
{
    expectKind("Locked");
    // A refused unlock is an answer in itself, so the first read needs no allowance beyond the
    // timeout.
    expectSealedFallback(*this, TKeychain::DefaultTimeoutMs);
}

TEST_F(KeychainStalled, SilentKeychainFallsBackWithinTheTimeout)
{
    expectKind("Stalled");
    // Here no answer comes and the timeout runs out in full; the extra 1500 ms leave room for the
    // dialog's own work.
    expectSealedFallback(*this, TKeychain::DefaultTimeoutMs + 1500);
}

} // namespace
