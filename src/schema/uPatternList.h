#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quillmark {

class TPrompts;
class TSettings;

// The pattern dialog: the most recent patterns of the settings file and the clear flag.
// Created for one use; GUI thread only.
class TfrmPatternList final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPatternList(TSettings& settings, QWidget* parent = nullptr);

    QString patternsText() const;
    bool clearTree() const;

    // What OK does: moves the text to the top of the entries and stores the first ten and
    // the check box. Kept apart from accept() so that Cancel can never write.
    void storeSettings();

    QComboBox* edPattern = nullptr;
    QCheckBox* cbClearTree = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void loadSettings();

    TSettings& m_settings;
};

struct TPatternListResult {
    bool accepted = false;
    QString patternsText;
    bool clearTree = true;
};

// Runs the dialog through the prompter; on OK stores the patterns and gives the text and flag.
// Cancel writes nothing and gives accepted = false.
TPatternListResult ExecutePatternList(TPrompts& prompts, TSettings& settings,
                                      QWidget* parent = nullptr);

} // namespace quillmark
