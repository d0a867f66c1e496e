/*
 * Asks for an alias, user name and password, and opens or closes sessions with the answer.
 * ExecuteLogin preselects the last alias, runs the dialog and stores the input after OK;
 * ConnectMainSession merges the alias into a configuration and opens the main session, whose
 * configuration ConnectQuerySession reuses. Inside the dialog the handlers share one definitions
 * file and one password store. Code that changes the alias list blocks its signals and leaves it
 * to a direct AliasEditChange call to reload the fields.
 */
#include "connections/uLogin.h"

#include "app/TBusyCursor.h"
#include "base/TError.h"
#include "base/TIniFile.h"
#include "app/TPrompts.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "connections/TKeychain.h"
#include "connections/TPasswordStore.h"
#include "connections/USessions.h"
#include "connections/uAddAlias.h"
#include "db/UDbxRegistry.h"
#include "db/TSessionThread.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmark {

namespace {
const QString userKey = QString::fromUtf8(dbx::UserNameKey);

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // one with the focus. With this off, Enter goes to OK, the one default button.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfLogin::TfLogin(TSettings& settings, TPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts),
      m_connections(std::make_unique<TIniFile>(dbx::connectionFile())),
      m_keychain(TKeychain::desktop()),
      m_passwords(std::make_unique<TPasswordStore>(TPasswordStore::defaultKeyFile(), &m_keychain))
{
    setObjectName(QStringLiteral("fLogin"));
    setWindowTitle(QStringLiteral("Login..."));

    PassEdit = new QLineEdit(this);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    cbSavePass = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePass->setObjectName(QStringLiteral("cbSavePass"));
    btnOK = button("btnOK", QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), this);
    AliasEdit = new QComboBox(this);
    AliasEdit->setObjectName(QStringLiteral("AliasEdit"));
    AliasEdit->setEditable(false);
    AliasEdit->setMinimumWidth(200);
    btnAdd = button("btnAdd", QStringLiteral("Add"), this);
    btnEdit = button("btnEdit", QStringLiteral("Edit"), this);
    btnDel = button("btnDel", QStringLiteral("Delete"), this);
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Alias name:"), this), 0, 0);
    grid->addWidget(AliasEdit, 0, 1);
    auto* aliasButtons = new QHBoxLayout;
    aliasButtons->addWidget(btnAdd);
    aliasButtons->addWidget(btnEdit);
    aliasButtons->addWidget(btnDel);
    aliasButtons->addStretch();
    grid->addLayout(aliasButtons, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("User name:"), this), 2, 0);
    grid->addWidget(UserEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 3, 0);
    grid->addWidget(PassEdit, 3, 1);
    grid->addWidget(cbSavePass, 4, 1);
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch();
    okCancel->addWidget(btnOK);
    okCancel->addWidget(btnCancel);
    m_keychainNote = new QLabel(this);
    m_keychainNote->setObjectName(QStringLiteral("lbKeychainNote"));
    m_keychainNote->setWordWrap(true);
    m_keychainNote->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(okCancel);
    layout->addWidget(m_keychainNote);
    // The keychain note is hidden at this point and takes no room; showKeychainNote sets a new
    // fixed height when it appears.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    // The password box comes first, so it has the focus when the dialog opens.
    QWidget* order[] = {PassEdit, cbSavePass, btnOK, btnCancel, AliasEdit, btnAdd, btnEdit, btnDel, UserEdit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    PassEdit->setFocus();

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &TfLogin::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfLogin::btnEditClick);
    connect(btnDel, &QPushButton::clicked, this, &TfLogin::btnDelClick);
    connect(AliasEdit, &QComboBox::currentIndexChanged, this, &TfLogin::AliasEditChange);

    fillAliases();
}

// Defined here, where TIniFile and TPasswordStore are complete types, as unique_ptr needs to
// delete them.
TfLogin::~TfLogin() = default;

// Sorts the sections by the locale's rules without regard to case and leaves no alias selected.
// The signal is blocked, so the caller must run AliasEditChange afterwards.
void TfLogin::fillAliases()
{
    QStringList names = m_connections->sections();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    const QSignalBlocker block(AliasEdit);
    AliasEdit->clear();
    AliasEdit->addItems(names);
    AliasEdit->setCurrentIndex(-1);
}

