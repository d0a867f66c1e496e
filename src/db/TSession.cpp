/*
 * Keeps one named Qt connection together with its dialect, its canceller and the reason it was
 * lost. Opening drops the old connection first, then registers, configures and opens a new one; a
 * failed open leaves none registered. A non-empty m_name means a connection is registered, and
 * handles are looked up by it on demand rather than kept as a member. A connection found gone
 * keeps its name, which is how a lost session differs from a closed one.
 */
#include "db/TSession.h"

#include "base/TError.h"
#include "db/TDialect.h"
#include "db/UCancel.h"

#include <QAtomicInt>
#include <QSqlError>

namespace quillmark {

namespace {
QString uniqueName()
{
    // Connection names are shared by the whole process and sessions open on several threads, so
    // the counter is atomic. The first name is qm-session-1.
    static QAtomicInt counter;
    return QStringLiteral("qm-session-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// dbExpress-style parameter names the Qt connection understands; the rest stay informational.
void applyParams(QSqlDatabase& db, const TParamList& params)
{
    for (const auto& entry : params.entries()) {
        // Named references, not a structured binding: clang before 16 cannot capture those.
        const QString& key = entry.first;
        const QString& value = entry.second;
        const auto is = [&key](const char* name) {
            return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("Database"))
            db.setDatabaseName(value);
        else if (is("HostName"))
            db.setHostName(value);
        else if (is("Port")) {
            // Text that is not a number leaves the port unset instead of setting 0.
            bool ok = false;
            const int port = value.trimmed().toInt(&ok);
            if (ok)
                db.setPort(port);
        } else if (is("User_Name"))
            db.setUserName(value);
        else if (is("Password"))
            db.setPassword(value);
        else if (is("ConnectOptions"))
            db.setConnectOptions(value);
    }
}
} // namespace

TSession::TSession() : m_dialect(std::make_unique<TDialect>())
{
}

TSession::~TSession()
{
    drop();
}

void TSession::drop()
{
    // Others may still hold the shared canceller, so it is released while the connection exists,
    // before this session lets go of it.
    if (m_canceller) {
        m_canceller->release();
        m_canceller.reset();
    }
    m_lostReason.clear();
    if (m_name.isEmpty())
        return;
    {
        // The handle must leave scope before removeDatabase, which expects no handle in use.
        // Passing false keeps the lookup from opening the connection.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

void TSession::open()
{
    drop();
    const QString driver = m_config.LibraryName.trimmed();
    if (driver.isEmpty())
        throw TError(QStringLiteral("Driver '%1' has no LibraryName").arg(m_config.DriverName));
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw TError(QStringLiteral("Unable to load driver library '%1' for driver '%2'")
                         .arg(driver, m_config.DriverName));
    m_name = uniqueName();
    // Carries the failure out of the block: drop() can remove the connection only once the local
    // handle is gone.
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        applyParams(db, m_config.Params);
        m_dialect = TDialect::ForDriver(driver);
        m_dialect->prepare(db);
        // Decimals arrive as exact text rather than doubles.
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            const QSqlError e = db.lastError();
            message = e.text().trimmed();
            if (message.isEmpty())
                message = QStringLiteral("Unable to connect");
        } else {
            m_dialect->connected(db);
        }
    }
    if (!message.isEmpty()) {
        drop();
        throw TError(message);
    }
    m_canceller = m_dialect->canceller(db(), m_config);
}

void TSession::close()
{
    drop();
}

bool TSession::connected() const
{
    // A driver can go on reporting an open connection after the server went away, so a recorded
    // reason counts as well.
    return !m_name.isEmpty() && m_lostReason.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

bool TSession::lost() const
{
    return !m_name.isEmpty() && !connected();
}

void TSession::noteFailure(const QString& message, const QString& code)
{
    // The first reason stays; later failures on the same dead connection don't replace it.
    if (m_name.isEmpty() || !m_lostReason.isEmpty())
        return;
    if (!m_dialect->connectionGone(db(), code.trimmed()))
        return;
    m_lostReason = message.trimmed();
    // An empty reason would read as not lost, so a blank message gets a text.
    if (m_lostReason.isEmpty())
        m_lostReason = QStringLiteral("The connection to the server was lost");
}

void TSession::noteFailure(const QSqlError& error)
{
    noteFailure(error.text(), error.nativeErrorCode());
}

QString TSession::notConnectedText() const
{
    if (!m_lostReason.isEmpty())
        return m_lostReason;
    if (lost()) {
        const QString driver = m_dialect->lostConnectionText(db());
        if (!driver.isEmpty())
            return driver;
    }
    return QStringLiteral("Not connected");
}

QSqlDatabase TSession::db() const
{
    return m_name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_name, false);
}

} // namespace quillmark
