/*
 * Lets the user keep a query's parameters in a grid of name, type and value, and gives them to the
 * query when it runs. Rows come from stored lines, from a scan of the editor's text or from the
 * add dialog, and all pass through AddParameterRow. The grid is the only store: parameterRows
 * reads it back, and ApplyParameterRows matches it to the query's parameters by name.
 * m_hasParameters tells a real first row from the blank one that stands for an empty list. Edits
 * by button mark the editor as modified.
 */
#include "query/TParamPage.h"

#include "app/TPrompts.h"
#include "query/TSynEdit.h"
#include "query/USqlText.h"
#include "query/uAddParam.h"
#include "schema/UFieldTypes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {
namespace {

// colCount gives the number of columns, so it must stay last.
enum { colName, colType, colValue, colCount };

// The grid can hand over a Value cell that is still being typed into, as the tab reads the
// rows when F9 or Save is pressed without leaving the cell.
class TParamGridView final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void commitEditing()
    {
        if (state() != EditingState)
            return;
        // An open cell editor is a direct child of the viewport. commitData writes its text into
        // the cell and leaves the editor open.
        for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            commitData(w);
    }
};

QString cellText(const QTableWidget& grid, int row, int column)
{
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// Each parameter takes type and value from the first row with its name, ignoring case; failing
// that from the previous parameters, and failing that it gets type 0 and a null value. With a row
// "id" and a previous "Name", the parameters ID, NAME and X are filled from the row, from the
// previous one and with the defaults. Rows that match no parameter are ignored.
void ApplyParameterRows(QList<TParam>& params, const QList<TParamRow>& rows,
                        const QList<TParam>& previous)
{
    const auto sameName = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    for (TParam& p : params) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const TParamRow& r) { return sameName(r.Name, p.Name); });
        if (row != rows.end()) {
            p.DataType = FieldTypeByName(row->Type);
            // A null text would bind NULL; an empty cell means the empty text.
            p.Value = row->Value.isNull() ? QStringLiteral("") : row->Value;
            continue;
        }
        const auto old = std::find_if(previous.begin(), previous.end(),
                                      [&](const TParam& o) { return sameName(o.Name, p.Name); });
        p.DataType = old != previous.end() ? old->DataType : 0;
        p.Value = old != previous.end() ? old->Value : QVariant();
    }
}

TParamPage::TParamPage(TSynEdit& editor, TPrompts& prompts, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("TParamPage"));

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    const auto makeButton = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), Panel3);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAnalyze = makeButton("btnAnalyze", "Analyse query text");
    btnClearParam = makeButton("btnClearParam", "Delete All Parameters");
    btnAdd = makeButton("btnAdd", "Add Parameter");
    btnEdit = makeButton("btnEdit", "Edit Parameter");
    btnDel = makeButton("btnDel", "Delete Parameter");
    auto* panelLayout = new QVBoxLayout(Panel3);
    for (QPushButton* b : {btnAnalyze, btnClearParam, btnAdd, btnEdit, btnDel})
        panelLayout->addWidget(b);
    panelLayout->addStretch();

    auto* grid = new TParamGridView(1, colCount, this);
    // The member has the base type, but commitEditing is reached by static_cast in parameterRows
    // and btnEditClick, so it must always point to a TParamGridView.
    ParamGrid = grid;
    ParamGrid->setObjectName(QStringLiteral("ParamGrid"));
    ParamGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Type"), QStringLiteral("Value")});
    ParamGrid->horizontalHeader()->setDefaultSectionSize(100);
    ParamGrid->verticalHeader()->setDefaultSectionSize(18);
    ParamGrid->verticalHeader()->hide();
    ParamGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ParamGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double-click is "Edit Parameter", so it must not open the cell editor.
    ParamGrid->setEditTriggers(QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed
                               | QAbstractItemView::SelectedClicked);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel3);
    layout->addWidget(ParamGrid, 1);

    connect(btnAnalyze, &QPushButton::clicked, this, &TParamPage::btnAnalyzeClick);
    connect(btnClearParam, &QPushButton::clicked, this, &TParamPage::btnClearParamClick);
    connect(btnAdd, &QPushButton::clicked, this, &TParamPage::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TParamPage::btnEditClick);
    connect(btnDel, &QPushButton::clicked, this, &TParamPage::btnDelClick);
    connect(ParamGrid, &QTableWidget::cellDoubleClicked, this, &TParamPage::ParamGridDblClick);

    setEmpty();
}