// Selects the alias of exactly this spelling and, with add, inserts a missing one at its sorted
// place. The caller reloads the fields, since the signal is blocked.
void TfLogin::selectAlias(const QString& name, bool add)
{
    const QSignalBlocker block(AliasEdit);
    int index = AliasEdit->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0 && add) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        index = 0;
        // Stops at the first item that sorts after the name: "Beta" passes "Alpha", stops at
        // "Gamma" and goes in at index 1. The comparison must match the one in fillAliases, or the
        // list loses its order.
        while (index < AliasEdit->count() && collator.compare(AliasEdit->itemText(index), name) <= 0)
            ++index;
        AliasEdit->insertItem(index, name);
    }
    AliasEdit->setCurrentIndex(index);
}

void TfLogin::AliasEditChange()
{
    const QString alias = AliasEdit->currentIndex() >= 0 ? AliasEdit->currentText() : QString();
    // With no alias selected the fields are emptied, so that nothing of the previous alias remains
    // in them.
    if (alias.isEmpty()) {
        UserEdit->clear();
        PassEdit->clear();
        cbSavePass->setChecked(false);
        return;
    }
    UserEdit->setText(m_connections->readString(alias, userKey, {}));
    // May wait for the keychain up to its timeout, and may move a sealed password out of the file.
    const QString password = m_passwords->recall(*m_connections, alias);
    PassEdit->setText(password);
    // The box shows whether a password is remembered. Pressing OK without touching it therefore
    // keeps a remembered password and does not start to save one that was not.
    cbSavePass->setChecked(!password.isEmpty());
    // Comes after recall, as that call may be the one that finds the keychain unavailable.
    showKeychainNote();
}

void TfLogin::showKeychainNote()
{
    if (m_keychain.available())
        return;
    const QString note = QStringLiteral(
        "No desktop keychain: a saved password is kept sealed in the connection definitions file.");
    // The tooltip is set each time, with the reason; the visible note below appears once per run.
    cbSavePass->setToolTip(note + u'\n' + m_keychain.reason());
    if (!m_keychain.takeFallbackNote())
        return;
    m_keychainNote->setText(note);
    m_keychainNote->show();
    // The note wraps, so its height depends on the width. The dialog has a fixed size and does not
    // grow by itself, so the height is worked out for the present width and set by hand.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                : layout()->totalSizeHint().height();
    setFixedSize(width(), h);
}

void TfLogin::btnAddClick()
{
    TfrmAddAlias dialog(m_prompts, this);
    try {
        // The name is a suggestion the user can overwrite; what was accepted is read back through
        // aliasName.
        dialog.InitAlias(QStringLiteral("NewAlias"), *m_connections, true);
    } catch (const TError& e) {
        m_prompts.defaultError(e.message());
        return;
    }
    if (m_prompts.execDialog(dialog) == QDialog::Accepted)
        selectAlias(dialog.aliasName(), true);
    // Runs after Cancel too, and reads the fields again from the file and the password store.
    AliasEditChange();
}

void TfLogin::btnEditClick()
{
    if (AliasEdit->currentIndex() < 0)
        return;
    const QString old = AliasEdit->currentText();
    TfrmAddAlias dialog(m_prompts, this);
    try {
        dialog.InitAlias(old, *m_connections, false);
    } catch (const TError& e) {
        m_prompts.defaultError(e.message());
        return;
    }
    if (m_prompts.execDialog(dialog) == QDialog::Accepted) {
        const QString name = dialog.aliasName();
        // On OK the dialog has already written its entries under the new name, so what is left is
        // to deal with the old one. From "Sales" to "Stock" the old section is erased; from
        // "Sales" to "SALES" it is renamed, since erasing would remove the section just written.
        if (name != old) {
            try {
                // The dialog wrote into the same section when only the letter case changed.
                if (name.compare(old, Qt::CaseInsensitive) == 0)
                    m_connections->renameSection(old, name);
                else
                    m_connections->eraseSection(old);
                // Needed for a change of letter case as well, because the keychain key contains
                // the alias as spelled. It comes after the file change, so if that throws, the
                // password stays under the old name.
                m_passwords->renameAlias(*m_connections, old, name);
            } catch (const TError& e) {
                m_prompts.defaultError(e.message());
            }
            const QSignalBlocker block(AliasEdit);
            // Removing and inserting again puts the new name at its sorted place. The blocker
            // inside selectAlias restores the state it found, so signals stay blocked until this
            // one ends.
            AliasEdit->removeItem(AliasEdit->currentIndex());
            selectAlias(name, true);
        }
    }
    AliasEditChange();
}

