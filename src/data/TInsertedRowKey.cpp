#include "data/TInsertedRowKey.h"

#include "db/TDialect.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QStringList>

namespace quillmark {

namespace {

int indexOf(const QList<TFieldDef>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TInsertedRowKey FindInsertedRowKey(const TDialect& dialect, const QSqlDatabase& db,
                                   const QString& table, const QList<TFieldDef>& fields)
{
    TInsertedRowKey key;
    // By the Qt driver, not the server behind it: through ODBC neither RETURNING nor the last
    // insert id can be relied on.
    const TDialect::TInsertedKey how = dialect.insertedKey();
    if (how == TDialect::TInsertedKey::RowId) {
        // A column of the table may take the rowid's name; the next alias then reaches it.
        for (const char* alias : {"rowid", "_rowid_", "oid"}) {
            if (indexOf(fields, QLatin1String(alias)) < 0) {
                key.kind = TInsertedRowKey::TKind::RowId;
                key.rowIdColumn = QLatin1String(alias);
                break;
            }
        }
        return key;
    }
    const bool autoIncrement = how == TDialect::TInsertedKey::AutoIncrement;
    if (!autoIncrement && how != TDialect::TInsertedKey::Returning)
        return key;
    const QSqlIndex pk = db.primaryIndex(table);
    QList<int> keyFields;
    for (int i = 0; i < pk.count(); ++i) {
        const int f = indexOf(fields, pk.fieldName(i));
        if (f < 0)
            return key;   // the page does not show the whole key
        keyFields << f;
    }
    if (autoIncrement) {
        // The auto-increment column: part of the key, or the key where there is no other.
        const QSqlRecord rec = db.record(table);
        for (int i = 0; i < rec.count(); ++i) {
            if (!rec.field(i).isAutoValue())
                continue;
            const int f = indexOf(fields, rec.field(i).name());
            if (f >= 0 && keyFields.isEmpty())
                keyFields << f;
            if (keyFields.contains(f))
                key.autoField = f;
            break;
        }
    } else {
        key.returning = true;
    }
    if (keyFields.isEmpty())
        return key;
    key.kind = TInsertedRowKey::TKind::Fields;
    key.fields = keyFields;
    return key;
}

QString TInsertedRowKey::returningClause(const TDialect& dialect, const QList<TFieldDef>& defs) const
{
    if (kind != TKind::Fields || !returning)
        return {};
    QStringList names;
    for (int f : fields)
        names << dialect.quoted(defs.value(f).Name);
    return QStringLiteral(" RETURNING ") + names.join(QStringLiteral(", "));
}

QString TInsertedRowKey::whereClause(const TDialect& dialect, const QList<TFieldDef>& defs) const
{
    if (kind == TKind::RowId)
        return QStringLiteral(" WHERE ") + rowIdColumn + QStringLiteral(" = ?");
    QStringList terms;
    for (int f : fields)
        terms << dialect.quoted(defs.value(f).Name) + QStringLiteral(" = ?");
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

} // namespace quillmark
