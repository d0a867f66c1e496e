#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmark {

class TDM;
class TIniFile;
class TKeychain;
class TPasswordStore;
class TPrompts;
class TSessionThread;
class TSettings;

// The sign-in dialog. Keeps the connection definitions file open while it lives; every alias
// change made through it is written at once.
class TfLogin final : public QDialog {
    Q_OBJECT
public:
    TfLogin(TSettings& settings, TPrompts& prompts, QWidget* parent = nullptr);
    ~TfLogin() override;

    QLineEdit* PassEdit;
    QCheckBox* cbSavePass;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QComboBox* AliasEdit;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDel;
    QLineEdit* UserEdit;

    void AliasEditChange();
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();

    TIniFile& connections() { return *m_connections; }
    TPasswordStore& passwords() { return *m_passwords; }
    // Puts the name into the list in its sorted place and selects it.
    void selectAlias(const QString& name, bool add);

private:
    void fillAliases();
    void showKeychainNote();

    TSettings& m_settings;
    TPrompts& m_prompts;
    std::unique_ptr<TIniFile> m_connections;
    TKeychain& m_keychain;   // the desktop's, shared by every sign-in of the run
    std::unique_ptr<TPasswordStore> m_passwords;
    QLabel* m_keychainNote;   // shown once per run when passwords go to the sealed file
};

// Runs the sign-in; true when it closed with OK (and the entries were written).
bool ExecuteLogin(TSettings& settings, TPrompts& prompts, QString& alias, QString& user,
                  QString& password);

// Connect operations never raise: they show their box and give the connected state.
bool ConnectMainSession(TDM& dm, TPrompts& prompts, const QString& alias, const QString& user,
                        const QString& password);
void DisconnectMainSession(TDM& dm);
bool ConnectQuerySession(TDM& dm, TPrompts& prompts, TSessionThread& session);

} // namespace quillmark
