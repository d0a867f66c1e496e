/*
 * Puts the questions that come before an export: the target file, consent to replace an existing
 * one, and the WIN or DOS format. AskExportTarget asks them in that order and stops at the first
 * one declined. AskFormat runs the dialog through TPrompts and reads the choice back only after
 * Ok.
 */
#include "export/uParamQResult.h"

#include "app/TPrompts.h"
#include "export/UExportFormat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillmark {

TfParamQResult::TfParamQResult(const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfParamQResult"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);

    rgFormat = new QGroupBox(QStringLiteral(" Format "), this);
    rgFormat->setObjectName(QStringLiteral("rgFormat"));
    auto* columns = new QGridLayout(rgFormat);
    rbWin = new QRadioButton(QStringLiteral("WIN"), rgFormat);
    rbWin->setObjectName(QStringLiteral("rbWin"));
    // Radio buttons with the same parent exclude each other, so dosSelected() needs to look at
    // rbDos alone.
    rbDos = new QRadioButton(QStringLiteral("DOS"), rgFormat);
    rbDos->setObjectName(QStringLiteral("rbDos"));
    columns->addWidget(rbWin, 0, 0);
    columns->addWidget(rbDos, 0, 1);
    rbWin->setChecked(true);
    layout->addWidget(rgFormat);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fixed size, centred on the window that asks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (parent) {
        // The size must be settled before rect() is used for centring. A parent frame of 800 x 600
        // at (100, 100) has its centre at (499, 399); a 200 x 100 dialog then moves to (400, 350).
        adjustSize();
        const QRect p = parent->window()->frameGeometry();
        move(p.center() - rect().center());
    }
}

bool TfParamQResult::dosSelected() const
{
    return rbDos->isChecked();
}

bool AskFormat(TPrompts& prompts, QWidget* parent, const QString& caption, bool& dos)
{
    TfParamQResult dialog(caption, parent);
    // Any result but Accepted leaves the caller's dos untouched.
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return false;
    dos = dialog.dosSelected();
    return true;
}

bool AskExportTarget(TPrompts& prompts, QWidget* parent, const QString& folder, const QString& proposed,
                     QString& fileName, bool& dos)
{
    const QString path = prompts.saveFile(parent, QWidget::tr("Export to file..."), folder, proposed,
                                          ExportFilter, QStringLiteral("txt"));
    if (path.isEmpty() || !MayReplace(prompts, path))
        return false;
    // Set before the question, so a path that skips it still returns a definite value.
    dos = false;
    // Only an exact ".dbf" skips the question; the DOS flag plays no part in a DBF table.
    if (AsksExportFormat(path) && !AskFormat(prompts, parent, QWidget::tr("Export to file"), dos))
        return false;
    // Written only once every question is answered; a declined export leaves the caller's file
    // name as it was.
    fileName = path;
    return true;
}

} // namespace quillmark
