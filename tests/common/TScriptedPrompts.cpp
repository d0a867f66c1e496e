/*
 * Plays the user's part in tests: answers queued beforehand are handed out one per prompt. Each
 * prompt first records its question in asked, then takes the front answer through next(), or falls
 * back to a default when the queue is empty. All kinds of prompt share one queue, so answers must
 * be queued in the order in which the prompts will appear. An answer of the wrong kind is still
 * used up and gives its default field, such as index -1.
 */
#include "TScriptedPrompts.h"

namespace quillmark {

TScriptedPrompts& TScriptedPrompts::answerButton(QMessageBox::StandardButton b)
{
    Answer a;
    a.button = b;
    m_answers.push_back(a);
    return *this;
}

TScriptedPrompts& TScriptedPrompts::answerChoice(int index)
{
    Answer a;
    a.index = index;
    m_answers.push_back(a);
    return *this;
}

TScriptedPrompts& TScriptedPrompts::answerFile(const QString& fileName)
{
    Answer a;
    a.fileName = fileName;
    m_answers.push_back(a);
    return *this;
}

TScriptedPrompts& TScriptedPrompts::answerFont(std::function<bool(QFont&)> f)
{
    Answer a;
    a.font = std::move(f);
    m_answers.push_back(a);
    return *this;
}

TScriptedPrompts& TScriptedPrompts::answerDialog(std::function<int(QDialog&)> f)
{
    Answer a;
    a.dialog = std::move(f);
    m_answers.push_back(a);
    return *this;
}

bool TScriptedPrompts::next(Answer& a)
{
    if (m_answers.empty()) {
        ++unanswered;
        return false;
    }
    // Copied and removed before the caller uses it, so a prompt raised from inside a font or
    // dialog callback gets the following answer.
    a = m_answers.front();
    m_answers.pop_front();
    return true;
}

QMessageBox::StandardButton TScriptedPrompts::message(const QString& text, const QString& caption,
                                                      QMessageBox::Icon icon,
                                                      QMessageBox::StandardButtons buttons)
{
    asked.push_back({Kind::Message, text, caption, icon, buttons, {}, {}});
    Answer a;
    // With no answer left, Ok wins whenever it is offered, even beside Cancel.
    if (!next(a))
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Cancel;
    return a.button;
}

int TScriptedPrompts::choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
                             const QStringList& buttons, int escapeIndex)
{
    asked.push_back({Kind::Choice, text, caption, icon, {}, buttons, {}});
    Answer a;
    return next(a) ? a.index : escapeIndex;
}

QString TScriptedPrompts::openFile(QWidget*, const QString& title, const QString& folder,
                                   const QString& filter, const QString& defaultSuffix)
{
    // The empty first entry keeps the filter and the suffix at the same positions as in
    // saveFile().
    asked.push_back({Kind::OpenFile, title, folder, QMessageBox::NoIcon, {},
                     {QString(), filter, defaultSuffix}, {}});
    Answer a;
    return next(a) ? a.fileName : QString();
}

QString TScriptedPrompts::saveFile(QWidget*, const QString& title, const QString& folder,
                                   const QString& fileName, const QString& filter,
                                   const QString& defaultSuffix)
{
    asked.push_back(
        {Kind::SaveFile, title, folder, QMessageBox::NoIcon, {}, {fileName, filter, defaultSuffix}, {}});
    Answer a;
    return next(a) ? a.fileName : QString();
}

bool TScriptedPrompts::chooseFont(QWidget*, QFont& font)
{
    asked.push_back({Kind::Font, {}, {}, QMessageBox::NoIcon, {}, {}, {}});
    Answer a;
    // Without an answer or a font callback the result is false and the font stays as it was.
    return next(a) && a.font && a.font(font);
}

int TScriptedPrompts::execDialog(QDialog& dialog)
{
    asked.push_back(
        {Kind::Dialog, dialog.windowTitle(), {}, QMessageBox::NoIcon, {}, {}, dialog.objectName()});
    Answer a;
    // The dialog itself is never run: the callback gets it, may set its widgets, and returns the
    // result code.
    if (!next(a) || !a.dialog)
        return QDialog::Rejected;
    return a.dialog(dialog);
}

} // namespace quillmark
