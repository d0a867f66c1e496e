/*
 * Gives the plain Qt behaviour that driver dialects build on: quoting of names, literals, catalog
 * reads and the map from Qt types to field types. ForDriver picks the object, and connected() then
 * takes the server type and quote characters from the live driver. Quoting, literals and value
 * binding branch on that state, so statements for a server are to be built after connected(). The
 * reader and canceller hooks return null here, which tells the caller to go on with an ordinary Qt
 * query.
 */
#include "db/TDialect.h"

#include "base/TError.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "db/dialect/TFirebirdDialect.h"
#include "db/dialect/TMysqlDialect.h"
#include "db/dialect/TOdbcDialect.h"
#include "db/dialect/TPgDialect.h"
#include "db/dialect/TSqliteDialect.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quillmark {

namespace {

// clang-format off
int typeOfQtField(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ftSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Double:
    case QMetaType::Float:
        // A positive precision marks a fixed-point column: 2 gives ftFMTBcd, while 0 or an unknown
        // -1 gives ftFloat.
        return field.precision() > 0 ? ftFMTBcd : ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftTimeStamp;
    case QMetaType::QByteArray:
        return ftBlob;
    case QMetaType::QString:
        // An unknown length is -1 and makes a memo, as does 65535 or more; a length of 40 makes
        // ftString.
        return field.length() > 0 && field.length() < 65535 ? ftString : ftMemo;
    default:
        return ftUnknown;
    }
}
// clang-format on

// Words that no server takes as a bare table or column name.
bool isReserved(const QString& name)
{
    // Built once, on first use; C++ makes the initialisation of a local static thread-safe. The
    // words are stored in upper case, so the lookup raises the name too and "Order" matches ORDER.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"ALL",          "ALTER",      "AND",          "ANY",          "AS",
              "ASC",          "BETWEEN",    "BOTH",         "BY",           "CASE",
              "CAST",         "CHECK",      "COLLATE",      "COLUMN",       "CONSTRAINT",
              "CREATE",       "CROSS",      "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
              "CURRENT_USER", "DEFAULT",    "DELETE",       "DESC",         "DISTINCT",
              "DROP",         "ELSE",       "END",          "EXCEPT",       "EXISTS",
              "FALSE",        "FETCH",      "FOR",          "FOREIGN",      "FROM",
              "FULL",         "GRANT",      "GROUP",        "HAVING",       "IN",
              "INDEX",        "INNER",      "INSERT",       "INTERSECT",    "INTO",
              "IS",           "JOIN",       "KEY",          "LEADING",      "LEFT",
              "LIKE",         "LIMIT",      "NATURAL",      "NOT",          "NULL",
              "OFFSET",       "ON",         "OR",           "ORDER",        "OUTER",
              "PRIMARY",      "REFERENCES", "RIGHT",        "ROW",          "ROWS",
              "SELECT",       "SET",        "SOME",         "TABLE",        "THEN",
              "TO",           "TRAILING",   "TRUE",         "UNION",        "UNIQUE",
              "UPDATE",       "USER",       "USING",        "VALUES",       "VIEW",
              "WHEN",         "WHERE",      "WINDOW",       "WITH"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return words.contains(name.toUpper());
}

} // namespace

const TDialect& TDialect::Plain()
{
    // Shared and const, so connected() cannot be called on it and it keeps double quotes and the
    // unknown server type.
    static const TDialect plain;
    return plain;
}

std::unique_ptr<TDialect> TDialect::ForDriver(const QString& libraryName)
{
    const QString lib = libraryName.trimmed().toUpper();
    if (lib == u"QSQLITE")
        return std::make_unique<TSqliteDialect>();
    if (lib == u"QPSQL")
        return std::make_unique<TPgDialect>();
    if (lib == u"QMYSQL" || lib == u"QMARIADB")
        return std::make_unique<TMysqlDialect>();
    if (lib == u"QIBASE")
        return std::make_unique<TFirebirdDialect>();
    if (lib == u"QODBC")
        return std::make_unique<TOdbcDialect>();
    // An unlisted driver gets the base dialect rather than null, so callers need no check.
    return std::make_unique<TDialect>();
}