// The row must exist already. The grid owns its items and deletes those that are replaced.
void TParamPage::setRow(int row, const QString& name, const QString& type, const QString& value)
{
    const auto make = [](const QString& text, Qt::ItemFlags flags) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(flags);
        return item;
    };
    // The first two columns are fixed: neither selected nor typed into.
    ParamGrid->setItem(row, colName, make(name, Qt::ItemIsEnabled));
    ParamGrid->setItem(row, colType, make(type, Qt::ItemIsEnabled));
    ParamGrid->setItem(row, colValue,
                       make(value, Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
}

// The empty state is one blank row, never zero rows, so the row count alone cannot show whether
// there are parameters. firstSelectedRow relies on there being at least one row.
void TParamPage::setEmpty()
{
    ParamGrid->setRowCount(1);
    setRow(0, {}, {}, {});
    m_hasParameters = false;
    ParamGrid->setEnabled(false);
    btnEdit->setEnabled(false);
    btnDel->setEnabled(false);
}

void TParamPage::AddParameterRow(const QString& name, const QString& type, const QString& value)
{
    // The first parameter takes over the blank row 0. After that, a grid of 1 row grows to 2 and
    // the new one goes to row 1.
    int row = 0;
    if (m_hasParameters) {
        row = ParamGrid->rowCount();
        ParamGrid->setRowCount(row + 1);
    }
    setRow(row, name, type, value);
    m_hasParameters = true;
    ParamGrid->setEnabled(true);
    btnEdit->setEnabled(true);
    btnDel->setEnabled(true);
}

void TParamPage::ClearParameters()
{
    setEmpty();
    m_editor.setModified(true);
}

void TParamPage::ParseParameterLine(const QString& line)
{
    // The member hides the free function of the same name, hence the qualified call. A line that
    // does not parse adds no row.
    if (const auto row = quillmark::ParseParameterLine(line))
        AddParameterRow(row->Name, row->Type, row->Value);
}

QList<TParamRow> TParamPage::parameterRows() const
{
    QList<TParamRow> rows;
    // Without this check the blank row would be returned as a parameter with no name.
    if (!m_hasParameters)
        return rows;
    // Although the method is const, this can change a cell: text still being typed is written to
    // the grid before it is read.
    static_cast<TParamGridView*>(ParamGrid)->commitEditing();
    for (int r = 0; r < ParamGrid->rowCount(); ++r)
        rows.append({cellText(*ParamGrid, r, colName), cellText(*ParamGrid, r, colType),
                     cellText(*ParamGrid, r, colValue)});
    return rows;
}

// Replaces all rows but, unlike ClearParameters, does not mark the editor as modified, so loading
// a query leaves it unchanged.
void TParamPage::setParameterLines(const QStringList& lines)
{
    setEmpty();
    for (const QString& line : lines)
        ParseParameterLine(line);
}

void TParamPage::ApplyParameters(QList<TParam>& params, const QList<TParam>& previous) const
{
    ApplyParameterRows(params, parameterRows(), previous);
}

int TParamPage::findRow(const QString& name) const
{
    if (!m_hasParameters)
        return -1;
    for (int r = 0; r < ParamGrid->rowCount(); ++r) {
        if (cellText(*ParamGrid, r, colName).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

// Gives the topmost of the current and the selected rows: current 2 with row 1 selected gives 1.
// With neither, -1 is clamped to 0, so the result is always a valid row.
int TParamPage::firstSelectedRow() const
{
    int row = ParamGrid->currentRow();
    const QModelIndexList selected = ParamGrid->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected)
        row = row < 0 ? index.row() : std::min(row, index.row());
    return std::clamp(row, 0, ParamGrid->rowCount() - 1);
}

// Only adds what is missing: rows whose name no longer occurs in the text stay, with their values.
// A name that occurs twice is found by findRow the second time.
void TParamPage::btnAnalyzeClick()
{
    QStringList lines = m_editor.lines();
    // Works on a copy of the lines, so the editor keeps its comments while names inside them are
    // not picked up.
    StripComments(lines);
    for (const QString& name : ScanParameters(LinesToText(lines))) {
        if (findRow(name) >= 0)
            continue;
        AddParameterRow(name, QStringLiteral("Unknown"), QString());
        m_editor.setModified(true);
    }
}

void TParamPage::btnClearParamClick()
{
    ClearParameters();
}

void TParamPage::btnAddClick()
{
    TfAddParam dialog(window());
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.edParam->text();
    if (name.isEmpty())
        return;
    AddParameterRow(name, dialog.selectedType(), dialog.edValue->text());
    m_editor.setModified(true);
}

void TParamPage::btnEditClick()
{
    if (!m_hasParameters)
        return;
    const int row = firstSelectedRow();
    // Takes in a value still being typed, so the dialog opens with what the user sees in the cell.
    static_cast<TParamGridView*>(ParamGrid)->commitEditing();
    TfAddParam dialog(window());
    dialog.edParam->setText(cellText(*ParamGrid, row, colName));
    dialog.edValue->setText(cellText(*ParamGrid, row, colValue));
    dialog.selectType(cellText(*ParamGrid, row, colType));
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    setRow(row, dialog.edParam->text(), dialog.selectedType(), dialog.edValue->text());
    m_editor.setModified(true);
}

void TParamPage::btnDelClick()
{
    if (!m_hasParameters)
        return;
    // The last row is blanked instead of removed, which keeps the one-row empty state and turns
    // Edit and Delete off.
    if (ParamGrid->rowCount() == 1)
        setEmpty();
    else
        ParamGrid->removeRow(firstSelectedRow());
    m_editor.setModified(true);
}

// The signal's row and column are dropped; btnEditClick finds the row from the current cell and
// the selection.
void TParamPage::ParamGridDblClick()
{
    btnEditClick();
}

} // namespace quillmark
