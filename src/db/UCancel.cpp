#include "db/UCancel.h"

#include "db/TSession.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <functional>

#include <ibase.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlite3.h>

namespace quillmark {

namespace {

QMutex sendingLock;
QWaitCondition sendingDone;
int sendingCount = 0;

QString driverOf(const QString& libraryName)
{
    return libraryName.trimmed().toUpper();
}

template <typename T>
T nativeHandle(const QVariant& h, const char* typeName)
{
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return T{};
    return *static_cast<const T*>(h.constData());
}

// A request that needs a connection of its own is sent from a short-lived thread, so a slow
// network never holds the window.
void runAside(std::function<void()> f)
{
    {
        QMutexLocker lock(&sendingLock);
        ++sendingCount;
    }
    QThread* t = QThread::create([f = std::move(f)] {
        f();
        QMutexLocker lock(&sendingLock);
        --sendingCount;
        sendingDone.wakeAll();
    });
    t->setObjectName(QStringLiteral("qm-cancel"));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

// libpq's cancel request: a connection of its own to the server, carrying the backend's key.
class TPgCanceller final : public TCanceller {
public:
    explicit TPgCanceller(PGcancel* cancel) : m_cancel(cancel, PQfreeCancel) {}

protected:
    bool send() override
    {
        runAside([cancel = m_cancel] { request(cancel.get()); });
        return true;
    }
    bool sendNow() override { return request(m_cancel.get()); }

private:
    static bool request(PGcancel* cancel)
    {
        char error[256];
        return PQcancel(cancel, error, int(sizeof error)) == 1;
    }

    std::shared_ptr<PGcancel> m_cancel;
};

// MariaDB/MySQL: KILL QUERY for the session's thread id, on a short-lived second connection.
class TMySqlCanceller final : public TCanceller {
public:
    TMySqlCanceller(unsigned long threadId, const TSessionConfig& config)
        : m_threadId(threadId), m_config(config)
    {
    }

protected:
    bool send() override
    {
        runAside([id = m_threadId, config = m_config] { kill(id, config); });
        return true;
    }
    bool sendNow() override
    {
        kill(m_threadId, m_config);
        return true;
    }

private:
    static void kill(unsigned long id, TSessionConfig config)
    {
        QString options = config.Params.value(QStringLiteral("ConnectOptions"));
        if (!options.contains(u"MYSQL_OPT_CONNECT_TIMEOUT", Qt::CaseInsensitive))
            options += (options.isEmpty() ? QString() : QStringLiteral(";"))
                       + QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5");
        config.Params.set(QStringLiteral("ConnectOptions"), options);
        TSession killer;
        killer.cloneFrom(config);
        try {
            killer.open();
            // The id is a number the client library gave; nothing else goes into the text.
            QSqlQuery(killer.db()).exec(QStringLiteral("KILL QUERY %1").arg(id));
        } catch (const std::exception&) {
            // Nothing to tell: the statement then simply runs on.
        }
    }

    unsigned long m_threadId;
    TSessionConfig m_config;
};

class TSqliteCanceller final : public TCanceller {
public:
    explicit TSqliteCanceller(sqlite3* db) : m_db(db) {}

protected:
    bool send() override
    {
        sqlite3_interrupt(m_db);
        return true;
    }

private:
    sqlite3* m_db;
};

class TFirebirdCanceller final : public TCanceller {
public:
    explicit TFirebirdCanceller(isc_db_handle db) : m_db(db) {}

protected:
    bool send() override
    {
        ISC_STATUS_ARRAY status{};
        return fb_cancel_operation(status, &m_db, fb_cancel_raise) == 0;
    }

private:
    isc_db_handle m_db;
};

// ODBC cancels a statement handle: the one the query executes right now.
class TOdbcCanceller final : public TCanceller {
public:
    bool wantsStatement() const override { return true; }

protected:
    bool send() override
    {
        const SQLHSTMT stmt = nativeHandle<void*>(m_statement, "void*");
        return stmt && SQL_SUCCEEDED(SQLCancel(stmt));
    }
};

} // namespace

TCanceller::~TCanceller() = default;

bool TCanceller::cancel()
{
    QMutexLocker lock(&m_lock);
    return m_live && send();
}

bool TCanceller::cancelNow()
{
    QMutexLocker lock(&m_lock);
    return m_live && sendNow();
}

void TCanceller::release()
{
    QMutexLocker lock(&m_lock);
    m_live = false;
    m_statement = QVariant();
}

void TCanceller::setStatement(const QVariant& handle)
{
    QMutexLocker lock(&m_lock);
    m_statement = handle;
}

std::shared_ptr<TCanceller> MakeCanceller(const QSqlDatabase& db, const TSessionConfig& config)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    const QString driver = driverOf(config.LibraryName);
    if (driver == u"QPSQL") {
        if (PGconn* conn = nativeHandle<PGconn*>(h, "pg_conn*"))
            if (PGcancel* cancel = PQgetCancel(conn))
                return std::make_shared<TPgCanceller>(cancel);
    } else if (driver == u"QMYSQL" || driver == u"QMARIADB") {
        if (MYSQL* mysql = nativeHandle<MYSQL*>(h, "st_mysql*"))
            return std::make_shared<TMySqlCanceller>(mysql_thread_id(mysql), config);
    } else if (driver == u"QSQLITE") {
        if (sqlite3* s = nativeHandle<sqlite3*>(h, "sqlite3*"))
            return std::make_shared<TSqliteCanceller>(s);
    } else if (driver == u"QIBASE") {
        if (const isc_db_handle fb = nativeHandle<isc_db_handle>(h, "uint"))
            return std::make_shared<TFirebirdCanceller>(fb);
    } else if (driver == u"QODBC") {
        return std::make_shared<TOdbcCanceller>();
    }
    return nullptr;
}

QString CancelUnsupportedReason(const QString& libraryName)
{
    const QString driver = driverOf(libraryName);
    for (const char* known : {"QPSQL", "QMYSQL", "QMARIADB", "QSQLITE", "QIBASE", "QODBC"})
        if (driver == QLatin1String(known))
            return {};
    return QStringLiteral("The %1 driver cannot cancel a running statement")
        .arg(libraryName.trimmed().isEmpty() ? QStringLiteral("session's") : libraryName.trimmed());
}

void WaitForCancelRequests()
{
    QMutexLocker lock(&sendingLock);
    while (sendingCount > 0) {
        sendingDone.wait(&sendingLock, 20);
        lock.unlock();
        QCoreApplication::processEvents();
        lock.relock();
    }
}

} // namespace quillmark
