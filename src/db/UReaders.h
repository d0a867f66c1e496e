#pragma once

#include "db/UResultReader.h"

#include <QVariantList>

#include <functional>
#include <memory>

class QSqlQuery;

namespace quillmark {

class TCanceller;
class TSession;

// The reader a session's driver reads its results with, chosen once per statement by the
// session's dialect.
class TReaderChoice {
public:
    // Looks at the session before its statement runs.
    explicit TReaderChoice(TSession& session);
    // MariaDB/MySQL streams unbound statements itself; nullptr where it does not.
    std::unique_ptr<TResultReader> stream(const QString& sql) const;
    // ... and prepared statements, bound to what values gives once prepared.
    std::unique_ptr<TResultReader> streamPrepared(const QString& sql,
                                                  const std::function<QVariantList()>& values) const;
    // The reader over a query that has run.
    std::unique_ptr<TResultReader> over(QSqlQuery& query) const;

private:
    TSession& m_session;
    // The session's, where it may stop a half-read result; inert once the session closed.
    std::shared_ptr<TCanceller> m_canceller;
};

} // namespace quillmark
