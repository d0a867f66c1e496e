#pragma once

#include "data/TInsertedRowKey.h"
#include "data/TTransaction.h"
#include "db/TQuery.h"
#include "db/TSchema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQuery;

namespace quillmark {

class TSession;

enum class TChangeKind { Inserted, Modified, Deleted };

// Writes the Data page's cached changes back to their table, each in a transaction of its own.
class TChangeWriter final {
public:
    TChangeWriter(TSession& session, const QString& table, const QList<TFieldDef>& fields);

    // Empty when the change committed, else "Insert failed: " and the reason. An inserted row
    // is read back where the database tells its key: current then holds what it stored, and
    // reread is set.
    QString write(TChangeKind kind, const TRow& original, TRow& current, bool& reread);

private:
    // The statement and its binds; an empty statement when there is nothing to write.
    QString statement(const QSqlDatabase& db, TChangeKind kind, const TRow& original, const TRow& current,
                      QVariantList& binds);
    // The key of the row an insert stored, empty when the driver cannot tell it.
    QVariantList insertedKey(const TRow& current, QSqlQuery& insert) const;
    bool readStored(const QVariantList& key, TRow& row);

    TSession& m_session;
    QString m_table;
    QList<TFieldDef> m_fields;
    std::optional<TInsertedRowKey> m_insertKey; // read at the first insertion written
};

} // namespace quillmark
