#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until the condition holds; the deadline only stops a broken test.
// Between polls the thread sleeps until an event comes, at least every few milliseconds.
inline bool WaitUntil(const std::function<bool()>& condition, int deadlineMs = 30000)
{
    QDeadlineTimer deadline(deadlineMs);
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// loop.exec() until something quits it; false when the deadline came first (a lost signal).
inline bool ExecWithDeadline(QEventLoop& loop, int deadlineMs = 30000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    deadline.start(deadlineMs);
    return loop.exec() == 0;
}
