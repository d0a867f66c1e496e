#pragma once

#include "db/TDialect.h"

namespace quillmark {

// Firebird through QIBASE: the catalog from the RDB$ system tables; results typed as Qt
// reports them, its fixed-point values handed over as doubles; a running statement stopped by
// fb_cancel_operation.
class TFirebirdDialect final : public TDialect {
public:
    TFirebirdDialect() { setDbms(QSqlDriver::Interbase); }

    TTableDefs readTable(TSession& session, const QString& table) const override;
    bool decimalsComeAsDoubles() const override { return true; }
    bool cancels() const override { return true; }

protected:
    std::shared_ptr<TCanceller> makeCanceller(const QSqlDatabase& db,
                                              const TSessionConfig& config) const override;
};

} // namespace quillmark
