#pragma once

#include "TTestWait.h"
#include "db/TSessionThread.h"

#include <QObject>

#include <functional>

namespace quillmark {

// Runs f on the tab's worker thread, behind its other requests, and waits until it has run.
inline bool RunOnWorker(TSessionThread& worker, const std::function<void(TSession&, TQuery&)>& f,
                        int deadlineMs = 30000)
{
    bool done = false;
    const QMetaObject::Connection c = QObject::connect(&worker, &TSessionThread::jobDone,
                                                       [&] { done = true; });
    worker.runJob(f);
    const bool ran = WaitUntil([&] { return done; }, deadlineMs);
    QObject::disconnect(c);
    return ran;
}

} // namespace quillmark
