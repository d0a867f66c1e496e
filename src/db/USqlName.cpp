#include "db/USqlName.h"

#include <QSet>
#include <QSqlDriver>

namespace quillmark {

namespace {

// Words that no server takes as a bare table or column name.
bool isReserved(const QString& name)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {
                 "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BOTH", "BY", "CASE",
                 "CAST", "CHECK", "COLLATE", "COLUMN", "CONSTRAINT", "CREATE", "CROSS",
                 "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT",
                 "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXCEPT", "EXISTS",
                 "FALSE", "FETCH", "FOR", "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING",
                 "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY",
                 "LEADING", "LEFT", "LIKE", "LIMIT", "NATURAL", "NOT", "NULL", "OFFSET", "ON",
                 "OR", "ORDER", "OUTER", "PRIMARY", "REFERENCES", "RIGHT", "ROW", "ROWS",
                 "SELECT", "SET", "SOME", "TABLE", "THEN", "TO", "TRAILING", "TRUE", "UNION",
                 "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "VIEW", "WHEN", "WHERE",
                 "WINDOW", "WITH"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return words.contains(name.toUpper());
}

// Letters the server folds an unquoted name to: PostgreSQL lower case, Firebird and Oracle
// upper case; the others keep a bare name as written.
bool isPlain(const QSqlDriver* driver, const QString& name)
{
    if (name.isEmpty() || isReserved(name))
        return false;
    const QSqlDriver::DbmsType dbms = driver ? driver->dbmsType() : QSqlDriver::UnknownDbms;
    const bool lowerOnly = dbms == QSqlDriver::PostgreSQL;
    const bool upperOnly = dbms == QSqlDriver::Interbase || dbms == QSqlDriver::Oracle
                           || dbms == QSqlDriver::DB2;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        const bool digit = c >= u'0' && c <= u'9';
        if ((lower && upperOnly) || (upper && lowerOnly))
            return false;
        if (!(lower || upper || c == u'_' || (digit && i > 0)))
            return false;
    }
    return true;
}

} // namespace

QString QuoteName(const QSqlDriver* driver, const QString& name)
{
    if (isPlain(driver, name))
        return name;
    // The driver's own escapeIdentifier leaves a name that already starts and ends with a
    // quote untouched (so such a name could carry SQL), does not double MySQL's backtick and
    // splits at dots: only its quote characters are taken.
    QChar open = u'"', close = u'"';
    if (driver) {
        const QString probe = driver->escapeIdentifier(QStringLiteral("a"), QSqlDriver::TableName);
        if (probe.size() == 3 && probe[1] == u'a') {
            open = probe[0];
            close = probe[2];
        }
    }
    QString inner = name;
    inner.replace(close, QString(close) + close);
    return open + inner + close;
}

QString StringLiteral(const QSqlDriver* driver, const QString& text)
{
    QString inner = text;
    if (driver && driver->dbmsType() == QSqlDriver::MySqlServer)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString BlobLiteral(const QSqlDriver* driver, const QByteArray& bytes)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL)
        return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
    return QStringLiteral("X'") + hex + QLatin1Char('\'');
}

} // namespace quillmark
