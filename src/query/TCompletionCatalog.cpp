/*
 * Works out what to offer at the caret from names held in memory, and fetches missing field lists
 * in the background. completions asks fields for a table; if a listed table is still unknown, a
 * read is queued to the worker, whose done signal returns to this object's thread and reaches
 * onRead. Tables have to be set first, since an unlisted name is never read. Both caches are
 * touched only on the catalog's side, so they need no lock.
 */
#include "query/TCompletionCatalog.h"

#include "query/USqlCompletion.h"

#include "base/TError.h"
#include "db/TSchema.h"

#include <QThread>

#include <memory>

namespace quillmark {

// Lives on the catalog's worker thread, which opens its session on the first read.
class TFieldReadWorker final : public QObject {
    Q_OBJECT
public:
    explicit TFieldReadWorker(TSessionConfig config) : m_config(std::move(config)) {}

    // A std::exception becomes the error text, so done is emitted for a failed read too, with no
    // names in it.
    void read(const QString& table, quint64 generation)
    {
        QStringList names;
        QString error;
        try {
            if (!m_session) {
                m_session = std::make_unique<TSession>();
                m_session->cloneFrom(m_config);
            }
            // Asked before every read, so a session that failed to open or reports itself closed
            // is opened again.
            if (!m_session->connected())
                m_session->open();
            for (const TFieldDef& f : schema::ReadTable(*m_session, table).fields)
                names.append(f.Name);
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        emit done(table, names, error, generation);
    }

    // On the worker thread as it ends, so the connection closes where it was opened.
    void closeSession() { m_session.reset(); }

signals:
    void done(const QString& table, const QStringList& fields, const QString& error,
              quint64 generation);

private:
    TSessionConfig m_config;
    std::unique_ptr<TSession> m_session;
};

TCompletionCatalog::TCompletionCatalog(QObject* parent) : QObject(parent) {}

TCompletionCatalog::~TCompletionCatalog()
{
    stopWorker();
}

void TCompletionCatalog::stopWorker()
{
    if (!m_thread)
        return;
    // A read in hand is finished first; a structure read is short.
    m_thread->quit();
    // Blocks the caller until the thread has ended, because a QThread must not be deleted while it
    // runs.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Only the pointer is cleared: the handler of finished, set up in fields, has already deleted
    // the worker.
    m_worker = nullptr;
}

void TCompletionCatalog::setTables(const TSessionConfig& session, const QStringList& tables)
{
    // Compared before m_config is replaced. With an equal session the thread and its connection
    // stay in use.
    if (!(session == m_config))
        stopWorker();
    m_config = session;
    // A read sent under 3 that answers after this step to 4 no longer matches and is ignored.
    ++m_generation;
    m_tables = tables;
    m_byUpper.clear();
    m_byUpper.reserve(tables.size());
    // Names that differ only in case share one key, and the later one in the list wins.
    for (const QString& t : tables)
        m_byUpper.insert(t.toUpper(), t);
    m_fields.clear();
    m_asked.clear();
}

void TCompletionCatalog::setFields(const QString& table, const QStringList& fields)
{
    const QString listed = listedTable(table);
    m_fields.insert(listed.isEmpty() ? table : listed, fields);
}

QString TCompletionCatalog::listedTable(const QString& name) const
{
    // The full name is tried first, so a table listed with its prefix wins. Otherwise the 7
    // characters of "public." are cut off: "public.Orders" is looked up as "ORDERS".
    QString listed = m_byUpper.value(name.toUpper());
    if (listed.isEmpty() && name.startsWith(QLatin1String("public."), Qt::CaseInsensitive))
        listed = m_byUpper.value(name.mid(7).toUpper());
    return listed;
}

std::optional<QStringList> TCompletionCatalog::fields(const QString& table)
{
    const QString listed = listedTable(table);
    const auto known = m_fields.constFind(listed.isEmpty() ? table : listed);
    if (known != m_fields.constEnd())
        return *known;
    // m_asked also keeps tables whose read failed, so they are not tried again until setTables
    // clears it.
    if (listed.isEmpty() || m_asked.contains(listed))
        return std::nullopt;
    m_asked.insert(listed);
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("qm-completion"));
        m_worker = new TFieldReadWorker(m_config);
        m_worker->moveToThread(m_thread);
        TFieldReadWorker* worker = m_worker;
        // The direct connection runs this in the ending thread, where the session was opened.
        connect(m_thread, &QThread::finished, worker, [worker] {
            worker->closeSession();
            delete worker;
        }, Qt::DirectConnection);
        connect(m_worker, &TFieldReadWorker::done, this,
                [this](const QString& t, const QStringList& f, const QString& e, quint64 g) {
                    if (g == m_generation)
                        onRead(t, f, e);
                });
        m_thread->start();
    }
    const quint64 generation = m_generation;
    TFieldReadWorker* worker = m_worker;
    // Posted to the worker's own event loop, so reads run one after another and the caller returns
    // at once.
    QMetaObject::invokeMethod(worker, [worker, listed, generation] { worker->read(listed, generation); },
                              Qt::QueuedConnection);
    return std::nullopt;
}

QStringList TCompletionCatalog::completions(const QString& text, int caret,
                                            const QStringList& keyWords)
{
    const TCompletionContext context = CompletionContextAt(text, caret);
    TCompletionSources sources;
    // The sources point at m_tables and the caller's key words, so they are good for this call
    // only.
    sources.tables = &m_tables;
    sources.keyWords = &keyWords;
    sources.fields = [this](const QString& table) { return fields(table); };
    sources.tableLimit = TableLimit;
    return CompletionList(context, sources);
}

void TCompletionCatalog::onRead(const QString& table, const QStringList& fields,
                                const QString& error)
{
    // A table that cannot be read offers no fields; the tree reports its own failures.
    if (!error.isEmpty())
        return;
    m_fields.insert(table, fields);
    // Sent after the insert, so a listener that asks again at once gets the fields.
    emit fieldsArrived(table);
}

} // namespace quillmark

#include "TCompletionCatalog.moc"
