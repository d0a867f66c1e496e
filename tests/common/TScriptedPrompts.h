#pragma once

#include "app/TPrompts.h"

#include <QDialog>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace quillmark {

// Answers in order and records what was asked. A prompt with no answer left fails the test
// through the handler (default: records it and answers Cancel/empty), never blocks.
class TScriptedPrompts final : public TPrompts {
public:
    enum class Kind { Message, Choice, OpenFile, SaveFile, Font, Dialog };
    struct Asked {
        Kind kind;
        QString text;    // message text, or dialog/file title
        QString caption; // caption, or the folder of a file dialog
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList choices; // choice buttons, or [file name, filter, suffix] of a file dialog
        QString dialogName;  // objectName of our own dialog
    };
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        int index = -1;
        QString fileName;
        std::function<bool(QFont&)> font;
        std::function<int(QDialog&)> dialog;
    };

    TScriptedPrompts& answerButton(QMessageBox::StandardButton b);
    TScriptedPrompts& answerChoice(int index);
    TScriptedPrompts& answerFile(const QString& fileName);
    TScriptedPrompts& answerFont(std::function<bool(QFont&)> f);
    TScriptedPrompts& answerDialog(std::function<int(QDialog&)> f);

    std::vector<Asked> asked;
    int unanswered = 0; // prompts that found no scripted answer
    bool pending() const { return !m_answers.empty(); }

    QMessageBox::StandardButton message(const QString& text, const QString& caption, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override;
    int choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
               const QStringList& buttons, int escapeIndex) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter, const QString& defaultSuffix) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                     const QString& filter, const QString& defaultSuffix) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    int execDialog(QDialog& dialog) override;

private:
    bool next(Answer& a);
    std::deque<Answer> m_answers;
};

} // namespace quillmark
