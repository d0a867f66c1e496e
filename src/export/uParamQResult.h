#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quillmark {

class TPrompts;

// The format question of exports and loads: "WIN" (the system's encoding) or "DOS" (the OEM
// code page).
class TfParamQResult final : public QDialog {
    Q_OBJECT
public:
    TfParamQResult(const QString& caption, QWidget* parent = nullptr);

    QGroupBox* rgFormat = nullptr;
    QRadioButton* rbWin = nullptr;
    QRadioButton* rbDos = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    bool dosSelected() const;
};

// Shows the dialog (made for this use and freed after); false when it was cancelled or closed.
bool AskFormat(TPrompts& prompts, QWidget* parent, const QString& caption, bool& dos);

// The filter of the export dialogs.
inline const QString ExportFilter = QStringLiteral(
    "Text files (*.txt)|*.txt|Dbf files (*.dbf)|*.dbf|Script files (*.sql)|*.sql|"
    "CSV files (*.csv)|*.csv|All files (*.*)|*.*");

// An export's questions: the save dialog in the folder with the proposed name, the replace
// question and, but for a DBF table, the format question. False when one was declined.
bool AskExportTarget(TPrompts& prompts, QWidget* parent, const QString& folder, const QString& proposed,
                     QString& fileName, bool& dos);

} // namespace quillmark
