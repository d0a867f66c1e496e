#pragma once

#include "db/TDialect.h"

namespace quillmark {

// SQLite through QSQLITE: the catalog from its pragmas, column names and declared types read
// from the statement itself, an inserted row found by its rowid, dates stored as text, a
// running statement stopped by sqlite3_interrupt.
class TSqliteDialect final : public TDialect {
public:
    TSqliteDialect() { setDbms(QSqlDriver::SQLite); }

    TTableDefs readTable(TSession& session, const QString& table) const override;
    QList<TFieldDef> describe(const QSqlRecord& record, const QSqlQuery* query) const override;
    TInsertedKey insertedKey() const override { return TInsertedKey::RowId; }
    QVariant bindable(const QVariant& value) const override;
    bool cancels() const override { return true; }
    std::unique_ptr<TResultReader> readResult(QSqlQuery& query,
                                              std::shared_ptr<TCanceller> canceller) const override;

protected:
    std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                              const TSessionConfig& config) const override;

    // Field type of a column from its declared type ("varchar(40)", "numeric(12,2)").
    static TFieldDef DeclaredField(const QString& name, const QString& declared, bool notNull);
};

} // namespace quillmark
