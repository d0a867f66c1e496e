#pragma once

#include "db/TParamList.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
class QSqlError;

namespace quillmark {

class TCanceller;
class TDialect;

// What configures a session: the six values the session clone copies. A plain value, so it
// can cross to the worker thread that opens its own session from it.
struct TSessionConfig {
    QString DriverName;
    QString ConnectionName;
    QString GetDriverFunc;
    QString LibraryName; // the Qt driver: QSQLITE, QPSQL, QMYSQL, QODBC, QIBASE
    QString VendorLib;
    TParamList Params;

    bool operator==(const TSessionConfig&) const = default;
};

// One connection of the access layer. Owned by, opened on and used by one thread only: Qt SQL
// refuses a connection on any other thread (the main session on the GUI thread, a query tab's
// session on that tab's worker).
class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TSessionConfig& config() { return m_config; }
    const TSessionConfig& config() const { return m_config; }
    void setConfig(const TSessionConfig& c) { m_config = c; }

    // Opens with the current configuration; throws TError with the driver's message.
    void open();
    void close();
    // Open and not lost.
    bool connected() const;
    // A statement on this session failed with this message (and the driver's error code, where
    // known): when the driver tells that the connection itself is gone (the server went away),
    // the session counts as not connected from now on and keeps the message. Open or close
    // starts afresh.
    void noteFailure(const QString& message, const QString& code = QString());
    void noteFailure(const QSqlError& error);
    // Opened once, and its connection is gone since.
    bool lost() const;
    // What a statement that needs the connection is told: the driver's message when the
    // connection was lost, else "Not connected".
    QString notConnectedText() const;

    // The session clone: the six values of another session, in their order.
    void cloneFrom(const TSessionConfig& main) { m_config = main; }

    QSqlDatabase db() const;
    // Stops the running statement from any thread; null when closed or the driver cannot.
    const std::shared_ptr<TCanceller>& canceller() const { return m_canceller; }
    // What differs by driver, chosen when the session opens; the plain Qt one before.
    const TDialect& dialect() const { return *m_dialect; }

private:
    void drop();

    TSessionConfig m_config;
    std::unique_ptr<TDialect> m_dialect;
    QString m_name; // unique name of the Qt connection while it exists
    std::shared_ptr<TCanceller> m_canceller;
    QString m_lostReason;
};

} // namespace quillmark
