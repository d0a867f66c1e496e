/*
 * Runs a session and its query on a worker thread and brings the results back as signals. Each
 * request is a lambda queued to the worker object, so requests run one at a time in the order
 * made; connecting and closing block until theirs has run, the others return at once. The busy
 * count, connected flag and canceller pointer are changed on the owner's thread only, as the
 * worker's signals arrive there as queued calls. Destruction queues the worker's own deletion, and
 * a global count follows such threads until they finish.
 */
#include "db/TSessionThread.h"

#include "base/TError.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

namespace quillmark {

// Lives on the worker thread and owns the session and its query; declared so the query dies
// before the session it runs on.
class TSessionWorker final : public QObject {
    Q_OBJECT
public:
    TSession session;
    TQuery query{session};

    ~TSessionWorker() override
    {
        query.close();
        session.close();
    }

signals:
    void executed(const quillmark::TExecOutcome& outcome);
    void fetched(const quillmark::TRowPacket& rows, bool eof, const QString& error);
    void jobDone();
    void connectionLost();

public:
    // After each request: a connection found gone makes the tab connect again at its next run.
    void reportLoss()
    {
        if (session.lost())
            emit connectionLost();
    }
};

namespace {

// Guards the count below, which is shared by the owners' threads and the ending workers.
QMutex detachedLock;
QWaitCondition detachedDone;
int detachedCount = 0;

void registerTypes()
{
    // Queued signals copy their arguments through Qt's meta-type system, so the types are
    // registered before a worker can emit. The static makes this happen once.
    static const bool once = [] {
        qRegisterMetaType<TExecOutcome>();
        qRegisterMetaType<TRowPacket>();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace

TSessionThread::TSessionThread(QObject* parent) : QObject(parent)
{
    registerTypes();
    // No parent, since the thread may have to outlive this object.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("qm-session"));
    m_worker = new TSessionWorker;
    m_worker->moveToThread(m_thread);
    connect(m_worker, &TSessionWorker::executed, this, [this](const TExecOutcome& o) {
        // Lowered before the signal goes on, so a slot that asks busy() or starts the next request
        // finds this one finished.
        --m_busy;
        emit executed(o);
    });
    connect(m_worker, &TSessionWorker::fetched, this,
            [this](const TRowPacket& rows, bool eof, const QString& error) {
                --m_busy;
                emit fetched(rows, eof, error);
            });
    connect(m_worker, &TSessionWorker::connectionLost, this, [this] { m_connected = false; });
    connect(m_worker, &TSessionWorker::jobDone, this, [this] {
        --m_busy;
        emit jobDone();
    });
    m_thread->start();
}

TSessionThread::~TSessionThread()
{
    QThread* thread = m_thread;
    TSessionWorker* worker = m_worker;
    QObject::disconnect(worker, nullptr, this, nullptr);
    {
        QMutexLocker lock(&detachedLock);
        // Counted before the deletion is queued, so the thread cannot finish and count down first.
        ++detachedCount;
    }
    // Direct, so the count falls on the ending thread itself and needs no event loop on the
    // owner's side.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        thread->deleteLater();
        QMutexLocker lock(&detachedLock);
        --detachedCount;
        detachedDone.wakeAll();
    }, Qt::DirectConnection);
    // Queued behind whatever the worker is doing: the session closes on its own thread, then
    // the thread ends and frees itself. Nothing here waits for a running statement.
    QMetaObject::invokeMethod(worker, [worker, thread] {
        delete worker;
        thread->quit();
    }, Qt::QueuedConnection);
}

QString TSessionThread::connectSession(const TSessionConfig& config)
{
    QString error;
    bool ok = false;
    std::shared_ptr<TCanceller> canceller;
    // The locals can be captured by reference because this call blocks until the lambda has ended.
    // Made from the worker's own thread it would deadlock.
    QMetaObject::invokeMethod(m_worker, [&, w = m_worker] {
        w->query.close();
        w->session.cloneFrom(config);
        try {
            w->session.open();
            ok = true;
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        // Null after a failed open, because the session has dropped its canceller by then;
        // canCancel() then gives false.
        canceller = w->session.canceller();
    }, Qt::BlockingQueuedConnection);
    m_connected = ok;
    m_canceller = std::move(canceller);
    return error;
}

void TSessionThread::closeSession()
{
    // Waits for requests queued earlier too, a running statement included.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        w->query.close();
        w->session.close();
    }, Qt::BlockingQueuedConnection);
    m_connected = false;
    m_canceller.reset();
}

bool TSessionThread::cancel()
{
    // Called directly: a request queued to the worker would wait behind the very statement it is
    // meant to stop.
    return m_canceller && m_canceller->cancel();
}

void TSessionThread::execute(const QStringList& sql, const QList<TParam>& params)
{
    ++m_busy;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, sql, params] {
        TExecOutcome o;
        try {
            w->query.setSQL(sql);
            // Parameters by position, as the tab rebuilt them from the same text.
            QList<TParam>& mine = w->query.params();
            // Values are taken only where position and name agree. With a, b here and a, c given,
            // a is filled and b keeps what setSQL left it.
            for (qsizetype i = 0; i < mine.size() && i < params.size(); ++i) {
                if (mine[i].Name == params[i].Name) {
                    mine[i].DataType = params[i].DataType;
                    mine[i].Value = params[i].Value;
                }
            }
            // Copied before the open, so the parameters go back even when the statement fails.
            o.params = mine;
            w->query.open();
            o.opened = true;
            o.fields = w->query.fields();
        } catch (const std::exception& e) {
            o.error = errorText(e);
            // Recognised by its text alone, which must stay equal to what TQuery::open() throws.
            // It is an outcome, not an error, so the text is cleared.
            o.noCursor = o.error == u"Cursor not returned from Query";
            if (o.noCursor)
                o.error.clear();
        }
        // Sent before the answer, so connected() is already false when the answer's receiver
        // looks.
        w->reportLoss();
        emit w->executed(o);
    }, Qt::QueuedConnection);
}

void TSessionThread::fetch(int maxRows)
{
    ++m_busy;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, maxRows] {
        TRowPacket rows;
        QString error;
        try {
            // Rows read before a failing one come back beside the error and are sent with it; a
            // thrown failure leaves the packet empty.
            rows = w->query.fetch(maxRows, &error);
            if (!error.isEmpty())
                w->query.close();
        } catch (const std::exception& e) {
            error = errorText(e);
            w->query.close();
        }
        w->reportLoss();
        emit w->fetched(rows, w->query.eof(), error);
    }, Qt::QueuedConnection);
}

void TSessionThread::runJob(std::function<void(TSession&, TQuery&)> f)
{
    ++m_busy;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, f = std::move(f)] {
        // Nothing here catches what f throws, so f must handle its own exceptions; jobDone, which
        // lowers the busy count, follows only a normal return.
        f(w->session, w->query);
        w->reportLoss();
        emit w->jobDone();
    }, Qt::QueuedConnection);
}

int DetachedSessionCount()
{
    QMutexLocker lock(&detachedLock);
    return detachedCount;
}

void WaitForDetachedSessions()
{
    // Events still run meanwhile: a worker's last job may be waiting for a box to be shown.
    QMutexLocker lock(&detachedLock);
    while (detachedCount > 0) {
        // Waiting gives up the lock for up to 20 ms, and it is released again around the events,
        // so ending threads can take it and count down.
        detachedDone.wait(&detachedLock, 20);
        lock.unlock();
        QCoreApplication::processEvents();
        lock.relock();
    }
}

} // namespace quillmark

#include "TSessionThread.moc"
