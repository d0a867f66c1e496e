#include "app/TPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPushButton>

namespace quillmark {

QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        out.append(name.contains(u'(') ? name : name + QStringLiteral(" (") + patterns + u')');
    }
    return out.join(QStringLiteral(";;"));
}

QString errorBoxText(const QString& prefix, const QString& message)
{
    return prefix + QStringLiteral("\n\r") + message;
}

void TPrompts::error(const QString& text)
{
    message(text, QStringLiteral("Error!"), QMessageBox::Critical, QMessageBox::Ok);
}

void TPrompts::defaultError(const QString& text)
{
    QString shown = text;
    if (!shown.isEmpty() && shown.back() > u'.')
        shown += u'.';
    message(shown, QApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok);
}

QMessageBox::StandardButton TQtPrompts::message(const QString& text, const QString& caption,
                                                QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int TQtPrompts::choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
                       const QStringList& buttons, int escapeIndex)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    QList<QAbstractButton*> made;
    for (const QString& b : buttons)
        made.append(box.addButton(b, QMessageBox::ActionRole));
    if (escapeIndex >= 0 && escapeIndex < made.size())
        box.setEscapeButton(made[escapeIndex]);
    if (!made.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box.exec();
    return made.indexOf(box.clickedButton());
}

QString TQtPrompts::openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, folder, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString TQtPrompts::saveFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& fileName, const QString& filter,
                             const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, folder, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The Replace? question is ours to ask where it is needed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool TQtPrompts::chooseFont(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

int TQtPrompts::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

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
    asked.push_back({Kind::OpenFile, title, folder, QMessageBox::NoIcon, {},
                     {QString(), filter, defaultSuffix}, {}});
    Answer a;
    return next(a) ? a.fileName : QString();
}

QString TScriptedPrompts::saveFile(QWidget*, const QString& title, const QString& folder,
                                   const QString& fileName, const QString& filter,
                                   const QString& defaultSuffix)
{
    asked.push_back({Kind::SaveFile, title, folder, QMessageBox::NoIcon, {},
                     {fileName, filter, defaultSuffix}, {}});
    Answer a;
    return next(a) ? a.fileName : QString();
}

bool TScriptedPrompts::chooseFont(QWidget*, QFont& font)
{
    asked.push_back({Kind::Font, {}, {}, QMessageBox::NoIcon, {}, {}, {}});
    Answer a;
    return next(a) && a.font && a.font(font);
}

int TScriptedPrompts::execDialog(QDialog& dialog)
{
    asked.push_back({Kind::Dialog, dialog.windowTitle(), {}, QMessageBox::NoIcon, {}, {},
                     dialog.objectName()});
    Answer a;
    if (!next(a) || !a.dialog)
        return QDialog::Rejected;
    return a.dialog(dialog);
}

} // namespace quillmark
