#pragma once

#include <QString>

namespace quillmark {

// The desktop's credential store (the Secret Service on Linux desktops) through QtKeychain.
// Main thread only. Each call waits for its job at most the timeout, with the event loop running
// but user input held back. After a failure other than a missing entry (no service on the bus, a
// locked keychain the user did not unlock, a timeout) the keychain is given up for the rest of the
// run: QtKeychain runs its jobs one after another, so a hung job would hold up every later one.
// A locked keychain reads as empty and refuses writes.
class TKeychain {
public:
    enum class Result { Done, NotFound, Unavailable };

    static constexpr int DefaultTimeoutMs = 5000;

    explicit TKeychain(QString service = QStringLiteral("Quillmark"),
                       int timeoutMs = DefaultTimeoutMs);
    TKeychain(const TKeychain&) = delete;
    TKeychain& operator=(const TKeychain&) = delete;

    // The one the sign-in dialog uses: whether the desktop answers is a fact about the whole run.
    static TKeychain& desktop();

    Result read(const QString& key, QString& secret);
    Result write(const QString& key, const QString& secret);
    // Done also when there was no such entry.
    Result remove(const QString& key);

    bool available() const { return !m_gaveUp; }
    // Why the keychain was given up (the service's own words; never a secret).
    const QString& reason() const { return m_reason; }
    const QString& service() const { return m_service; }

    // The sign-in dialog says once per run that passwords are kept in the sealed file instead.
    bool takeFallbackNote();

private:
    enum class Op { Read, Write, Remove };
    Result run(Op op, const QString& key, QString& secret);
    void giveUp(const QString& reason);

    QString m_service;
    int m_timeoutMs;
    bool m_gaveUp = false;
    bool m_noted = false;
    QString m_reason;
};

} // namespace quillmark
