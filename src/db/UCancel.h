#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace quillmark {

// Stops the statement that a session runs, from any thread, without waiting for the session's
// own thread. Each driver's dialect makes its own, with the driver's native cancel call, on the
// session's thread right after it opened; the session calls release() on that thread before
// it closes, so a late cancel never reaches a freed handle.
class TCanceller {
public:
    virtual ~TCanceller();

    // Asks the server or the driver to stop what runs now; false when nothing could be sent.
    // Returns at once: a request that needs a connection of its own is sent from a short-lived
    // thread.
    bool cancel();
    // Session thread, about to close a result it has not read to the end: the request is sent
    // before this returns, so it cannot reach the statement that runs next.
    bool cancelNow();
    // Session thread: the native handles become unusable.
    void release();

    // Whether the driver cancels a statement handle rather than the connection (ODBC); then the
    // query publishes its statement around its execution.
    virtual bool wantsStatement() const { return false; }
    // Session thread: the statement being executed, or an invalid value once it returned.
    void setStatement(const QVariant& handle);

protected:
    TCanceller() = default;
    // Called with the lock held and the handles alive.
    virtual bool send() = 0;
    // The same, done by the time it returns.
    virtual bool sendNow() { return send(); }
    // A request that needs a connection of its own is sent from a short-lived thread, so a
    // slow network never holds the window.
    static void sendAside(std::function<void()> request);

    QVariant m_statement;

private:
    QMutex m_lock;
    bool m_live = true;
};

// A native handle a Qt driver hands out, when it is of the type named; else a null one.
template <typename T>
T NativeHandle(const QVariant& h, const char* typeName)
{
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return T{};
    return *static_cast<const T*>(h.constData());
}

// Empty when the driver (a LibraryName such as QPSQL) can cancel a running statement, else the
// reason, for the command's tool tip.
QString CancelUnsupportedReason(const QString& libraryName);

// Waits for the cancel requests still being sent from threads of their own (end of the process).
void WaitForCancelRequests();

} // namespace quillmark
