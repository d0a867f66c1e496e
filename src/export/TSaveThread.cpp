#include "export/TSaveThread.h"

#include "base/TError.h"
#include "app/TSettings.h"
#include "db/TQuery.h"
#include "db/TSessionThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QWaitCondition>

namespace quillmark {

namespace {

QMutex runningLock;
QWaitCondition runningDone;
int runningJobs = 0;

} // namespace

TSaveThread::TSaveThread(TSessionThread& tabSession, TExportRequest request, TSettings& settings)
    : m_tabSession(&tabSession), m_request(std::move(request)), m_settings(settings)
{
}

TSaveThread::TSaveThread(TSessionConfig config, QStringList statement, TExportRequest request,
                         TSettings& settings)
    : m_config(std::move(config)), m_statement(std::move(statement)),
      m_request(std::move(request)), m_settings(settings)
{
}

TSaveThread::~TSaveThread() = default;

void TSaveThread::setBoxes(TShowBox errorBox, TShowBox defaultError)
{
    m_errorBox = std::move(errorBox);
    m_defaultError = std::move(defaultError);
}

void TSaveThread::showOnGuiThread(const TShowBox& box, const QString& text)
{
    // Once stopped (the tab or the window is closing) nothing is shown any more.
    if (!box || m_stop)
        return;
    // Blocking: the job goes on only once the box has been dismissed.
    QMetaObject::invokeMethod(this, [&box, &text] { box(text); }, Qt::BlockingQueuedConnection);
}

void TSaveThread::run(TQuery& result, const TExportSource& source)
{
    TExportHooks hooks;
    hooks.storeResDir = [this](const QString& folder) {
        try {
            m_settings.write(settings::ResDir, folder);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    hooks.showError = [this](const QString& text) {
        m_failed = true;
        showOnGuiThread(m_errorBox, text);
    };
    hooks.written = m_written.get();
    RunExport(result, m_request, m_stop, hooks, source);
}

void WaitForSaveJobs()
{
    QMutexLocker lock(&runningLock);
    while (runningJobs > 0) {
        runningDone.wait(&runningLock, 20);
        lock.unlock();
        QCoreApplication::processEvents();
        lock.relock();
    }
}

void TSaveThread::end()
{
    emit finished();
    deleteLater();
}

void TSaveThread::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_tabSession) {
        // Queued behind the tab's own requests; the tab does not fetch meanwhile. The end is
        // posted from the worker itself, so it comes even when the tab has let go of it.
        m_tabSession->runJob([this](TSession&, TQuery& query) {
            TExportSource source;
            source.mayOpen = false;
            source.fetched = std::move(m_fetched);
            source.fields = std::move(m_fields);
            // A packet the grid asked for before the export may still be on its way to it:
            // the result has passed those rows, so they are taken from the result's last packet.
            const qint64 missing = query.active() ? query.rowsFetched() - source.fetched.size() : 0;
            const TRowPacket& last = query.lastPacket();
            if (missing > 0)
                source.fetched += last.mid(qMax<qsizetype>(0, last.size() - missing));
            source.rowsRead = [this](const TRowPacket& rows) {
                QMetaObject::invokeMethod(this, [this, rows] { emit rowsRead(rows); },
                                          Qt::QueuedConnection);
            };
            run(query, source);
            QMetaObject::invokeMethod(this, &TSaveThread::end, Qt::QueuedConnection);
        });
        return;
    }
    {
        QMutexLocker lock(&runningLock);
        ++runningJobs;
    }
    m_thread = QThread::create([this] {
        const auto done = qScopeGuard([] {
            QMutexLocker lock(&runningLock);
            --runningJobs;
            runningDone.wakeAll();
        });
        TSession session;
        session.cloneFrom(m_config);
        try {
            session.open();
        } catch (const std::exception& e) {
            m_failed = true;
            showOnGuiThread(m_defaultError, errorText(e));
            return;
        }
        {
            TQuery query(session);
            query.ParamCheck = false;
            query.setSQL(m_statement);
            run(query, TExportSource{});
            query.close();
        }
        session.close();
    });
    m_thread->setObjectName(QStringLiteral("qm-export"));
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        end();
    });
    m_thread->start();
}

} // namespace quillmark