TDialect::~TDialect() = default;

void TDialect::prepare(QSqlDatabase&) const {}

void TDialect::connected(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    // Without a driver the double quotes and the unknown server type stay as they are.
    if (!driver)
        return;
    m_dbms = driver->dbmsType();
    // ODBC tells its quote character only once connected; a driver without one keeps '"'.
    // escapeIdentifier itself leaves a name that already starts and ends with a quote
    // untouched (so such a name could carry SQL), does not double MySQL's backtick and splits
    // at dots: only its quote characters are taken.
    const QString probe = driver->escapeIdentifier(QStringLiteral("a"), QSqlDriver::FieldName);
    // The answer must be one quote character, the letter, one quote character: [a] sets '[' and
    // ']'. A bare a, or a longer form, leaves the present quotes alone.
    if (probe.size() == 3 && probe[1] == u'a')
        setQuotes(probe[0], probe[2]);
}

void TDialect::setQuotes(QChar open, QChar close)
{
    m_open = open;
    m_close = close;
}

// Letters the server folds an unquoted name to: PostgreSQL lower case, Firebird and Oracle
// upper case; the others keep a bare name as written.
bool TDialect::isPlain(const QString& name) const
{
    // An empty name or a reserved word needs quotes whatever its letters are.
    if (name.isEmpty() || isReserved(name))
        return false;
    // A server that folds bare names changes their case, so a letter of the other case forces
    // quotes. Orders would reach PostgreSQL as orders and Firebird as ORDERS, and is therefore
    // quoted on both; with an unknown server it stays bare.
    const bool lowerOnly = m_dbms == QSqlDriver::PostgreSQL;
    const bool upperOnly = m_dbms == QSqlDriver::Interbase || m_dbms == QSqlDriver::Oracle
                           || m_dbms == QSqlDriver::DB2;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        const bool digit = c >= u'0' && c <= u'9';
        if ((lower && upperOnly) || (upper && lowerOnly))
            return false;
        // Only ASCII letters, underscores and digits after the first place pass: item_2 is plain,
        // while 2items, a name with a space or one with an accented letter is quoted.
        if (!(lower || upper || c == u'_' || (digit && i > 0)))
            return false;
    }
    return true;
}

QString TDialect::quoted(const QString& name) const
{
    if (isPlain(name))
        return name;
    QString inner = name;
    // Only the closing character can end the identifier early, so it alone is doubled: with
    // brackets, a]b becomes [a]]b].
    inner.replace(m_close, QString(m_close) + m_close);
    return m_open + inner + m_close;
}

QString TDialect::stringLiteral(const QString& text) const
{
    QString inner = text;
    // Without this, a backslash at the end of the text would escape the closing quote on MySQL and
    // the literal would run on into the statement.
    if (m_dbms == QSqlDriver::MySqlServer)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString TDialect::blobLiteral(const QByteArray& bytes) const
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    // The bytes 0A FF become '\x0aff'::bytea here and X'0aff' in the general form below.
    if (m_dbms == QSqlDriver::PostgreSQL)
        return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
    return QStringLiteral("X'") + hex + QLatin1Char('\'');
}

QString TDialect::tableReference(TSession&, const QString& listedName) const
{
    return quoted(listedName);
}

QVariant TDialect::bindable(const QVariant& value) const
{
    // A Boolean read from a number column (SQLite BOOLEAN, MySQL tinyint(1)) goes back as the
    // number it was stored as.
    if (value.metaType().id() == QMetaType::Bool && m_dbms != QSqlDriver::PostgreSQL
        && m_dbms != QSqlDriver::Interbase)
        return int(value.toBool());
    return value;
}

std::shared_ptr<TCanceller> TDialect::canceller(const QSqlDatabase& db, const TSessionConfig& config) const
{
    // makeCanceller, which dialects override, is thus reached only with an open connection that
    // has a driver.
    if (!db.isOpen() || !db.driver())
        return nullptr;
    return makeCanceller(db, config);
}

std::shared_ptr<TCanceller> TDialect::readerCanceller(TSession&) const
{
    return nullptr;
}

