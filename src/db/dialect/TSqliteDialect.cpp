#include "db/dialect/TSqliteDialect.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "db/USqliteReader.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>

namespace quillmark {

namespace {

// "numeric(12,2)" -> base "NUMERIC", args {12, 2}.
QString baseType(const QString& declared, QList<int>& args)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([^(]*?)\s*(?:\(([^)]*)\))?\s*$)"));
    const auto m = re.match(declared);
    if (!m.hasMatch())
        return declared.trimmed().toUpper();
    for (const QString& a : m.captured(2).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = a.trimmed().toInt(&ok);
        if (ok)
            args.append(v);
    }
    return m.captured(1).toUpper();
}

class TSqliteCanceller final : public TCanceller {
public:
    explicit TSqliteCanceller(sqlite3* db)
        : m_db(db)
    {}

protected:
    bool send() override
    {
        sqlite3_interrupt(m_db);
        return true;
    }

private:
    sqlite3* m_db;
};

} // namespace

std::shared_ptr<TCanceller> TSqliteDialect::makeCanceller(const QSqlDatabase& db, const TSessionConfig&) const
{
    if (sqlite3* s = NativeHandle<sqlite3*>(db.driver()->handle(), "sqlite3*"))
        return std::make_shared<TSqliteCanceller>(s);
    return nullptr;
}

TFieldDef TSqliteDialect::DeclaredField(const QString& name, const QString& declared, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    QList<int> args;
    const QString t = baseType(declared, args);
    const int first = args.value(0, 0);
    if (t.contains(u"INT")) {
        if (t.contains(u"BIG") || t == u"INT8")
            f.DataType = ftLargeint;
        else if (t.contains(u"SMALL") || t.contains(u"TINY") || t == u"INT2")
            f.DataType = ftSmallint;
        else
            f.DataType = ftInteger;
    } else if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT")) {
        if (first > 0 && !t.contains(u"TEXT") && !t.contains(u"CLOB")) {
            f.DataType = ftString;
            f.Size = first;
        } else {
            f.DataType = ftMemo;
        }
    } else if (t.contains(u"BOOL")) {
        f.DataType = ftBoolean;
    } else if (t.contains(u"DATETIME") || t.contains(u"TIMESTAMP")) {
        f.DataType = ftTimeStamp;
    } else if (t == u"DATE") {
        f.DataType = ftDate;
    } else if (t == u"TIME") {
        f.DataType = ftTime;
    } else if (t.contains(u"NUMERIC") || t.contains(u"DECIMAL")) {
        f.DataType = ftFMTBcd;
        f.Precision = first;
        f.Size = args.value(1, 0);
    } else if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) {
        f.DataType = ftFloat;
    } else if (t.contains(u"MONEY") || t.contains(u"CURRENCY")) {
        f.DataType = ftCurrency;
    } else if (t.contains(u"BLOB") || t.contains(u"BINARY")) {
        f.DataType = ftBlob;
    } else if (t.contains(u"GUID") || t.contains(u"UUID")) {
        f.DataType = ftGuid;
        f.Size = 38;
    } else if (t.isEmpty()) {
        f.DataType = ftUnknown;
    } else {
        f.DataType = ftMemo;
    }
    return f;
}

TTableDefs TSqliteDialect::readTable(TSession& s, const QString& table) const
{
    TTableDefs defs;
    QStringList pkColumns;
    {
        QSqlQuery q = run(
            s, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"),
            {table});
        QList<QPair<int, QString>> pk;
        while (q.next()) {
            defs.fields.append(
                DeclaredField(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0));
            if (q.value(3).toInt() > 0)
                pk.append({q.value(3).toInt(), q.value(0).toString()});
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            pkColumns.append(p.second);
    }
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    struct Idx {
        QString name;
        bool unique;
        QString origin;
    };
    QList<Idx> list;
    {
        QSqlQuery q = run(s, QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"),
                          {table});
        while (q.next())
            list.append({q.value(0).toString(), q.value(1).toInt() != 0, q.value(2).toString()});
    }
    std::stable_sort(list.begin(), list.end(), [](const Idx& a, const Idx& b) {
        return (a.origin == u"pk") != (b.origin == u"pk") ? a.origin == u"pk" : a.name < b.name;
    });
    bool hasPk = false;
    for (const Idx& i : list) {
        TIndexDef d;
        d.Name = i.name;
        d.Unique = i.unique;
        d.Primary = i.origin == u"pk";
        hasPk = hasPk || d.Primary;
        QStringList cols;
        QSqlQuery q = run(
            s,
            QStringLiteral(
                "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"),
            {i.name});
        while (q.next()) {
            if (q.value(0).toInt() == -2) {
                d.Expression = true;
                cols.append(QStringLiteral("<expression>"));
            } else {
                cols.append(q.value(1).toString());
            }
            d.Descending = d.Descending || q.value(2).toInt() != 0;
            d.CaseInsensitive = d.CaseInsensitive
                                || q.value(3).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0;
        }
        d.Fields = cols.join(u';');
        defs.indexes.append(d);
    }
    // A rowid table's INTEGER PRIMARY KEY is the table's own key and has no index of its own.
    if (!hasPk && !pkColumns.isEmpty()) {
        TIndexDef d;
        d.Name = QStringLiteral("PRIMARY");
        d.Fields = pkColumns.join(u';');
        d.Primary = d.Unique = true;
        defs.indexes.prepend(d);
    }
    return defs;
}

QList<TFieldDef> TSqliteDialect::describe(const QSqlRecord& rec, const QSqlQuery* query) const
{
    sqlite3_stmt* stmt = nullptr;
    const QVariant h = query ? query->result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    if (!stmt)
        return TDialect::describe(rec, query);
    QList<TFieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) {
        // The driver drops every '"' from column names; the statement has them whole.
        const char* name = sqlite3_column_name(stmt, i);
        const char* decl = sqlite3_column_decltype(stmt, i);
        fields.append(DeclaredField(name ? QString::fromUtf8(name) : rec.field(i).name(),
                                    decl ? QString::fromUtf8(decl) : QString(), false));
    }
    return fields;
}

std::unique_ptr<TResultReader> TSqliteDialect::readResult(QSqlQuery& query, std::shared_ptr<TCanceller>) const
{
    return TSqliteReader::create(query);
}

QVariant TSqliteDialect::bindable(const QVariant& value) const
{
    // SQLite keeps dates and times as the text it was given: store the form we show.
    const int id = value.metaType().id();
    if (id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime)
        return FieldText(value);
    return TDialect::bindable(value);
}

} // namespace quillmark
