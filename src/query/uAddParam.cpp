/*
 * Builds the small dialog that takes a parameter's name, type and value, and fills its type list
 * in case-insensitive order. The buttons only accept or reject; the entered values stay in the
 * public widgets for the caller to read, with selectType and selectedType translating between the
 * list and a type name.
 */
#include "query/uAddParam.h"

#include "schema/UFieldTypes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

QStringList SortedTypeNames()
{
    QStringList names = FieldTypeNames();
    // The stable sort leaves names that differ only in case in the order FieldTypeNames gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

TfAddParam::TfAddParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfAddParam"));
    setWindowTitle(QStringLiteral("Add Parameter"));
    setFixedSize(228, 155);

    edParam = new QLineEdit(this);
    edParam->setObjectName(QStringLiteral("edParam"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(false);
    cbType->addItems(SortedTypeNames());
    // A new dialog starts on the first type, so selectedType is empty only after selectType has
    // found no match or the list has no entries.
    cbType->setCurrentIndex(0);
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Parameter:"), edParam);
    form->addRow(QStringLiteral("Type:"), cbType);
    form->addRow(QStringLiteral("Value:"), edValue);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TfAddParam::selectType(const QString& type)
{
    int found = -1;
    for (int i = 0; i < cbType->count(); ++i) {
        if (cbType->itemText(i).compare(type, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    // With no match found is still -1, which clears the selection instead of leaving the previous
    // type standing.
    cbType->setCurrentIndex(found);
}

QString TfAddParam::selectedType() const
{
    return cbType->currentIndex() >= 0 ? cbType->currentText() : QString();
}

} // namespace quillmark
