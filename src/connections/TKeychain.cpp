/*
 * Turns QtKeychain's asynchronous jobs into plain calls that return a result. Reading, writing and
 * removing all pass through run, which builds one job, spins a local event loop until the job
 * finishes or a timer fires, and maps the outcome to a Result. giveUp sets a flag that run tests
 * first, so later calls return Unavailable without starting a job.
 */
#include "connections/TKeychain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace quillmark {

TKeychain::TKeychain(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

TKeychain& TKeychain::desktop()
{
    static TKeychain keychain;
    return keychain;
}

TKeychain::Result TKeychain::read(const QString& key, QString& secret)
{
    // A failed or missing read leaves the caller with an empty string, not with old text.
    secret.clear();
    return run(Op::Read, key, secret);
}

TKeychain::Result TKeychain::write(const QString& key, const QString& secret)
{
    QString copy = secret;
    return run(Op::Write, key, copy);
}

TKeychain::Result TKeychain::remove(const QString& key)
{
    QString none;
    const Result r = run(Op::Remove, key, none);
    // A missing entry is already the state the caller wants, so it counts as success.
    return r == Result::NotFound ? Result::Done : r;
}

bool TKeychain::takeFallbackNote()
{
    // True once at most, and not before the keychain was given up.
    if (m_gaveUp && !m_noted) {
        m_noted = true;
        return true;
    }
    return false;
}

void TKeychain::giveUp(const QString& reason)
{
    m_gaveUp = true;
    m_reason = reason;
}

TKeychain::Result TKeychain::run(Op op, const QString& key, QString& secret)
{
    if (m_gaveUp)
        return Result::Unavailable;
    if (!QCoreApplication::instance()) {
        giveUp(QStringLiteral("No event loop to talk to the desktop keychain"));
        return Result::Unavailable;
    }
    // The job deletes itself when it ends, also after we stopped waiting: it must never be deleted
    // while the service still owes it an answer.
    QKeychain::Job* job = nullptr;
    switch (op) {
    case Op::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Op::Write: {
        auto* w = new QKeychain::WritePasswordJob(m_service);
        w->setTextData(secret);
        job = w;
        break;
    }
    case Op::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    job->setAutoDelete(true);
    // Without a secure store the job must fail, not fall back to QtKeychain's plain text storage;
    // the caller then seals the password itself.
    job->setInsecureFallback(false);
    job->setKey(key);

    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QEventLoop loop;   // declared last: its end cuts the connections below before the rest dies
    // The lambda writes to locals of this call by reference. With the loop as context object, a
    // job that ends after the timeout finds the connection gone and touches none of them.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        finished = true;
        error = j->error();
        errorText = j->errorString();
        if (op == Op::Read && error == QKeychain::NoError)
            secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
        loop.quit();
    });
    QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        // The division is by a double, so 1500 ms reads as 1.5 s.
        giveUp(QStringLiteral("The desktop keychain did not answer within %1 s")
                   .arg(m_timeoutMs / 1000.0));
        return Result::Unavailable;
    }
    switch (error) {
    case QKeychain::NoError:
        return Result::Done;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        giveUp(errorText.isEmpty() ? QStringLiteral("The desktop keychain refused") : errorText);
        return Result::Unavailable;
    }
}

} // namespace quillmark
