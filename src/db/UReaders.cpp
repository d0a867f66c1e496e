/*
 * Passes each request for a reader to the session's dialect, together with the one canceller
 * obtained when the choice was built.
 */
#include "db/UReaders.h"

#include "db/TDialect.h"
#include "db/TSession.h"

#include <QSqlQuery>

namespace quillmark {

// Keeps a reference to the session, which must outlive this object; the canceller is shared and
// may outlast both.
TReaderChoice::TReaderChoice(TSession& session)
    : m_session(session)
    , m_canceller(session.dialect().readerCanceller(session))
{}

std::unique_ptr<TResultReader> TReaderChoice::stream(const QString& sql) const
{
    return m_session.dialect().streamResult(m_session, sql, m_canceller);
}

std::unique_ptr<TResultReader> TReaderChoice::streamPrepared(const QString& sql,
                                                            const std::function<QVariantList()>& values) const
{
    return m_session.dialect().streamPrepared(m_session, sql, values, m_canceller);
}

std::unique_ptr<TResultReader> TReaderChoice::over(QSqlQuery& query) const
{
    return m_session.dialect().readResult(query, m_canceller);
}

} // namespace quillmark