std::unique_ptr<TResultReader> TDialect::streamResult(TSession&, const QString&,
                                                      std::shared_ptr<TCanceller>) const
{
    return nullptr;
}

std::unique_ptr<TResultReader> TDialect::streamPrepared(TSession&, const QString&,
                                                        const std::function<QVariantList()>&,
                                                        std::shared_ptr<TCanceller>) const
{
    return nullptr;
}

std::unique_ptr<TResultReader> TDialect::readResult(QSqlQuery&, std::shared_ptr<TCanceller>) const
{
    return nullptr;
}

std::shared_ptr<TCanceller> TDialect::makeCanceller(const QSqlDatabase&, const TSessionConfig&) const
{
    return nullptr;
}

bool TDialect::connectionGone(const QSqlDatabase& db, const QString& code) const
{
    // A closed connection counts as gone whatever the code says; otherwise the code decides, so
    // 08006 means gone and 42000 means the statement was refused.
    if (!db.isOpen())
        return true;
    // SQLSTATE class 08: connection exception (ODBC).
    return code.startsWith(QLatin1String("08"));
}

QString TDialect::defaultValuesClause() const
{
    // MySQL has no DEFAULT VALUES clause, but accepts an empty column list with an empty value
    // list.
    return m_dbms == QSqlDriver::MySqlServer ? QStringLiteral(" () VALUES ()")
                                             : QStringLiteral(" DEFAULT VALUES");
}

QStringList TDialect::listTables(TSession& session, bool systemTables) const
{
    const QSqlDatabase db = session.db();
    // QSql::Tables leaves views out, so they are asked for separately and follow the tables in the
    // list.
    return systemTables ? db.tables(QSql::SystemTables) : db.tables(QSql::Tables) + db.tables(QSql::Views);
}

TTableDefs TDialect::readTable(TSession& session, const QString& table) const
{
    return readQtRecord(session, table);
}

QList<TFieldDef> TDialect::describe(const QSqlRecord& rec, const QSqlQuery*) const
{
    // One entry per column in result order, so an index into this list is also the column number
    // in the result.
    QList<TFieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFieldDef d;
        d.Name = f.name();
        d.DataType = typeOfQtField(f);
        // Size has two meanings: the length for ftString and the number of decimals for ftFMTBcd.
        // Other types keep the default.
        if (d.DataType == ftString)
            d.Size = int(f.length());
        else if (d.DataType == ftFMTBcd)
            d.Size = qMax(0, int(f.precision())); // the scale
        fields.append(d);
    }
    return fields;
}

QSqlQuery TDialect::run(TSession& session, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(session.db());
    // Has to be set before the statement is prepared and run; rows can then be read once, from
    // first to last.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TError(q.lastError().text());
    // Values bind by position, so their order must be that of the markers in the statement.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TError(q.lastError().text());
    // The query stands before its first row; the caller has to call next() before reading a value.
    return q;
}

TTableDefs TDialect::readQtRecord(TSession& session, const QString& table)
{
    TTableDefs defs;
    const QSqlRecord rec = session.db().record(table);
    // record() reports an unknown table by an empty record, not by an exception, so this test
    // turns it into an error.
    if (rec.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFieldDef d;
        d.Name = f.name();
        d.DataType = typeOfQtField(f);
        d.Size = d.DataType == ftString   ? int(f.length())
                 : d.DataType == ftFMTBcd ? qMax(0, int(f.precision()))
                                          : 0;
        // An unknown status counts as not required, the same as an optional field.
        d.Required = f.requiredStatus() == QSqlField::Required;
        defs.fields.append(d);
    }
    const QSqlIndex pk = session.db().primaryIndex(table);
    // A table without a primary key yields no index entry at all.
    if (!pk.isEmpty()) {
        TIndexDef d;
        d.Name = pk.name();
        d.Primary = d.Unique = true;
        QStringList cols;
        for (int i = 0; i < pk.count(); ++i)
            cols.append(pk.fieldName(i));
        // The columns keep their order in the key: a key over a and b is stored as "a;b".
        d.Fields = cols.join(u';');
        defs.indexes.append(d);
    }
    return defs;
}

} // namespace quillmark
