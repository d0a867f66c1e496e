/*
 * Edits one alias as a driver choice and a grid of parameters. InitAlias has to run before the
 * dialog is shown: it borrows the definitions file and fills the driver list. A change of driver
 * rebuilds the grid from that driver's defaults, over which InitAlias lays the values of an
 * existing alias. OK goes through done, which has FormCloseQuery check the name and write the
 * section, and keeps the dialog open if that does not succeed.
 */
#include "connections/uAddAlias.h"

#include "base/TError.h"
#include "base/TIniFile.h"
#include "app/TPrompts.h"
#include "db/UDbxRegistry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillmark {

TfrmAddAlias::TfrmAddAlias(TPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmAddAlias"));
    setWindowTitle(QStringLiteral("Add new alias"));
    edAN = new QLineEdit(this);
    edAN->setObjectName(QStringLiteral("edAN"));
    cbDriverName = new QComboBox(this);
    cbDriverName->setObjectName(QStringLiteral("cbDriverName"));
    cbDriverName->setEditable(false);
    Params = new QTableWidget(0, 2, this);
    Params->setObjectName(QStringLiteral("Params"));
    Params->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    Params->setColumnWidth(0, 150);
    Params->setColumnWidth(1, 149);
    Params->horizontalHeader()->setStretchLastSection(true);
    Params->verticalHeader()->hide();
    Params->setSelectionMode(QAbstractItemView::SingleSelection);
    Params->setEditTriggers(QAbstractItemView::AllEditTriggers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Alias name: "), edAN);
    form->addRow(QStringLiteral("Driver name:"), cbDriverName);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Params, 1);
    layout->addWidget(buttons);
    setTabOrder(edAN, cbDriverName);
    setTabOrder(cbDriverName, Params);
    setTabOrder(Params, buttons->button(QDialogButtonBox::Ok));
    setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));
    resize(360, 380);

    // Fires for changes made in code as well as by the user, and InitAlias relies on that to fill
    // the grid.
    connect(cbDriverName, &QComboBox::currentIndexChanged, this, [this] { cbDriverNameChange(); });
}

QString TfrmAddAlias::aliasName() const
{
    return edAN->text();
}

void TfrmAddAlias::InitAlias(const QString& aliasName, TIniFile& connections, bool isNew)
{
    m_isNew = isNew;
    m_connections = &connections;
    m_originalName = aliasName;
    edAN->setText(aliasName);
    const QStringList drivers = dbx::driverNames();
    {
        // Filling an empty combo box selects its first item, which would build the grid too early.
        // Ending at -1 with signals blocked also makes the next setCurrentIndex(0) a real change,
        // so that it does emit the signal.
        const QSignalBlocker block(cbDriverName);
        cbDriverName->clear();
        cbDriverName->addItems(drivers);
        cbDriverName->setCurrentIndex(-1);
    }
    if (isNew) {
        if (cbDriverName->count() > 0)
            cbDriverName->setCurrentIndex(0);   // runs the driver change
        return;
    }
    const QString driver = connections.readString(aliasName, QString::fromUtf8(dbx::DriverNameKey), {});
    // MatchFixedString ignores letter case, so a driver name spelled differently in the alias is
    // still found.
    const int index = cbDriverName->findText(driver, Qt::MatchFixedString);
    cbDriverName->setCurrentIndex(index);   // -1: no driver, the editor stays empty
    // The grid is already filled here, because the signal ran cbDriverNameChange inside
    // setCurrentIndex. An entry the alias lacks keeps the driver's default, which is passed as the
    // fallback.
    for (int row = 0; row < Params->rowCount(); ++row) {
        const QString key = Params->item(row, 0)->text();
        const QString def = Params->item(row, 1)->text();
        Params->item(row, 1)->setText(connections.readString(aliasName, key, def));
    }
}

void TfrmAddAlias::cbDriverNameChange()
{
    // Values typed for the previous driver are dropped with its rows.
    Params->setRowCount(0);
    const QString driver = cbDriverName->currentText();
    if (driver.isEmpty())
        return;
    const TIniFile drivers(dbx::driverFile());
    for (const auto& [key, value] : drivers.sectionValues(driver)) {
        // Left out of the grid, these keys are not copied into the alias by OK; MergedConfig still
        // finds them in the driver's section.
        if (dbx::isLoadingKey(key))
            continue;
        const int row = Params->rowCount();
        Params->insertRow(row);
        auto* keyItem = new QTableWidgetItem(key);
        // The first column is read back as the entry's name when the alias is written, so the user
        // may change only the value beside it.
        keyItem->setFlags(keyItem->flags() & ~Qt::ItemIsEditable);
        Params->setItem(row, 0, keyItem);
        Params->setItem(row, 1, new QTableWidgetItem(value));
    }
}

bool TfrmAddAlias::FormCloseQuery()
{
    // Without InitAlias there is no file to write to.
    if (!m_connections)
        return true;
    const QString name = edAN->text();
    // Section names match without regard to case, so a second alias of the same name would
    // overwrite the first. A rename in letter case only is the same alias.
    const bool clash = [&] {
        for (const QString& s : m_connections->sections()) {
            if (s.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // While "Sales" is being edited, "SALES" passes but the name of another existing alias
            // clashes. For a new alias, a match with an existing section is a clash.
            if (m_isNew || s.compare(m_originalName, Qt::CaseInsensitive) != 0)
                return true;
        }
        return false;
    }();
    if (clash) {
        m_prompts.message(QStringLiteral("Alias ") + name + QStringLiteral(" already exist!"),
                          QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    m_connections->writeString(name, QString::fromUtf8(dbx::DriverNameKey), cbDriverName->currentText());
    // Writes the whole grid, so defaults the user left alone become the alias's own entries and no
    // longer follow the driver's section.
    for (int row = 0; row < Params->rowCount(); ++row)
        m_connections->writeString(name, Params->item(row, 0)->text(), Params->item(row, 1)->text());
    return true;
}

// QDialog's accept and reject both end here. Returning without calling the base keeps the dialog
// open with the input intact, after a name clash or a failed write; Cancel goes straight to the
// base and writes nothing.
void TfrmAddAlias::done(int r)
{
    if (r == QDialog::Accepted) {
        try {
            if (!FormCloseQuery())
                return;
        } catch (const TError& e) {
            m_prompts.defaultError(e.message());
            return;
        }
    }
    QDialog::done(r);
}

} // namespace quillmark