void TfLogin::btnDelClick()
{
    if (AliasEdit->currentIndex() < 0)
        return;
    const QString alias = AliasEdit->currentText();
    try {
        // The file goes first: if it cannot be changed, the alias stays in the list and its
        // keychain password is kept. A sealed password disappears with the section.
        m_connections->eraseSection(alias);
    } catch (const TError& e) {
        m_prompts.defaultError(e.message());
        return;
    }
    m_passwords->dropAlias(*m_connections, alias);
    {
        const QSignalBlocker block(AliasEdit);
        AliasEdit->removeItem(AliasEdit->currentIndex());
        // Moves to the first remaining alias, or to -1 when the list is empty, which makes
        // AliasEditChange clear the fields.
        AliasEdit->setCurrentIndex(AliasEdit->count() > 0 ? 0 : -1);
    }
    AliasEditChange();
}

// On Cancel it gives false and leaves alias, user and password as the caller passed them.
bool ExecuteLogin(TSettings& settings, TPrompts& prompts, QString& alias, QString& user,
                  QString& password)
{
    TfLogin dialog(settings, prompts);
    const QString last = settings.read(settings::LoginAlias);
    {
        // Blocked so that the fields are loaded once, by the direct call below, which is also
        // needed when the index stays at -1 and no signal would come. A last alias that no longer
        // exists gives -1 from findText.
        const QSignalBlocker block(dialog.AliasEdit);
        dialog.AliasEdit->setCurrentIndex(last.isEmpty() ? -1 : dialog.AliasEdit->findText(last, Qt::MatchFixedString));
    }
    dialog.AliasEditChange();
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return false;
    user = dialog.UserEdit->text();
    alias = dialog.AliasEdit->currentIndex() >= 0 ? dialog.AliasEdit->currentText() : QString();
    password = dialog.PassEdit->text();
    // Failing to store the input is reported but does not stop the login: the typed values are
    // already in the output parameters and true is still returned.
    try {
        settings.write(settings::LoginAlias, alias);
        if (!alias.isEmpty()) {
            TIniFile& connections = dialog.connections();
            connections.writeString(alias, userKey, user);
            // Clearing the box, or leaving the password empty, removes what was remembered before,
            // from the keychain and from the file.
            if (dialog.cbSavePass->isChecked() && !password.isEmpty())
                dialog.passwords().remember(connections, alias, password);
            else
                dialog.passwords().forget(connections, alias);
        }
    } catch (const TError& e) {
        prompts.defaultError(e.message());
    }
    return true;
}

// Closes the current main session before trying the new one, so a failed attempt leaves no
// connection. The current alias, user and password are set beforehand and keep the attempted
// values after a failure.
bool ConnectMainSession(TDM& dm, TPrompts& prompts, const QString& alias, const QString& user,
                        const QString& password)
{
    TBusyCursor busy;
    if (dm.MainSession.connected())
        dm.MainSession.close();
    dm.CurrentAlias = alias;
    dm.CurrentUser = user;
    dm.CurrentPassword = password;
    try {
        // Both files are opened anew for each attempt, apart from the copy the sign-in dialog
        // held.
        dm.MainSession.setConfig(MergedConfig(alias, user, password, TIniFile(dbx::connectionFile()),
                                              TIniFile(dbx::driverFile())));
        dm.MainSession.open();
        // Reached only when open did not throw, so an alias that fails to connect is not stored
        // here.
        dm.settings.write(settings::LoginAlias, alias);
    } catch (const TError& e) {
        busy.reset();
        prompts.message(errorBoxText(QStringLiteral("Connect error:"), e.message()),
                        QStringLiteral("Error!"), QMessageBox::Critical, QMessageBox::Ok);
    }
    // The answer comes from the session itself, not from whether the block above ended without an
    // exception.
    return dm.MainSession.connected();
}

void DisconnectMainSession(TDM& dm)
{
    if (dm.MainSession.connected())
        dm.MainSession.close();
}

// Connects a query session with the main session's configuration, so ConnectMainSession has to set
// that first. Errors come back as text instead of an exception, and an empty text means success.
bool ConnectQuerySession(TDM& dm, TPrompts& prompts, TSessionThread& session)
{
    TBusyCursor busy;
    const QString error = session.connectSession(dm.MainSession.config());
    if (!error.isEmpty()) {
        busy.reset();
        prompts.message(errorBoxText(QStringLiteral("Connect error:"), error),
                        QString::fromUtf8("Ошибка"), QMessageBox::Critical, QMessageBox::Ok);
    }
    return session.connected();
}

} // namespace quillmark
