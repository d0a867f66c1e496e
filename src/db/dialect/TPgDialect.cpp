#include "db/dialect/TPgDialect.h"

#include "base/TError.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "db/UPgReader.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace quillmark {

namespace {

// clang-format off
TFieldDef pgField(const QString& name, const QString& type, int typmod, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    static const QHash<QString, int> simple = {
        {"int2", ftSmallint}, {"int4", ftInteger},        {"int8", ftLargeint},
        {"oid", ftInteger},   {"bool", ftBoolean},        {"float4", ftFloat},
        {"float8", ftFloat},  {"money", ftCurrency},      {"text", ftMemo},
        {"json", ftMemo},     {"jsonb", ftMemo},          {"xml", ftMemo},
        {"bytea", ftBlob},    {"date", ftDate},           {"time", ftTime},
        {"timetz", ftTime},   {"timestamp", ftTimeStamp}, {"timestamptz", ftTimeStamp}};
    if (auto it = simple.find(type); it != simple.end()) {
        f.DataType = *it;
    } else if (type == u"varchar" || type == u"bpchar") {
        f.DataType = typmod > 4 ? (type == u"bpchar" ? ftFixedChar : ftString) : ftMemo;
        f.Size = typmod > 4 ? typmod - 4 : 0;
    } else if (type == u"numeric") {
        f.DataType = ftFMTBcd;
        if (typmod > 4) {
            f.Precision = ((typmod - 4) >> 16) & 0xFFFF;
            f.Size = (typmod - 4) & 0xFFFF;
        }
    } else if (type == u"uuid") {
        f.DataType = ftGuid;
        f.Size = 38;
    } else if (type == u"name") {
        f.DataType = ftString;
        f.Size = 63;
    } else {
        f.DataType = ftMemo;
    }
    return f;
}
// clang-format on

// clang-format off
// A result column by its type oid, as QPSQL reports it.
int pgType(int oid, int& size, int& precision, int length, int prec)
{
    switch (oid) {
    case 16:
        return ftBoolean;
    case 20:
        return ftLargeint;
    case 21:
        return ftSmallint;
    case 23:
    case 26:
        return ftInteger;
    case 700:
    case 701:
        return ftFloat;
    case 790:
        return ftCurrency;
    case 1700:
        precision = qMax(0, length);
        size = qMax(0, prec);
        return ftFMTBcd;
    case 1043:
    case 19:
        if (length > 0) {
            size = length;
            return ftString;
        }
        return ftMemo;
    case 1042:
        if (length > 0) {
            size = length;
            return ftFixedChar;
        }
        return ftMemo;
    case 17:
        return ftBlob;
    case 1082:
        return ftDate;
    case 1083:
    case 1266:
        return ftTime;
    case 1114:
    case 1184:
        return ftTimeStamp;
    case 2950:
        size = 38;
        return ftGuid;
    default:
        return ftMemo;
    }
}
// clang-format on

// libpq's cancel request: a connection of its own to the server, carrying the backend's key.
class TPgCanceller final : public TCanceller {
public:
    explicit TPgCanceller(PGcancel* cancel)
        : m_cancel(cancel, PQfreeCancel)
    {}

protected:
    bool send() override
    {
        sendAside([cancel = m_cancel] { request(cancel.get()); });
        return true;
    }
    bool sendNow() override { return request(m_cancel.get()); }

private:
    static bool request(PGcancel* cancel)
    {
        char error[256];
        return PQcancel(cancel, error, int(sizeof error)) == 1;
    }

    std::shared_ptr<PGcancel> m_cancel;
};

} // namespace

std::shared_ptr<TCanceller> TPgDialect::makeCanceller(const QSqlDatabase& db, const TSessionConfig&) const
{
    if (PGconn* conn = NativeHandle<PGconn*>(db.driver()->handle(), "pg_conn*"))
        if (PGcancel* cancel = PQgetCancel(conn))
            return std::make_shared<TPgCanceller>(cancel);
    return nullptr;
}

std::shared_ptr<TCanceller> TPgDialect::readerCanceller(TSession& session) const
{
    // Inside a transaction block a cancel would abort the whole transaction.
    return TPgReader::outsideTransaction(session.db()) ? session.canceller() : nullptr;
}

std::unique_ptr<TResultReader> TPgDialect::readResult(QSqlQuery& query,
                                                      std::shared_ptr<TCanceller> canceller) const
{
    return TPgReader::create(query, std::move(canceller));
}

