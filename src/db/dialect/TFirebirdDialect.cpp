/*
 * Describes Firebird tables from the system catalog and cancels running statements through the
 * client library. readTable() runs one query for the columns, one for the indexes and then one per
 * index for its columns, and firebirdField() turns each catalog type code into a field type.
 * makeCanceller() takes the database handle from the open Qt driver and wraps it in an object that
 * can interrupt the work on that connection.
 */
#include "db/dialect/TFirebirdDialect.h"

#include "base/TError.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <ibase.h>

namespace quillmark {

namespace {

// clang-format off
TFieldDef firebirdField(const QString& name, int type, int subType, int charLength,
                        int precision, int scale, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    // Fixed-point columns are stored as integers with a scale of zero or below. Type 8 with
    // precision 9 and scale -2 becomes ftFMTBcd with Precision 9 and Size 2; with scale 0 and sub
    // type 1 it is still a decimal, of Size 0. The switch below sees these three codes just for
    // plain integers.
    const bool exact = (type == 7 || type == 8 || type == 16) && (scale < 0 || subType == 1 || subType == 2);
    if (exact) {
        f.DataType = ftFMTBcd;
        f.Precision = precision;
        f.Size = -scale;
        return f;
    }
    switch (type) {
    case 7: f.DataType = ftSmallint; break;
    case 8: f.DataType = ftInteger; break;
    case 16: f.DataType = ftLargeint; break;
    case 10: case 27: f.DataType = ftFloat; break;
    case 12: f.DataType = ftDate; break;
    case 13: f.DataType = ftTime; break;
    case 35: f.DataType = ftTimeStamp; break;
    case 23: f.DataType = ftBoolean; break;
    case 14: f.DataType = ftFixedChar; f.Size = charLength; break;
    case 37: f.DataType = ftString; f.Size = charLength; break;
    case 261: f.DataType = subType == 1 ? ftMemo : ftBlob; break;
    default: f.DataType = ftUnknown; break;
    }
    return f;
}
// clang-format on

class TFirebirdCanceller final : public TCanceller {
public:
    explicit TFirebirdCanceller(isc_db_handle db)
        : m_db(db)
    {}

protected:
    bool send() override
    {
        ISC_STATUS_ARRAY status{};
        // The call wants the handle's address, hence the member copy; a zero status means the
        // request was accepted, not that the statement has already ended.
        return fb_cancel_operation(status, &m_db, fb_cancel_raise) == 0;
    }

private:
    isc_db_handle m_db;
};

} // namespace

std::shared_ptr<TCanceller> TFirebirdDialect::makeCanceller(const QSqlDatabase& db,
                                                            const TSessionConfig&) const
{
    if (const isc_db_handle fb = NativeHandle<isc_db_handle>(db.driver()->handle(), "uint"))
        return std::make_shared<TFirebirdCanceller>(fb);
    return nullptr;
}

TTableDefs TFirebirdDialect::readTable(TSession& s, const QString& table) const
{
    TTableDefs defs;
    {
        QSqlQuery q = run(
            s,
            QStringLiteral(
                "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
                "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, rf.RDB$NULL_FLAG "
                "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
            {table});
        while (q.next())
            defs.fields.append(firebirdField(q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                                             q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                                             q.value(6).toInt() != 0));
    }
    // The catalog query gives no error for an unknown name, just no rows, so an empty field list
    // is what reports a missing table.
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    // The left join keeps indexes that back no constraint; their constraint type comes as null,
    // reads as an empty string and leaves Primary false. Null flags read as 0 in the same way.
    QSqlQuery q = run(
        s,
        QStringLiteral(
            "SELECT TRIM(i.RDB$INDEX_NAME), i.RDB$UNIQUE_FLAG, i.RDB$INDEX_TYPE, "
            "CASE WHEN i.RDB$EXPRESSION_BLR IS NULL THEN 0 ELSE 1 END, i.RDB$INDEX_INACTIVE, "
            "TRIM(rc.RDB$CONSTRAINT_TYPE) FROM RDB$INDICES i LEFT JOIN RDB$RELATION_CONSTRAINTS rc "
            "ON rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE i.RDB$RELATION_NAME = ? "
            "ORDER BY i.RDB$INDEX_NAME"),
        {table});
    while (q.next()) {
        TIndexDef d;
        d.Name = q.value(0).toString();
        d.Unique = q.value(1).toInt() == 1;
        d.Descending = q.value(2).toInt() == 1;
        d.Expression = q.value(3).toInt() == 1;
        d.NotMaintained = q.value(4).toInt() == 1;
        d.Primary = q.value(5).toString() == u"PRIMARY KEY";
        defs.indexes.append(d);
    }
    for (TIndexDef& d : defs.indexes) {
        QSqlQuery seg = run(
            s,
            QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
                           "ORDER BY RDB$FIELD_POSITION"),
            {d.Name});
        QStringList cols;
        while (seg.next())
            cols.append(seg.value(0).toString());
        // Segments A and B in position order give "A;B"; an index without segment rows keeps empty
        // Fields.
        d.Fields = cols.join(u';');
    }
    return defs;
}

} // namespace quillmark
