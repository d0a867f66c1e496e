/*
 * Turns one cached change of a row into one INSERT, UPDATE or DELETE and runs it in a transaction
 * of its own. write drives the rest: statement builds the SQL and its positional binds, the result
 * must report exactly one affected row, and only then does it commit. For an insertion, statement
 * also fills m_insertKey, which insertedKey and readStored depend on, so neither may run before
 * it. A failure to begin, run or commit is noted on the session, so the caller can afterwards ask
 * whether the connection was lost.
 */
#include "data/TChangeWriter.h"

#include "base/TError.h"
#include "data/UFieldValue.h"
#include "db/TDialect.h"
#include "db/TSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace quillmark {

namespace {

// A null of any kind becomes an invalid variant, which Qt binds as NULL. This is how a field that
// the user emptied gets written by an UPDATE.
QVariant bindValue(const QVariant& v, const TDialect& dialect)
{
    if (IsNullValue(v))
        return {};
    return dialect.bindable(v);
}

const char* verb(TChangeKind kind)
{
    return kind == TChangeKind::Inserted ? "Insert" : kind == TChangeKind::Modified ? "Update" : "Delete";
}

// Called for any count but 1. For an update, 0 means that no row still matches the values fetched
// earlier, and 3 gives "3 rows would be changed". Qt reports -1 when the driver cannot tell the
// number.
QString wrongCount(TChangeKind kind, int affected)
{
    if (affected < 0)
        return QStringLiteral("the database did not tell how many rows it changed");
    if (affected == 0)
        return kind == TChangeKind::Inserted
                   ? QStringLiteral("no row was inserted")
                   : QStringLiteral("the row was changed or deleted by another user");
    return QStringLiteral("%1 rows would be %2")
        .arg(affected)
        .arg(kind == TChangeKind::Inserted   ? QStringLiteral("inserted")
             : kind == TChangeKind::Modified ? QStringLiteral("changed")
                                             : QStringLiteral("deleted"));
}

} // namespace

TChangeWriter::TChangeWriter(TSession& session, const QString& table, const QList<TFieldDef>& fields)
    : m_session(session)
    , m_table(table)
    , m_fields(fields)
{}

// The WHERE clause compares every column with its original value, so a row that someone else
// changed meanwhile matches nothing. With columns id, name, note, original (1, a, NULL) and
// current (1, b, NULL), the result is SET name = ? WHERE id = ? AND name = ? AND note IS NULL,
// with binds b, 1, a.
QString TChangeWriter::statement(const QSqlDatabase& db, TChangeKind kind, const TRow& original,
                                 const TRow& current, QVariantList& binds)
{
    const TDialect& dialect = m_session.dialect();
    const auto bindable = [&dialect](const QVariant& v) { return bindValue(v, dialect); };
    // Appends to binds as it builds the text, so it must run after the SET values were bound: the
    // marks are positional and SET comes first in the statement.
    const auto where = [&]() -> QString {
        QStringList terms;
        for (int c = 0; c < m_fields.size(); ++c) {
            const QString name = dialect.quoted(m_fields[c].Name);
            // In SQL, "= NULL" is true for no row, so a null needs its own test, which takes no
            // bind.
            if (IsNullValue(original.value(c))) {
                terms << name + QStringLiteral(" IS NULL");
            } else {
                terms << name + QStringLiteral(" = ?");
                binds << bindable(original[c]);
            }
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    };
    if (kind == TChangeKind::Deleted)
        return QStringLiteral("DELETE FROM ") + m_table + where();
    if (kind == TChangeKind::Modified) {
        QStringList sets;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (SameFieldValue(original.value(c), current.value(c)))
                continue;
            sets << dialect.quoted(m_fields[c].Name) + QStringLiteral(" = ?");
            binds << bindable(current[c]);
        }
        if (sets.isEmpty())
            return {}; // edited back to what it was: nothing to write
        return QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
               + where();
    }
    QStringList names, marks;
    for (int c = 0; c < m_fields.size(); ++c) {
        if (IsNullValue(current.value(c)))
            continue; // the column's default applies
        names << dialect.quoted(m_fields[c].Name);
        marks << QStringLiteral("?");
        binds << bindable(current[c]);
    }
    QString sql = QStringLiteral("INSERT INTO ") + m_table;
    // With every field null there is no column list to write, and the dialect supplies its own
    // form for a row made of defaults.
    if (!names.isEmpty())
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
               + marks.join(QStringLiteral(", ")) + u')';
    else
        sql += dialect.defaultValuesClause();
    // Looked up once and kept for the writer's life, so later insertions into the same table skip
    // the lookup.
    if (!m_insertKey)
        m_insertKey = FindInsertedRowKey(dialect, db, m_table, m_fields);
    return sql + m_insertKey->returningClause(dialect, m_fields);
}