// libpq's own words for why its connection broke, which the driver keeps to itself when the
// break came while nothing failed (a result read to its end, then the server gone). Whether it
// broke at all, libpq knows too: the connection is then no longer open.
QString TPgDialect::lostConnectionText(const QSqlDatabase& db) const
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return {};
    const PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    const char* text = conn ? PQerrorMessage(conn) : nullptr;
    return text ? QString::fromLocal8Bit(text).trimmed() : QString();
}

// Qt's QPSQL listing leaves out every table whose name begins with "Inv", so the catalog is
// read here. Names outside the public schema come as "schema.name", as Qt gives them.
QStringList TPgDialect::listTables(TSession& s, bool systemTables) const
{
    QSqlQuery q = run(
        s,
        QStringLiteral(
            "SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'p', 'v') AND "
            "(n.nspname LIKE 'pg\\_%' OR n.nspname = 'information_schema') = ?"),
        {systemTables});
    QStringList names;
    while (q.next()) {
        const QString schema = q.value(0).toString();
        const QString name = q.value(1).toString();
        names.append(schema == u"public" ? name : schema + u'.' + name);
    }
    return names;
}

TTableDefs TPgDialect::readTable(TSession& s, const QString& table) const
{
    TTableDefs defs;
    QSqlQuery rel = run(
        s,
        QStringLiteral(
            "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname || '.' || c.relname = ? OR (c.relname = ? AND pg_table_is_visible(c.oid)) "
            "ORDER BY pg_table_is_visible(c.oid) DESC LIMIT 1"),
        {table, table});
    if (!rel.next())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    const QVariant oid = rel.value(0).toString();
    {
        QSqlQuery q = run(
            s,
            QStringLiteral("SELECT a.attname, t.typname, a.atttypmod, a.attnotnull FROM pg_attribute a "
                           "JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = CAST(? AS oid) "
                           "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
            {oid});
        while (q.next())
            defs.fields.append(pgField(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(),
                                       q.value(3).toBool()));
    }
    QSqlQuery q = run(
        s,
        QStringLiteral(
            "SELECT i.relname, ix.indisprimary, ix.indisunique, ix.indexprs IS NOT NULL, "
            "array_to_string(ARRAY(SELECT pg_get_indexdef(ix.indexrelid, k, true) "
            "  FROM generate_series(1, ix.indnkeyatts) k ORDER BY k), ';'), "
            "EXISTS(SELECT 1 FROM unnest(ix.indoption::int2[]) o WHERE (o & 1) = 1), ix.indisvalid "
            "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
            "WHERE ix.indrelid = CAST(? AS oid) ORDER BY ix.indisprimary DESC, i.relname"),
        {oid});
    while (q.next()) {
        TIndexDef d;
        d.Name = q.value(0).toString();
        d.Primary = q.value(1).toBool();
        d.Unique = q.value(2).toBool();
        d.Expression = q.value(3).toBool();
        d.Fields = q.value(4).toString();
        d.Descending = q.value(5).toBool();
        d.NotMaintained = !q.value(6).toBool();
        defs.indexes.append(d);
    }
    return defs;
}

QString TPgDialect::tableReference(TSession& s, const QString& listedName) const
{
    if (!listedName.contains(u'.'))
        return quoted(listedName);
    // The same choice as the structure read: a visible table of that very name first.
    QSqlQuery q = run(
        s,
        QStringLiteral(
            "SELECT n.nspname, c.relname, pg_table_is_visible(c.oid) AND c.relname = ? "
            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname || '.' || c.relname = ? OR (c.relname = ? AND pg_table_is_visible(c.oid)) "
            "ORDER BY pg_table_is_visible(c.oid) DESC LIMIT 1"),
        {listedName, listedName, listedName});
    if (!q.next() || q.value(2).toBool())
        return quoted(listedName);
    return quoted(q.value(0).toString()) + u'.' + quoted(q.value(1).toString());
}

QList<TFieldDef> TPgDialect::describe(const QSqlRecord& rec, const QSqlQuery*) const
{
    QList<TFieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFieldDef d;
        d.Name = f.name();
        d.DataType = pgType(f.typeID(), d.Size, d.Precision, int(f.length()), int(f.precision()));
        fields.append(d);
    }
    return fields;
}

} // namespace quillmark
