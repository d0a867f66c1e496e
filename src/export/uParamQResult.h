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

} // namespace quillmark
