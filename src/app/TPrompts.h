#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace quillmark {

// The one seam for everything modal: message boxes, file and font dialogs and our own dialogs.
// The program uses TQtPrompts; tests install a scripted one. GUI thread only.
class TPrompts {
public:
    virtual ~TPrompts() = default;

    virtual QMessageBox::StandardButton message(const QString& text, const QString& caption,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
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
                             const QString& fileName, const QString& filter, const QString& defaultSuffix)
        = 0;
    virtual bool chooseFont(QWidget* parent, QFont& font) = 0;
    virtual int execDialog(QDialog& dialog) = 0;

    // The error box of Conventions: "Error!" caption, error icon, OK.
    void error(const QString& text);
    // The box for errors no command catches: application title, full stop added.
    void defaultError(const QString& text);
};

// "File ... already exists! Replace?" when the file exists; true when it may be written.
bool MayReplace(TPrompts& prompts, const QString& path);
// "Name (*.x)|*.x|..." to Qt's "Name (*.x);;..." form.
QString qtFilter(const QString& filter);
// Message box text of a caught error: prefix, LF, CR, the error's own message.
QString errorBoxText(const QString& prefix, const QString& message);

class TQtPrompts final : public TPrompts {
public:
    QMessageBox::StandardButton message(const QString& text, const QString& caption, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override;
    int choice(const QString& text, const QString& caption, QMessageBox::Icon icon,
               const QStringList& buttons, int escapeIndex) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                     const QString& filter, const QString& defaultSuffix) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    int execDialog(QDialog& dialog) override;
};

} // namespace quillmark
