#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmark {

class TSession;

struct TFieldDef {
    QString Name;
    int DataType = 0;    // TFieldType
    int Size = 0;        // declared length; decimal places for BCD types; 0 when none
    bool Required = false;
    int Precision = 0;   // digits of a decimal type, 0 when unknown
};

struct TIndexDef {
    QString Name;
    QString Fields;   // field names (or expressions) joined by ";"
    bool Primary = false;
    bool Unique = false;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Expression = false;
    bool NotMaintained = false;
};

struct TTableDefs {
    QList<TFieldDef> fields;
    QList<TIndexDef> indexes;
};

// SQL LIKE over a name: '%' any run, '_' one character; letter case ignored.
bool LikeMatch(const QString& name, const QString& pattern);

// Schema reads of the access layer, each from the server's own catalog. Names come back as the
// server gives them; a name is only ever passed to the server as a bound value.
namespace schema {

// Tables and views (or system tables) whose names match the pattern; an empty pattern lists all.
QStringList ListTables(TSession& session, bool systemTables, const QString& pattern);

// Throws TError when the table cannot be found or read.
TTableDefs ReadTable(TSession& session, const QString& tableName);

// The table a listed name stands for, as one reference the server reads as that table: the
// name quoted as one identifier, or on PostgreSQL "schema"."name" for a table of another
// schema listed as schema.name. Throws TError when the catalog cannot be read.
QString TableReference(TSession& session, const QString& listedName);

// A name as written in the tree, without one pair of surrounding quote characters.
QString Unquoted(const QString& name);

} // namespace schema
} // namespace quillmark
