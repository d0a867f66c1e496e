#pragma once

#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/UCancel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;

namespace quillmark {

struct TExecOutcome {
    bool opened = false;        // a result set is open
    bool noCursor = false;      // the statement ran and returned no rows
    QString error;              // any other failure
    QList<TFieldDef> fields;
    QList<TParam> params;       // as bound, for the tab to keep
};

class TSessionWorker;

// A query tab's session, owned by a worker thread of its own: the thread opens the session,
// runs the tab's statement and fetches its rows; only values cross to the GUI thread.
// Created and used on the GUI thread. Destroying it while a statement still runs detaches the
// thread, which finishes the statement, closes its session and frees itself;
// WaitForDetachedSessions() at the end of the process waits for those.
class TSessionThread final : public QObject {
    Q_OBJECT
public:
    explicit TSessionThread(QObject* parent = nullptr);
    ~TSessionThread() override;

    // Blocking: the session clone opened on the worker thread. Gives the driver's error text,
    // empty on success.
    QString connectSession(const TSessionConfig& config);
    // Blocking: closes the result and the session.
    void closeSession();
    // False too once a request found the connection gone: the tab then connects again.
    bool connected() const { return m_connected; }
    bool busy() const { return m_busy > 0; }
    // Asks the driver to stop the running statement; returns at once, the answer to the request
    // that ran comes as usual (mostly as an error). False when nothing could be sent.
    bool cancel();
    // Whether cancel() can reach this session's driver.
    bool canCancel() const { return m_canceller != nullptr; }

    // Asynchronous; the answers come as signals on the GUI thread, in request order.
    void execute(const QStringList& sql, const QList<TParam>& params);
    void fetch(int maxRows);

    // Queues f behind the worker's other requests (the tab's export runs this way) and
    // answers with jobDone. A detached worker still runs it, then frees itself.
    void runJob(std::function<void(TSession&, TQuery&)> f);

signals:
    void executed(const quillmark::TExecOutcome& outcome);
    void fetched(const quillmark::TRowPacket& rows, bool eof, const QString& error);
    void jobDone();

private:
    QThread* m_thread = nullptr;
    TSessionWorker* m_worker = nullptr;
    bool m_connected = false;
    int m_busy = 0;
    std::shared_ptr<TCanceller> m_canceller;   // shared with the session on the worker
};

void WaitForDetachedSessions();
// Detached workers that have not ended yet.
int DetachedSessionCount();

} // namespace quillmark

Q_DECLARE_METATYPE(quillmark::TExecOutcome)
Q_DECLARE_METATYPE(quillmark::TRowPacket)