QString TChangeWriter::write(TChangeKind kind, const TRow& original, TRow& current, bool& reread)
{
    reread = false;
    const auto failed = [kind](const QString& why) -> QString {
        return QLatin1String(verb(kind)) + QStringLiteral(" failed: ") + why;
    };
    QSqlDatabase db = m_session.db();
    if (!m_session.connected())
        return failed(m_session.notConnectedText());
    QVariantList binds;
    const QString sql = statement(db, kind, original, current, binds);
    // An update whose fields all equal their originals counts as success without touching the
    // database, so the caller drops it from the cache.
    if (sql.isEmpty())
        return {};

    TTransaction transaction(db);
    if (!transaction.beginError().isEmpty()) {
        m_session.noteFailure(db.lastError());
        return failed(transaction.beginError());
    }
    QVariantList storedKey; // of an inserted row, to read back what the database stored
    {
        QSqlQuery q(db);
        bool ran = q.prepare(sql);
        if (ran) {
            for (const QVariant& b : std::as_const(binds))
                q.addBindValue(b);
            ran = q.exec();
        }
        if (!ran) {
            m_session.noteFailure(q.lastError());
            const QString error = q.lastError().text().trimmed();
            return failed(error.isEmpty() ? QStringLiteral("the database refused the change") : error);
        }
        const int affected = q.numRowsAffected();
        // Returning here skips the commit. Where the database has no transactions, the rows are
        // already changed, and the message says so unless the count is 0.
        if (affected != 1) {
            QString error = wrongCount(kind, affected);
            if (!transaction.supported() && affected != 0)
                error += QStringLiteral(", and this database cannot undo it");
            return failed(error);
        }
        if (kind == TChangeKind::Inserted)
            storedKey = insertedKey(current, q);
    }
    if (const QString error = transaction.commit(); !error.isEmpty()) {
        m_session.noteFailure(db.lastError());
        return failed(error);
    }
    // The change is committed by now, so a failed read-back is no error: write still returns empty
    // and reread stays false.
    if (!storedKey.isEmpty())
        reread = readStored(storedKey, current);
    return {};
}

// Gives the key values in the order of key.fields, or nothing when even one part is unknown, since
// a partial key could match other rows. With key fields 0 and 2, field 0 automatic, and a posted
// row (NULL, x, 5), a last insert id of 41 gives (41, 5). Were field 2 null as well, the result
// would be empty.
QVariantList TChangeWriter::insertedKey(const TRow& current, QSqlQuery& insert) const
{
    const TInsertedRowKey& key = *m_insertKey;
    const auto lastId = [&insert]() -> QVariantList {
        const QVariant id = insert.lastInsertId();
        if (!id.isValid() || id.isNull())
            return {};
        return {id};
    };
    if (key.kind == TInsertedRowKey::TKind::RowId)
        return lastId();
    if (key.kind != TInsertedRowKey::TKind::Fields)
        return {};
    QVariantList out;
    if (key.returning) {
        // The insert itself returned the key columns, so its first result row holds them in the
        // order of key.fields.
        if (!insert.next())
            return {};
        for (int i = 0; i < key.fields.size(); ++i)
            out << insert.value(i);
        return out;
    }
    for (int f : key.fields) {
        if (!IsNullValue(current.value(f))) {
            out << bindValue(current[f], m_session.dialect());
        } else if (f == key.autoField) {
            const QVariantList id = lastId();
            if (id.isEmpty())
                return {};
            out << id;
        } else {
            return {}; // a default the database chose and does not tell
        }
    }
    return out;
}

bool TChangeWriter::readStored(const QVariantList& key, TRow& row)
{
    try {
        TQuery q(m_session, TQuery::TScan::None);
        q.setSQL({QStringLiteral("select * from"), m_table,
                  m_insertKey->whereClause(m_session.dialect(), m_fields).trimmed()});
        q.setBinds(key);
        q.open();
        // Asks for two rows to notice a key that is not unique: the row is replaced only when
        // exactly one comes back, with as many values as there are fields.
        const TRowPacket rows = q.fetch(2);
        if (rows.size() == 1 && rows[0].size() == m_fields.size()) {
            row = rows[0];
            return true;
        }
    } catch (const TError&) {
        // The row stays as it was posted; the database has it all the same.
    }
    return false;
}

} // namespace quillmark
