#pragma once

#include "query/USearchEngine.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillmark {

class TPrompts;
class TSynEdit;

// The last confirmed search, owned by the main window for its whole life, shared by all tabs.
struct TRememberedSearch {
    TSearchOptions Options = soPrompt;
    QString FindText;
    QString ReplaceText;
    bool NoSearchYet = true;   // while set, Search again is disabled
};

// The find dialog in find or replace mode (GUI thread, one use per dialog).
class TfFind final : public QDialog {
    Q_OBJECT
public:
    TfFind(bool replaceMode, QWidget* parent = nullptr);

    QLabel* lbFind = nullptr;
    QLineEdit* edFind = nullptr;
    QLabel* lbRepl = nullptr;
    QLineEdit* edRepl = nullptr;
    QGroupBox* gbOptions = nullptr;
    QCheckBox* cbCase = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QCheckBox* cbPromt = nullptr;
    QGroupBox* rgDirect = nullptr;   // items: 0 "Forward", 1 "Backward"
    QRadioButton* rbForward = nullptr;
    QRadioButton* rbBackward = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Texts and the four controls from the remembered search; replace and replace all dropped,
    // replace added in replace mode.
    void setSearch(const TRememberedSearch& search);
    TSearchOptions options() const { return m_options; }
    // The dialog's options and texts become the remembered search.
    void storeSearch(TRememberedSearch& search) const;

    void btnReplaceAllClick();

private:
    void readControls();

    bool m_replaceMode;
    TSearchOptions m_options;
    QButtonGroup* m_direction = nullptr;
};

// acFind and acReplace: the dialog through prompts, then the search on a confirmed dialog.
// Returns whether the dialog was confirmed.
bool ExecuteFind(TSynEdit& editor, TRememberedSearch& search, TPrompts& prompts,
                 QWidget* parent = nullptr);
bool ExecuteReplace(TSynEdit& editor, TRememberedSearch& search, TPrompts& prompts,
                    QWidget* parent = nullptr);
// acSearchAgain, and the search after a confirmed dialog: collapses the selection, searches from
// the caret without wrapping, shows the not-found box. Replace prompts go through prompts.
void ExecuteSearch(TSynEdit& editor, const TRememberedSearch& search, TPrompts& prompts);
// The editor's OnReplaceText: the "Confirm" box with "&Yes", "&No", "Cancel" and "&All".
TReplaceTextHandler ReplacePrompt(TPrompts& prompts);

} // namespace quillmark
