#include "db/UReaders.h"

#include "db/TSession.h"
#include "db/UMysqlStream.h"
#include "db/UPgReader.h"
#include "db/USqliteReader.h"

#include <QSqlQuery>

namespace quillmark {

namespace {
bool isMysql(const QString& lib)
{
    return lib == u"QMYSQL" || lib == u"QMARIADB";
}
} // namespace

TReaderChoice::TReaderChoice(TSession& session)
    : m_session(session)
{
    const QString lib = session.config().LibraryName.trimmed().toUpper();
    if (lib == u"QSQLITE") {
        m_driver = TDriver::Sqlite;
    } else if (lib == u"QPSQL") {
        m_driver = TDriver::Postgres;
        if (TPgReader::outsideTransaction(session.db()))
            m_canceller = session.canceller();
    } else if (isMysql(lib)) {
        m_driver = TDriver::Mysql;
        m_canceller = session.canceller();
    }
}

std::unique_ptr<TResultReader> TReaderChoice::stream(const QString& sql) const
{
    return m_driver == TDriver::Mysql ? TMysqlStream::run(m_session.db(), sql, m_canceller) : nullptr;
}

std::unique_ptr<TResultReader> TReaderChoice::over(QSqlQuery& query) const
{
    switch (m_driver) {
    case TDriver::Sqlite:
        return TSqliteReader::create(query);
    case TDriver::Postgres:
        return TPgReader::create(query, m_canceller);
    default:
        return nullptr;
    }
}

} // namespace quillmark
