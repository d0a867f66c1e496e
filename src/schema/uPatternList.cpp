/*
 * Shows an editable box of recently used patterns with a check box, and keeps both in the settings
 * between uses. The constructor builds the widgets and fills them from the settings; the user then
 * edits them. ExecutePatternList() runs the dialog and, once it is accepted, calls storeSettings()
 * to reorder the entries and write them back, then copies the values out before the dialog goes
 * out of scope.
 */
#include "schema/uPatternList.h"

#include "app/TPrompts.h"
#include "app/TSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {
QString patternsSection()
{
    return QString::fromLatin1(settings::PatternsSection);
}
} // namespace

TfrmPatternList::TfrmPatternList(TSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmPatternList"));
    setWindowTitle(QStringLiteral("Get table list for pattern"));

    auto* label = new QLabel(QStringLiteral("Paterns:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edPattern = new QComboBox(this);
    edPattern->setObjectName(QStringLiteral("edPattern"));
    edPattern->setEditable(true);
    // The entries are ours to order; the combo box must not add typed text by itself.
    edPattern->setInsertPolicy(QComboBox::NoInsert);
    edPattern->setMinimumContentsLength(40);
    label->setBuddy(edPattern);
    cbClearTree = new QCheckBox(QStringLiteral("Clear existing tree"), this);
    cbClearTree->setObjectName(QStringLiteral("cbClearTree"));

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edPattern);
    layout->addWidget(cbClearTree);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Has to come last: it fills edPattern and cbClearTree, which must exist by now.
    loadSettings();
}

void TfrmPatternList::loadSettings()
{
    const TIniFile& ini = m_settings.ini();
    for (int i = 0; i < settings::PatternCount; ++i) {
        // The keys are plain numbers from 0 up, with the most recent pattern at 0. Empty values
        // are skipped, so a gap in the stored numbers closes up in the box.
        const QString value = ini.readString(patternsSection(), QString::number(i), QString());
        if (!value.isEmpty())
            edPattern->addItem(value);
    }
    if (edPattern->count() > 0)
        edPattern->setCurrentIndex(0);
    else
        edPattern->setEditText(QString());
    cbClearTree->setChecked(m_settings.read(settings::PatternsClearTree));
}

void TfrmPatternList::storeSettings()
{
    const QString text = edPattern->currentText();
    // An empty pattern is never read back, so storing it would only push out the oldest one.
    if (!text.trimmed().isEmpty()) {
        // The search ignores case. With the entries A, B, C and the text b, found is 1 and the
        // order becomes B, A, C, in the spelling already listed.
        int found = -1;
        for (int i = 0; i < edPattern->count() && found < 0; ++i) {
            if (edPattern->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
                found = i;
        }
        // Copied before removeItem(), after which the index no longer points at this entry.
        const QString entry = found < 0 ? text : edPattern->itemText(found);
        if (found >= 0)
            edPattern->removeItem(found);
        edPattern->insertItem(0, entry);
        // Puts the entry back into the edit field, since removing and inserting items can change
        // the current one.
        edPattern->setCurrentIndex(0);
    }
    TIniFile& ini = m_settings.ini();
    // A new pattern can make the list one longer than PatternCount; the last entry is then not
    // written and so drops out of the history.
    for (int i = 0; i < edPattern->count() && i < settings::PatternCount; ++i)
        ini.writeString(patternsSection(), QString::number(i), edPattern->itemText(i));
    m_settings.write(settings::PatternsClearTree, cbClearTree->isChecked());
}

QString TfrmPatternList::patternsText() const
{
    return edPattern->currentText();
}

bool TfrmPatternList::clearTree() const
{
    return cbClearTree->isChecked();
}

TPatternListResult ExecutePatternList(TPrompts& prompts, TSettings& settings, QWidget* parent)
{
    TfrmPatternList dialog(settings, parent);
    TPatternListResult result;
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return result;
    // Runs before patternsText() is read, because it can replace the typed text by the spelling
    // already in the list.
    dialog.storeSettings();
    result.accepted = true;
    result.patternsText = dialog.patternsText();
    result.clearTree = dialog.clearTree();
    return result;
}

} // namespace quillmark
