#pragma once

#include "db/TDialect.h"

namespace quillmark {

// PostgreSQL through QPSQL: the catalog from pg_catalog (tables of other schemas as
// "schema"."name"), result types by their oids, an inserted row's key from RETURNING. A
// half-read result is lost when another statement runs on its connection. A running statement
// is cancelled by libpq's cancel request.
class TPgDialect final : public TDialect {
public:
    TPgDialect() { setDbms(QSqlDriver::PostgreSQL); }

    QStringList listTables(TSession& session, bool systemTables) const override;
    TTableDefs readTable(TSession& session, const QString& table) const override;
    QString tableReference(TSession& session, const QString& listedName) const override;
    QList<TFieldDef> describe(const QSqlRecord& record, const QSqlQuery* query) const override;
    bool keepsResultsOpen() const override { return false; }
    QString lostConnectionText(const QSqlDatabase& db) const override;
    TInsertedKey insertedKey() const override { return TInsertedKey::Returning; }
    bool cancels() const override { return true; }
    std::shared_ptr<TCanceller> readerCanceller(TSession& session) const override;
    std::unique_ptr<TResultReader> readResult(QSqlQuery& query,
                                              std::shared_ptr<TCanceller> canceller) const override;

protected:
    std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                              const TSessionConfig& config) const override;
};

} // namespace quillmark
