#pragma once

#include "db/TQuery.h"
#include "query/UQueryFile.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace quillmark {

class TPrompts;
class TSynEdit;

// The query tab's "Parameters" page: the buttons panel and ParamGrid, one row per parameter
// with name, type and value as texts (GUI thread, hosted and owned by the tab). Only "Value"
// cells are edited in place. Changes set the editor's modified flag.
class TParamPage final : public QWidget {
    Q_OBJECT
public:
    TParamPage(TSynEdit& editor, TPrompts& prompts, QWidget* parent = nullptr);

    QWidget* Panel3 = nullptr;
    QPushButton* btnAnalyze = nullptr;
    QPushButton* btnClearParam = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QTableWidget* ParamGrid = nullptr;

    // The blank row of an empty grid is taken first.
    void AddParameterRow(const QString& name, const QString& type, const QString& value);
    // "Delete All Parameters": one blank row, grid and Edit/Delete disabled.
    void ClearParameters();
    // Adds the row of one parameter line; an empty line adds nothing.
    void ParseParameterLine(const QString& line);

    bool hasParameters() const { return m_hasParameters; }
    // The rows in grid order, a Value cell still being typed into included.
    QList<TParamRow> parameterRows() const;
    QStringList parameterLines() const { return ParameterLines(parameterRows()); }
    // Replaces all rows by these lines, for a history step (does not touch the modified flag).
    void setParameterLines(const QStringList& lines);

    // Binds the rows to the query's parameters by name; see ApplyParameterRows.
    void ApplyParameters(QList<TParam>& params, const QList<TParam>& previous) const;

    void btnAnalyzeClick();
    void btnClearParamClick();
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void ParamGridDblClick();

private:
    int findRow(const QString& name) const;
    int firstSelectedRow() const;
    void setRow(int row, const QString& name, const QString& type, const QString& value);
    void setEmpty();

    TSynEdit& m_editor;
    TPrompts& m_prompts;
    bool m_hasParameters = false;
};

// For each query parameter, the first row of the same name (case ignored) gives its type (by
// exact type name, else Unknown) and its value as a text, never a null. A parameter without a row
// takes type and value from the same name in previous (the query's parameters at the previous
// execution), or has no value.
void ApplyParameterRows(QList<TParam>& params, const QList<TParamRow>& rows,
                        const QList<TParam>& previous);

} // namespace quillmark
