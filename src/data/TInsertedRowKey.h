#pragma once

#include "db/TSchema.h"

#include <QList>
#include <QString>

class QSqlDatabase;

namespace quillmark {

class TDialect;

// How a row just inserted is found again, so the Data page shows what the database stored
// (its generated key and defaults): SQLite by its rowid (the last insert id), MariaDB/MySQL by
// the primary key with an auto-increment part told by the last insert id, PostgreSQL by the
// primary key that the insert's RETURNING gives back. Other drivers cannot tell.
struct TInsertedRowKey {
    enum class TKind { None, RowId, Fields };
    TKind kind = TKind::None;
    QString rowIdColumn;   // RowId: the rowid's name no column of the table hides
    QList<int> fields;     // Fields: the key's fields, by index
    int autoField = -1;    // Fields: the field whose value is the last insert id, -1 for none
    bool returning = false;   // Fields: the key's values come back from RETURNING

    // " RETURNING key, ..." for the INSERT where the key comes back that way, else empty.
    QString returningClause(const TDialect& dialect, const QList<TFieldDef>& defs) const;
    // "... WHERE key = ? AND ..." (after "select * from table").
    QString whereClause(const TDialect& dialect, const QList<TFieldDef>& defs) const;
};

// Reads the table's key once per apply; a catalog the driver cannot read gives None.
TInsertedRowKey FindInsertedRowKey(const TDialect& dialect, const QSqlDatabase& db,
                                   const QString& table, const QList<TFieldDef>& fields);

} // namespace quillmark
