#pragma once

#include "db/UResultReader.h"

#include <QSqlDatabase>
#include <QVariantList>

#include <functional>
#include <memory>

struct st_mysql_res;

namespace quillmark {

class TCanceller;

// A prepared MariaDB/MySQL statement whose rows are fetched from the server one by one instead
// of stored whole in memory as the Qt driver does (mysql_stmt_store_result). Its markers are
// bound as the Qt driver binds them and each value is the one the driver's prepared path makes,
// with the same result binds. A prepared statement stays one statement: the server refuses a
// second one in it. While it is open the connection runs nothing else; a result left half-read
// is stopped on the server (KILL QUERY) rather than read out.
class TMysqlStatementStream : public TResultReader {
public:
    // Prepares sql (positional "?" markers), binds what values gives (asked once the statement
    // is prepared, so that a statement the server refuses says so first) and runs it; throws
    // TError with the driver's text. A statement without rows throws "Cursor not returned from
    // Query" after it has run. canceller: the session's, which stops a half-read result.
    static std::unique_ptr<TResultReader> run(const QSqlDatabase& db, const QString& sql,
                                              const std::function<QVariantList()>& values,
                                              std::shared_ptr<TCanceller> canceller);
    ~TMysqlStatementStream() override;

    QSqlRecord record() const override { return m_record; }
    bool next() override;
    QString error() const override { return m_error; }
    bool isNull(int column) override;
    QVariant value(int column) override;
    void appendText(int column, TTextPacket& out) override;
    void abandon() override;

private:
    struct TColumns; // the result binds and their buffers

    TMysqlStatementStream();
    void describe(st_mysql_res* meta);
    void execute(const QVariantList& values);
    void bindResult();
    bool refetchLong();
    void finish();

    std::shared_ptr<TCanceller> m_canceller; // inert once the session closed
    QSqlDatabase m_db;       // to see whether the connection is still the one the result is on
    void* m_mysql = nullptr; // MYSQL*
    void* m_stmt = nullptr;  // MYSQL_STMT*
    bool m_row = false;      // a row was fetched
    bool m_end = false;
    QSql::NumericalPrecisionPolicy m_precision = QSql::HighPrecision;
    QString m_error;
    QSqlRecord m_record;
    std::unique_ptr<TColumns> m_columns;
};

} // namespace quillmark
