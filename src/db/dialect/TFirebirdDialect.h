#pragma once

#include "db/TDialect.h"

namespace quillmark {

// Firebird through QIBASE: the catalog from the RDB$ system tables; results typed as Qt
// reports them, its fixed-point values handed over as doubles.
class TFirebirdDialect final : public TDialect {
public:
    TFirebirdDialect() { setDbms(QSqlDriver::Interbase); }

    TTableDefs readTable(TSession& session, const QString& table) const override;
    bool decimalsComeAsDoubles() const override { return true; }
};

} // namespace quillmark
