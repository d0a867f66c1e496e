/*
 * Serialises the use of a session's native cancel handles and counts the requests that run on
 * threads of their own. cancel() and cancelNow() hold the canceller's lock while they send, so
 * release() waits for that call to return and later ones give false. WaitForCancelRequests()
 * watches the shared count fall to zero.
 */
#include "db/UCancel.h"

#include "db/TDialect.h"
#include "db/TSession.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>
#include <QWaitCondition>

namespace quillmark {

namespace {

QMutex sendingLock;
QWaitCondition sendingDone;
int sendingCount = 0;

} // namespace

TCanceller::~TCanceller() = default;

void TCanceller::sendAside(std::function<void()> request)
{
    {
        // Counted before the thread starts, so a wait begun right after this call already sees the
        // request.
        QMutexLocker lock(&sendingLock);
        ++sendingCount;
    }
    QThread* t = QThread::create([f = std::move(request)] {
        f();
        QMutexLocker lock(&sendingLock);
        --sendingCount;
        sendingDone.wakeAll();
    });
    t->setObjectName(QStringLiteral("qm-cancel"));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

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

QString CancelUnsupportedReason(const QString& libraryName)
{
    if (TDialect::ForDriver(libraryName)->cancels())
        return {};
    return QStringLiteral("The %1 driver cannot cancel a running statement")
        .arg(libraryName.trimmed().isEmpty() ? QStringLiteral("session's") : libraryName.trimmed());
}

void WaitForCancelRequests()
{
    QMutexLocker lock(&sendingLock);
    while (sendingCount > 0) {
        // The wait ends after 20 ms at the latest, so events keep running while a request is slow.
        sendingDone.wait(&sendingLock, 20);
        lock.unlock();
        QCoreApplication::processEvents();
        lock.relock();
    }
}

} // namespace quillmark
