#pragma once

#include "db/TSchema.h"
#include "db/UResultReader.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class QSqlRecord;

namespace quillmark {

class TCanceller;
class TSession;
struct TSessionConfig;

// Everything that differs by Qt driver, chosen once when a session opens: identifier quoting,
// the catalog reads and type maps, and the driver's quirks. This base is the plain Qt
// behaviour, for drivers without a dialect of their own. Owned by its session and used on that
// session's thread; Plain() is shared and never changes.
class TDialect {
public:
    // How the key of a row just inserted is read back, so the row can be found again.
    enum class TInsertedKey {
        None,          // the driver cannot tell
        RowId,         // the table's rowid, from the last insert id
        AutoIncrement, // the primary key, an auto-increment part from the last insert id
        Returning,     // the primary key as the INSERT's RETURNING gives it back
    };

    // The dialect of a Qt driver name (QSQLITE, QPSQL, QMYSQL, QMARIADB, QIBASE, QODBC, ...).
    static std::unique_ptr<TDialect> ForDriver(const QString& libraryName);
    // Without a driver: double quotes, no server's own rules.
    static const TDialect& Plain();

    TDialect() = default;
    virtual ~TDialect();
    TDialect(const TDialect&) = delete;
    TDialect& operator=(const TDialect&) = delete;

    // Before the connection opens: options the driver needs.
    virtual void prepare(QSqlDatabase& db) const;
    // Once it is open: what only the live driver tells.
    virtual void connected(const QSqlDatabase& db);

    // How the statements the program builds write names and bytes: every name or blob put
    // into one comes from here.

    // The name as one identifier: as it stands when it is a plain identifier that the server
    // reads as that very name, otherwise in the driver's quote characters with each closing
    // quote character inside doubled.
    QString quoted(const QString& name) const;
    // Text as a string literal: in single quotes, each single quote doubled, and on MySQL
    // (which reads a backslash inside a literal as an escape) each backslash doubled too.
    QString stringLiteral(const QString& text) const;
    // Bytes as a literal the server reads back as the same bytes: X'..', and '\x..'::bytea on
    // PostgreSQL, which reads X'..' as a bit string.
    QString blobLiteral(const QByteArray& bytes) const;
    // The table a listed name stands for, as one reference the server reads as that table.
    // Throws TError when the catalog cannot be read.
    virtual QString tableReference(TSession& session, const QString& listedName) const;

    // Tables and views (or system tables), as the catalog names them.
    virtual QStringList listTables(TSession& session, bool systemTables) const;
    // Throws TError when the table cannot be found or read.
    virtual TTableDefs readTable(TSession& session, const QString& table) const;
    // The fields of a result just opened, in column order; the Qt query that ran it, where
    // one did.
    virtual QList<TFieldDef> describe(const QSqlRecord& record, const QSqlQuery* query) const;

    // False where a result only half read is lost, or blocks the connection, once another
    // statement runs on it: a reader that keeps one open needs a session of its own.
    virtual bool keepsResultsOpen() const { return true; }
    virtual TInsertedKey insertedKey() const { return TInsertedKey::None; }
    // A value (not NULL) as it is bound for a write.
    virtual QVariant bindable(const QVariant& value) const;
    // Whether the driver has a native call that stops a running statement.
    virtual bool cancels() const { return false; }
    // The canceller of the session just opened on this thread; null when it is not open, or
    // the driver cannot cancel or gives no handle.
    std::shared_ptr<TCanceller> canceller(const QSqlDatabase& db, const TSessionConfig& config) const;
    // Results read in the driver's own text, where its client library gives it.
    // Before the statement runs: the canceller its reader may stop a half-read result with.
    virtual std::shared_ptr<TCanceller> readerCanceller(TSession& session) const;
    // A result the driver's own client runs and streams itself; null where it does not.
    virtual std::unique_ptr<TResultReader> streamResult(TSession& session, const QString& sql,
                                                        std::shared_ptr<TCanceller> canceller) const;
    // The same for a prepared statement with positional markers, bound to what values gives;
    // null where the driver's own client does not run it.
    virtual std::unique_ptr<TResultReader> streamPrepared(TSession& session, const QString& sql,
                                                          const std::function<QVariantList()>& values,
                                                          std::shared_ptr<TCanceller> canceller) const;
    // A reader of the driver's own text over a query that has run; null where Qt's values serve.
    virtual std::unique_ptr<TResultReader> readResult(QSqlQuery& query,
                                                      std::shared_ptr<TCanceller> canceller) const;
    // Whether the driver tells, after a failure with this code, that its connection is gone
    // rather than just the statement refused.
    virtual bool connectionGone(const QSqlDatabase& db, const QString& code) const;
    // The driver's own words for why its connection broke, where it keeps them; else empty.
    virtual QString lostConnectionText(const QSqlDatabase&) const { return {}; }
    // Fixed-point values arrive as doubles and need their scale back.
    virtual bool decimalsComeAsDoubles() const { return false; }
    // What follows "INSERT INTO table" for a row of defaults only.
    QString defaultValuesClause() const;

protected:
    // A catalog statement with bound values, forward only; throws TError.
    static QSqlQuery run(TSession& session, const QString& sql, const QVariantList& values);
    // The fields and primary key as Qt reports them.
    static TTableDefs readQtRecord(TSession& session, const QString& table);
    // The canceller of an open connection.
    virtual std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                                      const TSessionConfig& config) const;
    void setQuotes(QChar open, QChar close);
    // The server behind the driver, as Qt tells it; ODBC tells it once connected.
    void setDbms(QSqlDriver::DbmsType dbms) { m_dbms = dbms; }

private:
    bool isPlain(const QString& name) const;

    QChar m_open = u'"';
    QChar m_close = u'"';
    QSqlDriver::DbmsType m_dbms = QSqlDriver::UnknownDbms;
};

} // namespace quillmark
