#pragma once

#include "db/TDialect.h"

namespace quillmark {

// Any database through QODBC: fields and primary key as Qt reports them, the other indexes
// from the ODBC catalog (SQLStatistics on the connection's own handle), the quote
// character as the ODBC driver tells it once connected; a running statement stopped by
// SQLCancel on its statement handle.
class TOdbcDialect final : public TDialect {
public:
    TTableDefs readTable(TSession& session, const QString& table) const override;
    bool cancels() const override { return true; }

protected:
    std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                              const TSessionConfig& config) const override;
};

} // namespace quillmark
