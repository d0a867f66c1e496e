/*
 * Reads an SQLite result straight from the sqlite3 statement that a Qt query has already run.
 * create() takes the statement out of the query's handle, next() moves it row by row, and
 * isNull(), value() and appendText() look at the row it stands on, so they need a next() that
 * returned true. Query and reader share that one statement: the query must outlive the reader and
 * must not be stepped beside it.
 */
#include "db/USqliteReader.h"

#include "db/TQuery.h"

#include <QSqlQuery>
#include <QSqlResult>

#include <charconv>

#include <sqlite3.h>

namespace quillmark {

std::unique_ptr<TResultReader> TSqliteReader::create(QSqlQuery& query)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    // The cast below trusts the type behind the QVariant, so its name is compared first; another
    // driver's query gets null instead of a reader.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    if (!stmt)
        return nullptr;
    return std::unique_ptr<TResultReader>(new TSqliteReader(query, stmt));
}

QSqlRecord TSqliteReader::record() const
{
    return m_query.record();
}

bool TSqliteReader::next()
{
    if (m_end)
        return false;
    if (m_first) {
        // The driver has stepped once to learn the columns: the first row is there already,
        // and a statement that had none has been reset (stepping it again would run it again).
        m_first = false;
        m_end = sqlite3_data_count(m_stmt) == 0;
        return !m_end;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_end = true;
    if (rc != SQLITE_DONE) {
        // The message belongs to the failed step, so it is copied before the reset.
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)))
                  + QStringLiteral(" Unable to fetch row");
    }
    sqlite3_reset(m_stmt);
    return false;
}

bool TSqliteReader::isNull(int column)
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant TSqliteReader::value(int column)
{
    // What the Qt driver makes of each storage class.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(m_stmt, column)),
                       sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(QChar)));
    }
}

void TSqliteReader::appendText(int column, TTextPacket& out)
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        out.appendNull();
        return;
    case SQLITE_INTEGER: {
        // The longest 64-bit integer, -9223372036854775808, takes 20 characters. For 42 two are
        // written and the other 18 given back.
        char* to = out.grow(20);
        const auto r = std::to_chars(to, to + 20, sqlite3_column_int64(m_stmt, column));
        out.shrinkBy(20 - int(r.ptr - to));
        out.push(TTextPacket::Text);
        return;
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // Asked after sqlite3_column_text, so the size counts UTF-8 bytes; text that is not valid
        // UTF-8 goes through value() below.
        const int size = sqlite3_column_bytes(m_stmt, column);
        if (IsValidUtf8(text, size)) {
            out.append(text, size);
            return;
        }
        break;
    }
    default:
        break;
    }
    AppendValueText(value(column), out);
}

} // namespace quillmark
