#include "db/TSchema.h"

#include "base/TError.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "db/USqlName.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quillmark {

bool LikeMatch(const QString& name, const QString& pattern)
{
    // Greedy wildcard match with one backtrack point: linear in practice, never exponential.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'_'
                       || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

namespace schema {

namespace {

enum class Dialect { SQLite, PostgreSQL, MySQL, Firebird, Generic };

Dialect dialectOf(const TSession& session)
{
    const QString lib = session.config().LibraryName.trimmed().toUpper();
    if (lib == u"QSQLITE")
        return Dialect::SQLite;
    if (lib == u"QPSQL")
        return Dialect::PostgreSQL;
    if (lib == u"QMYSQL" || lib == u"QMARIADB")
        return Dialect::MySQL;
    if (lib == u"QIBASE")
        return Dialect::Firebird;
    return Dialect::Generic;
}

QSqlQuery run(TSession& session, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(session.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TError(q.lastError().text());
    return q;
}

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

TFieldDef sqliteField(const QString& name, const QString& declared, bool notNull)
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

TTableDefs readSqlite(TSession& s, const QString& table)
{
    TTableDefs defs;
    QStringList pkColumns;
    {
        QSqlQuery q = run(s, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"), {table});
        QList<QPair<int, QString>> pk;
        while (q.next()) {
            defs.fields.append(sqliteField(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0));
            if (q.value(3).toInt() > 0)
                pk.append({q.value(3).toInt(), q.value(0).toString()});
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            pkColumns.append(p.second);
    }
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    struct Idx { QString name; bool unique; QString origin; };
    QList<Idx> list;
    {
        QSqlQuery q = run(s, QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"), {table});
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
        QSqlQuery q = run(s, QStringLiteral("SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {i.name});
        while (q.next()) {
            if (q.value(0).toInt() == -2) {
                d.Expression = true;
                cols.append(QStringLiteral("<expression>"));
            } else {
                cols.append(q.value(1).toString());
            }
            d.Descending = d.Descending || q.value(2).toInt() != 0;
            d.CaseInsensitive = d.CaseInsensitive || q.value(3).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0;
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

TFieldDef pgField(const QString& name, const QString& type, int typmod, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    static const QHash<QString, int> simple = {
        {"int2", ftSmallint}, {"int4", ftInteger}, {"int8", ftLargeint}, {"oid", ftInteger},
        {"bool", ftBoolean}, {"float4", ftFloat}, {"float8", ftFloat}, {"money", ftCurrency},
        {"text", ftMemo}, {"json", ftMemo}, {"jsonb", ftMemo}, {"xml", ftMemo},
        {"bytea", ftBlob}, {"date", ftDate}, {"time", ftTime}, {"timetz", ftTime},
        {"timestamp", ftTimeStamp}, {"timestamptz", ftTimeStamp}};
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

TTableDefs readPostgres(TSession& s, const QString& table)
{
    TTableDefs defs;
    QSqlQuery rel = run(s, QStringLiteral(
        "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname || '.' || c.relname = ? OR (c.relname = ? AND pg_table_is_visible(c.oid)) "
        "ORDER BY pg_table_is_visible(c.oid) DESC LIMIT 1"), {table, table});
    if (!rel.next())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    const QVariant oid = rel.value(0).toString();
    {
        QSqlQuery q = run(s, QStringLiteral(
            "SELECT a.attname, t.typname, a.atttypmod, a.attnotnull FROM pg_attribute a "
            "JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = CAST(? AS oid) "
            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"), {oid});
        while (q.next())
            defs.fields.append(pgField(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool()));
    }
    QSqlQuery q = run(s, QStringLiteral(
        "SELECT i.relname, ix.indisprimary, ix.indisunique, ix.indexprs IS NOT NULL, "
        "array_to_string(ARRAY(SELECT pg_get_indexdef(ix.indexrelid, k, true) "
        "  FROM generate_series(1, ix.indnkeyatts) k ORDER BY k), ';'), "
        "EXISTS(SELECT 1 FROM unnest(ix.indoption::int2[]) o WHERE (o & 1) = 1), ix.indisvalid "
        "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
        "WHERE ix.indrelid = CAST(? AS oid) ORDER BY ix.indisprimary DESC, i.relname"), {oid});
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

TFieldDef mysqlField(const QString& name, const QString& type, const QString& columnType,
                     const QVariant& charLength, int precision, int scale, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    const QString t = type.toLower();
    const int length = charLength.isNull() ? 0 : int(qMin<qlonglong>(charLength.toLongLong(), INT_MAX));
    static const QHash<QString, int> simple = {
        {"smallint", ftSmallint}, {"year", ftSmallint}, {"mediumint", ftInteger}, {"int", ftInteger},
        {"integer", ftInteger}, {"bigint", ftLargeint}, {"bit", ftLargeint}, {"float", ftFloat},
        {"double", ftFloat}, {"real", ftFloat}, {"date", ftDate}, {"time", ftTime},
        {"datetime", ftTimeStamp}, {"timestamp", ftTimeStamp}, {"tinytext", ftMemo},
        {"text", ftMemo}, {"mediumtext", ftMemo}, {"longtext", ftMemo}, {"json", ftMemo},
        {"tinyblob", ftBlob}, {"blob", ftBlob}, {"mediumblob", ftBlob}, {"longblob", ftBlob}};
    if (t == u"tinyint") {
        f.DataType = columnType.startsWith(u"tinyint(1)", Qt::CaseInsensitive) ? ftBoolean : ftSmallint;
    } else if (auto it = simple.find(t); it != simple.end()) {
        f.DataType = *it;
    } else if (t == u"decimal" || t == u"numeric") {
        f.DataType = ftFMTBcd;
        f.Precision = precision;
        f.Size = scale;
    } else if (t == u"char") {
        f.DataType = ftFixedChar;
        f.Size = length;
    } else if (t == u"varchar" || t == u"enum" || t == u"set") {
        f.DataType = ftString;
        f.Size = length;
    } else if (t == u"binary") {
        f.DataType = ftBytes;
        f.Size = length;
    } else if (t == u"varbinary") {
        f.DataType = ftVarBytes;
        f.Size = length;
    } else {
        f.DataType = ftMemo;
    }
    return f;
}

TTableDefs readMysql(TSession& s, const QString& table)
{
    TTableDefs defs;
    {
        QSqlQuery q = run(s, QStringLiteral(
            "SELECT column_name, data_type, column_type, character_maximum_length, "
            "numeric_precision, numeric_scale, is_nullable FROM information_schema.columns "
            "WHERE table_schema = DATABASE() AND table_name = ? ORDER BY ordinal_position"), {table});
        while (q.next())
            defs.fields.append(mysqlField(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3), q.value(4).toInt(), q.value(5).toInt(),
                                          q.value(6).toString() == u"NO"));
    }
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    QSqlQuery q = run(s, QStringLiteral(
        "SELECT index_name, non_unique, column_name, collation FROM information_schema.statistics "
        "WHERE table_schema = DATABASE() AND table_name = ? "
        "ORDER BY index_name <> 'PRIMARY', index_name, seq_in_index"), {table});
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (defs.indexes.isEmpty() || defs.indexes.last().Name != name) {
            TIndexDef d;
            d.Name = name;
            d.Primary = name == u"PRIMARY";
            d.Unique = q.value(1).toInt() == 0;
            defs.indexes.append(d);
        }
        TIndexDef& d = defs.indexes.last();
        d.Fields += (d.Fields.isEmpty() ? QString() : QStringLiteral(";")) + q.value(2).toString();
        d.Descending = d.Descending || q.value(3).toString() == u"D";
    }
    return defs;
}

TFieldDef firebirdField(const QString& name, int type, int subType, int charLength,
                        int precision, int scale, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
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

TTableDefs readFirebird(TSession& s, const QString& table)
{
    TTableDefs defs;
    {
        QSqlQuery q = run(s, QStringLiteral(
            "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
            "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, rf.RDB$NULL_FLAG "
            "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"), {table});
        while (q.next())
            defs.fields.append(firebirdField(q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                                             q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                                             q.value(6).toInt() != 0));
    }
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    QSqlQuery q = run(s, QStringLiteral(
        "SELECT TRIM(i.RDB$INDEX_NAME), i.RDB$UNIQUE_FLAG, i.RDB$INDEX_TYPE, "
        "CASE WHEN i.RDB$EXPRESSION_BLR IS NULL THEN 0 ELSE 1 END, i.RDB$INDEX_INACTIVE, "
        "TRIM(rc.RDB$CONSTRAINT_TYPE) FROM RDB$INDICES i LEFT JOIN RDB$RELATION_CONSTRAINTS rc "
        "ON rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE i.RDB$RELATION_NAME = ? "
        "ORDER BY i.RDB$INDEX_NAME"), {table});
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
        QSqlQuery seg = run(s, QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
            "ORDER BY RDB$FIELD_POSITION"), {d.Name});
        QStringList cols;
        while (seg.next())
            cols.append(seg.value(0).toString());
        d.Fields = cols.join(u';');
    }
    return defs;
}

int typeOfMeta(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: return ftSmallint;
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Double: case QMetaType::Float: return field.precision() > 0 ? ftFMTBcd : ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftTimeStamp;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QString: return field.length() > 0 && field.length() < 65535 ? ftString : ftMemo;
    default: return ftUnknown;
    }
}

TTableDefs readGeneric(TSession& s, const QString& table)
{
    TTableDefs defs;
    const QSqlRecord rec = s.db().record(table);
    if (rec.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFieldDef d;
        d.Name = f.name();
        d.DataType = typeOfMeta(f);
        d.Size = d.DataType == ftString ? int(f.length()) : d.DataType == ftFMTBcd ? qMax(0, int(f.precision())) : 0;
        d.Required = f.requiredStatus() == QSqlField::Required;
        defs.fields.append(d);
    }
    const QSqlIndex pk = s.db().primaryIndex(table);
    if (!pk.isEmpty()) {
        TIndexDef d;
        d.Name = pk.name();
        d.Primary = d.Unique = true;
        QStringList cols;
        for (int i = 0; i < pk.count(); ++i)
            cols.append(pk.fieldName(i));
        d.Fields = cols.join(u';');
        defs.indexes.append(d);
    }
    return defs;
}

// Qt's QPSQL listing leaves out every table whose name begins with "Inv", so the catalog is
// read here. Names outside the public schema come as "schema.name", as Qt gives them.
QStringList listPostgres(TSession& s, bool systemTables)
{
    QSqlQuery q = run(s, QStringLiteral(
        "SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p', 'v') AND "
        "(n.nspname LIKE 'pg\\_%' OR n.nspname = 'information_schema') = ?"), {systemTables});
    QStringList names;
    while (q.next()) {
        const QString schema = q.value(0).toString();
        const QString name = q.value(1).toString();
        names.append(schema == u"public" ? name : schema + u'.' + name);
    }
    return names;
}

} // namespace

TFieldDef SqliteDeclaredField(const QString& name, const QString& declared, bool notNull)
{
    return sqliteField(name, declared, notNull);
}

int TypeOfQtField(const QSqlField& field)
{
    return typeOfMeta(field);
}

QString Unquoted(const QString& name)
{
    const QString t = name.trimmed();
    if (t.size() >= 2) {
        const QChar a = t.front(), b = t.back();
        if ((a == u'"' && b == u'"') || (a == u'`' && b == u'`') || (a == u'[' && b == u']'))
            return t.mid(1, t.size() - 2);
    }
    return t;
}

QString TableReference(TSession& session, const QString& listedName)
{
    const QSqlDriver* driver = session.db().driver();
    if (dialectOf(session) != Dialect::PostgreSQL || !listedName.contains(u'.'))
        return QuoteName(driver, listedName);
    // The same choice as the structure read: a visible table of that very name first.
    QSqlQuery q = run(session, QStringLiteral(
        "SELECT n.nspname, c.relname, pg_table_is_visible(c.oid) AND c.relname = ? "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname || '.' || c.relname = ? OR (c.relname = ? AND pg_table_is_visible(c.oid)) "
        "ORDER BY pg_table_is_visible(c.oid) DESC LIMIT 1"), {listedName, listedName, listedName});
    if (!q.next() || q.value(2).toBool())
        return QuoteName(driver, listedName);
    return QuoteName(driver, q.value(0).toString()) + u'.' + QuoteName(driver, q.value(1).toString());
}

QStringList ListTables(TSession& session, bool systemTables, const QString& pattern)
{
    QSqlDatabase db = session.db();
    if (!session.connected())
        throw TError(session.notConnectedText());
    QStringList names = dialectOf(session) == Dialect::PostgreSQL
        ? listPostgres(session, systemTables)
        : systemTables ? db.tables(QSql::SystemTables)
                       : db.tables(QSql::Tables) + db.tables(QSql::Views);
    if (db.lastError().isValid() && names.isEmpty()) {
        session.noteFailure(db.lastError());
        throw TError(db.lastError().text());
    }
    if (!pattern.isEmpty())
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& n) { return !LikeMatch(n, pattern); }),
                    names.end());
    return names;
}

TTableDefs ReadTable(TSession& session, const QString& tableName)
{
    if (!session.connected())
        throw TError(session.notConnectedText());
    const auto read = [&session](const QString& table) {
        switch (dialectOf(session)) {
        case Dialect::SQLite: return readSqlite(session, table);
        case Dialect::PostgreSQL: return readPostgres(session, table);
        case Dialect::MySQL: return readMysql(session, table);
        case Dialect::Firebird: return readFirebird(session, table);
        case Dialect::Generic: break;
        }
        return readGeneric(session, table);
    };
    // The name as listed comes first: quotes or blanks at its ends may belong to the name.
    const QString unquoted = Unquoted(tableName);
    if (unquoted == tableName)
        return read(tableName);
    try {
        return read(tableName);
    } catch (const TError&) {
    }
    return read(unquoted);
}

} // namespace schema
} // namespace quillmark
