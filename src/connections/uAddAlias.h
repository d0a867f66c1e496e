#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace quillmark {

class TIniFile;
class TPrompts;

// The alias dialog: an alias's name, driver and parameters. Borrows the sign-in dialog's
// connection definitions file; writes it only when closed with OK.
class TfrmAddAlias final : public QDialog {
    Q_OBJECT
public:
    TfrmAddAlias(TPrompts& prompts, QWidget* parent = nullptr);

    // Throws TError when the driver names cannot be listed (a definitions file is missing).
    void InitAlias(const QString& aliasName, TIniFile& connections, bool isNew);
    QString aliasName() const;

    QLineEdit* edAN;
    QComboBox* cbDriverName;
    QTableWidget* Params;

    void done(int r) override;

private:
    void cbDriverNameChange();
    bool FormCloseQuery();

    TPrompts& m_prompts;
    TIniFile* m_connections = nullptr;
    bool m_isNew = true;
    QString m_originalName;
};

} // namespace quillmark
