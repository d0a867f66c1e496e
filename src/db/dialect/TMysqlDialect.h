#pragma once

#include "db/TDialect.h"

namespace quillmark {

// MariaDB and MySQL through QMYSQL (or its alias QMARIADB): the catalog from
// information_schema, backtick quotes, rows counted as found rather than changed, an
// inserted row's auto-increment key from the last insert id, a running statement stopped by
// KILL QUERY. Results stream from the server, so a connection with one open runs nothing else.
class TMysqlDialect final : public TDialect {
public:
    TMysqlDialect();

    void prepare(QSqlDatabase& db) const override;
    void connected(const QSqlDatabase& db) override;
    bool connectionGone(const QSqlDatabase& db, const QString& code) const override;
    TTableDefs readTable(TSession& session, const QString& table) const override;
    QList<TFieldDef> describe(const QSqlRecord& record, const QSqlQuery* query) const override;
    TInsertedKey insertedKey() const override { return TInsertedKey::AutoIncrement; }
    bool cancels() const override { return true; }
    std::shared_ptr<TCanceller> readerCanceller(TSession& session) const override;
    std::unique_ptr<TResultReader> streamResult(TSession& session, const QString& sql,
                                                std::shared_ptr<TCanceller> canceller) const override;
    std::unique_ptr<TResultReader> streamPrepared(TSession& session, const QString& sql,
                                                  const std::function<QVariantList()>& values,
                                                  std::shared_ptr<TCanceller> canceller) const override;
    // A streamed result holds its connection until it is read or stopped.
    bool keepsResultsOpen() const override { return false; }

protected:
    std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                              const TSessionConfig& config) const override;
};

} // namespace quillmark
