/*
 * Adapts sessions to MySQL and MariaDB: options before connecting, a session setting after it,
 * table and result descriptions, streaming and cancelling. prepare() must run before the
 * connection opens and connected() once it is open. Field types come by two paths: readTable()
 * maps type names from information_schema through mysqlField(), while describe() maps the numeric
 * codes of a result through mysqlType(). A cancel travels over a connection of its own, because
 * the session's own one is busy with the statement to be stopped.
 */
#include "db/dialect/TMysqlDialect.h"

#include "base/TError.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "db/UMysqlStatement.h"
#include "db/UMysqlStream.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <climits>

#include <mysql.h>

namespace quillmark {

namespace {

// clang-format off
TFieldDef mysqlField(const QString& name, const QString& type, const QString& columnType,
                     const QVariant& charLength, int precision, int scale, bool notNull)
{
    TFieldDef f;
    f.Name = name;
    f.Required = notNull;
    const QString t = type.toLower();
    // The catalog reports lengths beyond the int range, such as 4294967295 for longtext; they are
    // capped at INT_MAX before the cast. Null, as for numeric columns, counts as 0.
    const int length = charLength.isNull() ? 0 : int(qMin<qlonglong>(charLength.toLongLong(), INT_MAX));
    static const QHash<QString, int> simple = {
        {"smallint", ftSmallint},  {"year", ftSmallint},       {"mediumint", ftInteger}, {"int", ftInteger},
        {"integer", ftInteger},    {"bigint", ftLargeint},     {"bit", ftLargeint},      {"float", ftFloat},
        {"double", ftFloat},       {"real", ftFloat},          {"date", ftDate},         {"time", ftTime},
        {"datetime", ftTimeStamp}, {"timestamp", ftTimeStamp}, {"tinytext", ftMemo},     {"text", ftMemo},
        {"mediumtext", ftMemo},    {"longtext", ftMemo},       {"json", ftMemo},         {"tinyblob", ftBlob},
        {"blob", ftBlob},          {"mediumblob", ftBlob},     {"longblob", ftBlob}};
    if (t == u"tinyint") {
        // The display width is found in column_type alone, as data_type says just "tinyint". The
        // prefix test makes "tinyint(1) unsigned" a boolean too, while "tinyint(4)" and a bare
        // "tinyint" become ftSmallint.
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
        // Type names not listed above are shown as long text rather than refused.
        f.DataType = ftMemo;
    }
    return f;
}
// clang-format on

// clang-format off
// A result column by the MySQL type code QMYSQL reports.
int mysqlType(int id, const QSqlField& f, int& size, int& precision)
{
    // The length as the server reports it for the result column. Which unit it has depends on the
    // type, so each case below converts it. Cases that set neither size nor precision leave the
    // caller's values alone.
    const int length = int(f.length());
    switch (id) {
    case 1:
        return length == 1 ? ftBoolean : ftSmallint;
    case 2:
    case 13:
        return ftSmallint;
    case 3:
    case 9:
        return ftInteger;
    case 8:
    case 16:
        return ftLargeint;
    case 4:
    case 5:
        return ftFloat;
    case 0:
    case 246:
        size = qMax(0, int(f.precision()));
        // The reported length counts a place for the sign and, if there are decimals, one for the
        // point. DECIMAL(10,2) has length 12 and gives 12 - 2 = 10; DECIMAL(10,0) has length 11
        // and gives 11 - 1 = 10.
        precision = qMax(0, length - (size > 0 ? 2 : 1));
        return ftFMTBcd;
    case 10:
    case 14:
        return ftDate;
    case 11:
        return ftTime;
    case 7:
    case 12:
        return ftTimeStamp;
    case 15:
    case 253:
        // VARCHAR(50) is reported as 200 bytes and gives 50; the lower bound keeps the size at 1
        // or more when the length is under four bytes.
        size = qMax(1, length / 4);
        return ftString; // utf8mb4 lengths are bytes
    case 254:
        size = qMax(1, length / 4);
        return ftFixedChar;
    case 245:
        return ftMemo;
    default:
        // Text and binary columns can share a type code, so the Qt type the driver chose for the
        // value tells them apart.
        return f.metaType().id() == QMetaType::QString ? ftMemo : ftBlob;
    }
}
// clang-format on

// KILL QUERY for the session's thread id, on a short-lived second connection.
class TMySqlCanceller final : public TCanceller {
public:
    TMySqlCanceller(unsigned long threadId, const TSessionConfig& config)
        : m_threadId(threadId)
        , m_config(config)
    {}

protected:
    bool send() override
    {
        // The lambda carries its own copies of the id and the configuration, so it uses nothing of
        // this object when it runs. True means the request was handed over, not that the server
        // has stopped the statement.
        sendAside([id = m_threadId, config = m_config] { kill(id, config); });
        return true;
    }
    bool sendNow() override
    {
        // Runs in the calling thread and returns after the attempt, so the caller can wait here
        // for as long as connecting takes.
        kill(m_threadId, m_config);
        return true;
    }

private:
    static void kill(unsigned long id, TSessionConfig config)
    {
        // Works on its own copy of the configuration, so the added timeout stays out of the
        // session's options. It limits the wait for a server that does not answer to five seconds;
        // a timeout the user configured is kept.
        QString options = config.Params.value(QStringLiteral("ConnectOptions"));
        if (!options.contains(u"MYSQL_OPT_CONNECT_TIMEOUT", Qt::CaseInsensitive))
            options += (options.isEmpty() ? QString() : QStringLiteral(";"))
                       + QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5");
        config.Params.set(QStringLiteral("ConnectOptions"), options);
        TSession killer;
        killer.cloneFrom(config);
        try {
            killer.open();
            // The id is a number the client library gave; nothing else goes into the text.
            QSqlQuery(killer.db()).exec(QStringLiteral("KILL QUERY %1").arg(id));
        } catch (const std::exception&) {
            // Nothing to tell: the statement then simply runs on.
        }
    }

