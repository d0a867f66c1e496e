/*
 * Puts the program's questions, error boxes and file and font dialogs on the screen. The shared
 * helpers build their text and go through the virtual message(), so they work the same with any
 * other implementation of the prompts. TQtPrompts shows the real Qt dialogs, each of which blocks
 * its caller until the user answers. Both file dialogs pass their filter through qtFilter first.
 */
#include "app/TPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPushButton>

namespace quillmark {

// A path that does not exist gives true without a question. Any answer other than Yes counts as a
// refusal.
bool MayReplace(TPrompts& prompts, const QString& path)
{
    return !QFileInfo::exists(path)
           || prompts.message(QStringLiteral("File ") + path + QStringLiteral(" already exists! Replace?"),
                              QStringLiteral("Confirm!"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No)
                  == QMessageBox::Yes;
}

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
    // Compares character codes: letters and digits lie above the full stop and get one added,
    // while a text ending in ".", "!" or ")" stays as it is.
    if (!shown.isEmpty() && shown.back() > u'.')
        shown += u'.';
    message(shown, QApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok);
}

QMessageBox::StandardButton TQtPrompts::message(const QString& text, const QString& caption,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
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
    // An index outside the list, such as -1, leaves the choice of an escape button to Qt.
    if (escapeIndex >= 0 && escapeIndex < made.size())
        box.setEscapeButton(made[escapeIndex]);
    if (!made.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box.exec();
    // exec()'s own result does not identify custom buttons, so the pressed one is looked up by
    // pointer; indexOf gives -1 when it is not among them.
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
                             const QString& fileName, const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, folder, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The Replace? question is ours to ask where it is needed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog already stands in the given folder, so a bare file name is proposed there.
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool TQtPrompts::chooseFont(QWidget* parent, QFont& font)
{
    bool ok = false;
    // On cancel ok is false and the caller's font stays untouched.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

int TQtPrompts::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace quillmark
