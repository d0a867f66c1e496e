#pragma once

#include "db/TSession.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

class QThread;

namespace quillmark {

class TFieldReadWorker;

// The names the query editors complete (GUI thread): the table tree's node texts, the fields
// of every table whose structure is known, and a worker thread with a session of its own,
// cloned from the main session, that reads the fields still missing. Nothing here waits for
// the database: an answer not yet known comes later with fieldsArrived.
class TCompletionCatalog final : public QObject {
    Q_OBJECT
public:
    explicit TCompletionCatalog(QObject* parent = nullptr);
    ~TCompletionCatalog() override;

    // After each tree load: the node texts in tree order. Known fields are forgotten, as the
    // tree forgets its structures; a changed session restarts the worker.
    void setTables(const TSessionConfig& session, const QStringList& tables);
    const QStringList& tables() const { return m_tables; }
    // The tree's own structure read of a table.
    void setFields(const QString& table, const QStringList& fields);
    // The fields when known; otherwise nullopt, and a listed table's read is started (once).
    std::optional<QStringList> fields(const QString& table);
    // Tables in one list at most; the first ones that match, the rest as the user types on.
    static constexpr int TableLimit = 1000;
    // What the list holds at the caret of text ("\n" line ends), with the tab's key words.
    QStringList completions(const QString& text, int caret, const QStringList& keyWords);
    // The listed table a written name stands for ("public.orders" for "orders" too), or empty.
    QString listedTable(const QString& name) const;

signals:
    void fieldsArrived(const QString& table);

private:
    void stopWorker();
    void onRead(const QString& table, const QStringList& fields, const QString& error);

    TSessionConfig m_config;
    QStringList m_tables;
    QHash<QString, QString> m_byUpper;        // upper-case name to the listed name
    QHash<QString, QStringList> m_fields;     // by listed name
    QSet<QString> m_asked;
    QThread* m_thread = nullptr;
    TFieldReadWorker* m_worker = nullptr;
    quint64 m_generation = 0;   // answers of an earlier tree load are dropped
};

} // namespace quillmark
