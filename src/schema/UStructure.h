#pragma once

#include "db/TSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

class TSession;

// What a field node carries: its details lines, and the comment kept apart (always empty:
// no driver we support gives field comments).
struct TFieldDetails {
    QStringList Lines;
    QString Comment;
};

// "Field:   name", "Type:    type name", and "Size:    n" only for a size above 0.
TFieldDetails FieldDetails(const TFieldDef& field);

// One field node to make: its text and what it carries.
struct TFieldNode {
    QString Name;
    TFieldDetails Details;
};

// Everything a table node gets from LoadTableStructure: the report it owns and its field
// nodes in the table's field order. A plain value built without any widget.
struct TTableStructure {
    QStringList Report;
    QList<TFieldNode> Fields;
};

// The structure report and field details of one table, line for line in fixed-width columns.
TTableStructure BuildTableStructure(const QString& tableName, const TTableDefs& defs);

// Reads the table's definitions on the session (the name only ever as a bound value) and
// builds its structure. Throws TError when the table cannot be read.
TTableStructure ReadTableStructure(TSession& session, const QString& tableName);

// The report as the Info page shows it: the lines joined by line feeds.
QString ReportText(const QStringList& lines);

} // namespace quillmark
