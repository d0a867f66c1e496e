#pragma once

#include "app/TSettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quillmark {

class TPrompts;

// The preferences dialog: reads every value when it opens, writes every value on OK and
// nothing otherwise. Applying them is the main window's job. Created for one use; GUI thread.
class TfPrefDlg final : public QDialog {
    Q_OBJECT
public:
    TfPrefDlg(TSettings& settings, TPrompts& prompts, QWidget* parent = nullptr);

    QTabWidget* PageControl = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsFont = nullptr;
    QWidget* tsKeyWords = nullptr;
    QCheckBox* cbLoadTableTree = nullptr;
    QCheckBox* cbShowSysTbl = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QCheckBox* cbDelQuote = nullptr;
    QLineEdit* edQuote = nullptr;
    QPushButton* btnEditFont = nullptr;
    QPushButton* btnDataFont = nullptr;
    QPlainTextEdit* KeyMemo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The fonts the two font dialogs hold.
    const TFontRecord& dataFont() const { return m_dataFont; }

    void cbDelQuoteClick();
    void btnEditFontClick();
    void btnDataFontClick();
    void OKBtnClick();

private:
    void FormShow();
    void storeSettings();

    TSettings& m_settings;
    TPrompts& m_prompts;
    TFontRecord m_editFont;
    TFontRecord m_dataFont;
};

} // namespace quillmark
