#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace quillmark {

// The one seam for everything modal: message boxes, file and font dialogs and our own dialogs.
// The program uses TQtPrompts; tests install TScriptedPrompts. GUI thread only.
class TPrompts {
public:
    virtual ~TPrompts() = default;

    virtual QMessageBox::StandardButton message(const QString& text, const QString& caption,
                                                QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons)
        = 0;
    // A box with buttons of our own captions; gives the index of the one pressed, -1 for none.
    virtual int choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
                       const QStringList& buttons, int escapeIndex)
        = 0;
    // Filters are given as "Name (*.x)|*.x|Other (*.y)|*.y"; an empty result means cancelled.
    // A name typed without an extension gets defaultSuffix (none when empty).
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter, const QString& defaultSuffix)
        = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& fileName, const QString& filter,
                             const QString& defaultSuffix)
        = 0;
    virtual bool chooseFont(QWidget* parent, QFont& font) = 0;
    virtual int execDialog(QDialog& dialog) = 0;

    // The error box of Conventions: "Error!" caption, error icon, OK.
    void error(const QString& text);
    // The box for errors no command catches: application title, full stop added.
    void defaultError(const QString& text);
};

// "Name (*.x)|*.x|..." to Qt's "Name (*.x);;..." form.
QString qtFilter(const QString& filter);
// Message box text of a caught error: prefix, LF, CR, the error's own message.
QString errorBoxText(const QString& prefix, const QString& message);

class TQtPrompts final : public TPrompts {
public:
    QMessageBox::StandardButton message(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override;
    int choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
               const QStringList& buttons, int escapeIndex) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter, const QString& defaultSuffix) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& fileName, const QString& filter,
                     const QString& defaultSuffix) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    int execDialog(QDialog& dialog) override;
};

// Answers in order and records what was asked. A prompt with no answer left fails the test
// through the handler (default: records it and answers Cancel/empty), never blocks.
class TScriptedPrompts final : public TPrompts {
public:
    enum class Kind { Message, Choice, OpenFile, SaveFile, Font, Dialog };
    struct Asked {
        Kind kind;
        QString text;       // message text, or dialog/file title
        QString caption;    // caption, or the folder of a file dialog
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList choices;  // choice buttons, or [file name, filter, suffix] of a file dialog
        QString dialogName;   // objectName of our own dialog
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
    int unanswered = 0;   // prompts that found no scripted answer
    bool pending() const { return !m_answers.empty(); }

    QMessageBox::StandardButton message(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override;
    int choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
               const QStringList& buttons, int escapeIndex) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter, const QString& defaultSuffix) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& fileName, const QString& filter,
                     const QString& defaultSuffix) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    int execDialog(QDialog& dialog) override;

private:
    bool next(Answer& a);
    std::deque<Answer> m_answers;
};

} // namespace quillmark