    unsigned long m_threadId;
    TSessionConfig m_config;
};

} // namespace

std::shared_ptr<TCanceller> TMysqlDialect::makeCanceller(const QSqlDatabase& db,
                                                         const TSessionConfig& config) const
{
    // The thread id is read now, from the open connection. The canceller later needs just this
    // number and does not touch the MYSQL handle, which another thread may be using.
    if (MYSQL* mysql = NativeHandle<MYSQL*>(db.driver()->handle(), "st_mysql*"))
        return std::make_shared<TMySqlCanceller>(mysql_thread_id(mysql), config);
    return nullptr;
}

std::shared_ptr<TCanceller> TMysqlDialect::readerCanceller(TSession& session) const
{
    return session.canceller();
}

std::unique_ptr<TResultReader> TMysqlDialect::streamResult(TSession& session, const QString& sql,
                                                           std::shared_ptr<TCanceller> canceller) const
{
    return TMysqlStream::run(session.db(), sql, std::move(canceller));
}

std::unique_ptr<TResultReader> TMysqlDialect::streamPrepared(TSession& session, const QString& sql,
                                                             const std::function<QVariantList()>& values,
                                                             std::shared_ptr<TCanceller> canceller) const
{
    return TMysqlStatementStream::run(session.db(), sql, values, std::move(canceller));
}

TMysqlDialect::TMysqlDialect()
{
    setQuotes(u'`', u'`');
    setDbms(QSqlDriver::MySqlServer);
}

void TMysqlDialect::prepare(QSqlDatabase& db) const
{
    // MySQL counts only rows whose values changed; a cached edit that writes a value equal
    // to the stored one must still count as the one row it matched.
    const QString options = db.connectOptions();
    // The client library takes these options when it connects, so adding the flag to an open
    // connection would change nothing. The test keeps it from being added twice.
    if (options.contains(u"CLIENT_FOUND_ROWS", Qt::CaseInsensitive))
        return;
    db.setConnectOptions(options.isEmpty() ? QStringLiteral("CLIENT_FOUND_ROWS")
                                           : options + QStringLiteral(";CLIENT_FOUND_ROWS"));
}

void TMysqlDialect::connected(const QSqlDatabase& db)
{
    TDialect::connected(db);
    // A streamed result waits in the server until the grid asks for more rows, and the server
    // drops a connection it could not write to within net_write_timeout (60 s by default):
    // let it wait as long as the server keeps an idle connection.
    QSqlQuery q(db);
    // GREATEST means the timeout is raised but not lowered: 60 and 28800 give 28800. The result is
    // not checked; if the statement fails, the session goes on with the server's value.
    q.exec(QStringLiteral("SET SESSION net_write_timeout = "
                          "GREATEST(@@session.net_write_timeout, @@session.wait_timeout)"));
}

bool TMysqlDialect::connectionGone(const QSqlDatabase& db, const QString& code) const
{
    if (!db.isOpen())
        return true;
    const QVariant h = db.driver()->handle();
    // Without a recognised MYSQL handle there is no client error number to ask for, so the base
    // class decides from the code passed in.
    if (!h.isValid() || (qstrcmp(h.typeName(), "st_mysql*") != 0 && qstrcmp(h.typeName(), "MYSQL*") != 0))
        return TDialect::connectionGone(db, code);
    MYSQL* mysql = *static_cast<MYSQL* const*>(h.constData());
    // Server gone away, lost during a query, lost at reading, killed, shut down, timed out.
    switch (mysql ? mysql_errno(mysql) : 0) {
    case 2006:
    case 2013:
    case 2055:
    case 1927:
    case 1053:
    case 4031:
        return true;
    default:
        return false;
    }
}

TTableDefs TMysqlDialect::readTable(TSession& s, const QString& table) const
{
    TTableDefs defs;
    {
        QSqlQuery q = run(
            s,
            QStringLiteral("SELECT column_name, data_type, column_type, character_maximum_length, "
                           "numeric_precision, numeric_scale, is_nullable FROM information_schema.columns "
                           "WHERE table_schema = DATABASE() AND table_name = ? ORDER BY ordinal_position"),
            {table});
        while (q.next())
            defs.fields.append(mysqlField(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3), q.value(4).toInt(), q.value(5).toInt(),
                                          q.value(6).toString() == u"NO"));
    }
    if (defs.fields.isEmpty())
        throw TError(QStringLiteral("Table '%1' not found").arg(table));
    // One row comes per index column. The first sort key is 0 for PRIMARY and 1 for the others,
    // which puts the primary key first; the other two keep an index's rows together and in column
    // order.
    QSqlQuery q = run(
        s,
        QStringLiteral(
            "SELECT index_name, non_unique, column_name, collation FROM information_schema.statistics "
            "WHERE table_schema = DATABASE() AND table_name = ? "
            "ORDER BY index_name <> 'PRIMARY', index_name, seq_in_index"),
        {table});
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Comparing with the last index is enough because of that order. The rows PRIMARY/id,
        // ix/a, ix/b give two indexes, with Fields "id" and "a;b".
        if (defs.indexes.isEmpty() || defs.indexes.last().Name != name) {
            TIndexDef d;
            d.Name = name;
            d.Primary = name == u"PRIMARY";
            d.Unique = q.value(1).toInt() == 0;
            defs.indexes.append(d);
        }
        // Taken after the append, which may move the list's elements.
        TIndexDef& d = defs.indexes.last();
        d.Fields += (d.Fields.isEmpty() ? QString() : QStringLiteral(";")) + q.value(2).toString();
        // One descending column marks the whole index as descending.
        d.Descending = d.Descending || q.value(3).toString() == u"D";
    }
    return defs;
}

QList<TFieldDef> TMysqlDialect::describe(const QSqlRecord& rec, const QSqlQuery*) const
{
    QList<TFieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFieldDef d;
        d.Name = f.name();
        // Size and Precision are filled in through references, and stay at their defaults for
        // types that have neither.
        d.DataType = mysqlType(f.typeID(), f, d.Size, d.Precision);
        fields.append(d);
    }
    return fields;
}

} // namespace quillmark
