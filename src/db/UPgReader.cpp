/*
 * Reads PostgreSQL rows through QSqlQuery but takes the text from the underlying libpq result when
 * the column's type allows it. The first row fixes two plans per column, one for building values
 * and one for appending text; columns without a fast plan, and texts that do not fit theirs, go
 * back to Qt. next() must come before value() and appendText(), since it sets the result and row
 * they read. abandon() cancels on the server only while a statement is still running.
 */
#include "db/UPgReader.h"

#include "db/UCancel.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

namespace quillmark {

namespace {

// The driver registers the handle under the struct's own name.
bool isType(const QVariant& h, const char* name, const char* structName)
{
    return qstrcmp(h.typeName(), name) == 0 || qstrcmp(h.typeName(), structName) == 0;
}

// The pointer stays owned by the query: it must not be cleared here, and it is good only as long
// as the query keeps that result.
PGresult* resultOf(const QSqlQuery& query)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (!h.isValid() || !isType(h, "PGresult*", "pg_result*"))
        return nullptr;
    return *static_cast<PGresult* const*>(h.constData());
}

PGconn* connectionOf(const QSqlDriver* driver)
{
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || !isType(h, "PGconn*", "pg_conn*"))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

} // namespace

// Returns nullptr when the query is not backed by a libpq result, so the caller can choose another
// reader. The reader keeps a reference to the query, which must outlive it.
std::unique_ptr<TResultReader> TPgReader::create(QSqlQuery& query, std::shared_ptr<TCanceller> canceller)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (!h.isValid() || !isType(h, "PGresult*", "pg_result*"))
        return nullptr;
    return std::unique_ptr<TResultReader>(new TPgReader(query, std::move(canceller)));
}

bool TPgReader::outsideTransaction(const QSqlDatabase& db)
{
    PGconn* conn = connectionOf(db.driver());
    // Idle means connected with no block open and no command running; a failed or open block, or a
    // running command, gives false.
    return conn && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

bool TPgReader::next()
{
    if (!m_query.next()) {
        m_end = true;
        // The query may drop its last result at the end, so the pointer is cleared and later reads
        // fall through to Qt.
        m_result = nullptr;
        return false;
    }
    // Fetched again for each row, because the previous row's result may be gone by now.
    m_result = resultOf(m_query);
    // Single-row mode keeps each row as a result of its own.
    m_row = m_query.isForwardOnly() ? 0 : m_query.at();
    if (m_forms.empty() && m_result)
        learnForms();
    return true;
}

void TPgReader::learnForms()
{
    auto* res = static_cast<PGresult*>(m_result);
    const bool exact = m_query.numericalPrecisionPolicy() == QSql::HighPrecision;
    const int n = PQnfields(res);
    // Everything starts on Qt's way, so a type not listed below, or a binary column, needs no case
    // of its own.
    m_forms.assign(size_t(n), TForm::Careful);
    m_values.assign(size_t(n), TValue::Qt);
    const auto set = [this](int c, TForm form, TValue value) {
        m_forms[size_t(c)] = form;
        m_values[size_t(c)] = value;
    };
    for (int c = 0; c < n; ++c) {
        // Text results only: a binary column's bytes are no text.
        if (PQfformat(res, c) != 0)
            continue;
        switch (PQftype(res, c)) {
        case 21:
        case 23: // int2, int4
            set(c, TForm::AsIs, TValue::Int);
            break;
        case 20: // int8
            set(c, TForm::AsIs, TValue::BigInt);
            break;
        case 25:
        case 1043:
        case 1042:
        case 19: // text, varchar, bpchar, name
            set(c, TForm::AsIs, TValue::Utf8);
            break;
        // The text can be copied as it stands, but the value is left to Qt.
        case 18:
        case 114:
        case 3802:
        case 142: // char, json, jsonb, xml
            set(c, TForm::AsIs, TValue::Qt);
            break;
        // Only under the high precision policy is the server's text the value. Under any other
        // policy Qt converts the number, and the text must follow that conversion.
        case 1700: // numeric: every digit the server sent
            if (exact)
                set(c, TForm::AsIs, TValue::Latin1);
            break;
        case 16:
            set(c, TForm::Boolean, TValue::Boolean);
            break;
        case 1082:
            set(c, TForm::Date, TValue::Date);
            break;
        case 1083:
            set(c, TForm::Time, TValue::Time);
            break;
        case 1114:
            set(c, TForm::Timestamp, TValue::Qt);
            break;
        // The driver's session runs in UTC, so a timestamptz comes as "+00"; other zones the
        // careful way decides.
        case 1184:
            set(c, TForm::TimestampUtc, TValue::Qt);
            break;
        default:
            break;
        }
    }
}

namespace {

// Digits of a value the server wrote in its own canonical form; false for anything else.
bool parseInteger(const char* p, int size, qint64& value)
{
    // The whole text must be used up: "12" passes, while "12a", an empty text or a number beyond
    // 64 bits fails.
    const auto r = std::from_chars(p, p + size, value);
    return r.ec == std::errc() && r.ptr == p + size;
}

} // namespace

QVariant TPgReader::value(int column)
{
    auto* res = static_cast<PGresult*>(m_result);
    // The order matters: the bounds are checked before the plan is read, and a negative column
    // becomes a huge size_t and fails there too. Nulls also go to Qt, which gives them their type.
    if (!res || size_t(column) >= m_values.size() || m_values[size_t(column)] == TValue::Qt
        || PQgetisnull(res, m_row, column))
        return TQtReader::value(column);
    const char* text = PQgetvalue(res, m_row, column);
    const int size = PQgetlength(res, m_row, column);
    qint64 number = 0;
    switch (m_values[size_t(column)]) {
    case TValue::Int:
        // int2 and int4 both fit an int, so the narrowing loses nothing. A failed parse leaves the
        // switch and ends in Qt's value below.
        if (parseInteger(text, size, number))
            return QVariant(int(number));
        break;
    case TValue::BigInt:
        // The driver reads a positive bigint as unsigned.
        if (parseInteger(text, size, number))
            return number < 0 ? QVariant(qlonglong(number)) : QVariant(qulonglong(number));
        break;
    case TValue::Utf8:
        return QString::fromUtf8(text, size);
    case TValue::Latin1:
        return QString::fromLatin1(text, size);
    case TValue::Boolean:
        return QVariant(text[0] == 't');
    case TValue::Date: {
        QDate date;
        // Texts such as "infinity" or a date with "BC" are no plain ISO date and fall back to Qt.
        if (ParseIsoDate(text, size, date))
            return date;
        break;
    }
    case TValue::Time: {
        QTime time;
        if (ParseIsoTime(text, size, time))
            return time;
        break;
    }
    case TValue::Qt:
        break;
    }
    return TQtReader::value(column);
}

void TPgReader::appendText(int column, TTextPacket& out)
{
    auto* res = static_cast<PGresult*>(m_result);
    // With no current result or no plan for the column, the base version works through isNull()
    // and value().
    if (!res || size_t(column) >= m_forms.size()) {
        TResultReader::appendText(column, out);
        return;
    }
    if (PQgetisnull(res, m_row, column)) {
        out.appendNull();
        return;
    }
    const char* text = PQgetvalue(res, m_row, column);
    const int size = PQgetlength(res, m_row, column);
    bool done = false;
    switch (m_forms[size_t(column)]) {
    case TForm::AsIs:
        // Bytes are copied only when decoding and encoding them again would change nothing;
        // otherwise the text could differ from that of value().
        done = IsValidUtf8(text, size);
        if (done)
            out.append(text, size);
        break;
    case TForm::Boolean:
        out.append(text[0] == 't' ? QByteArrayLiteral("True") : QByteArrayLiteral("False"), TTextPacket::Boolean);
        done = true;
        break;
    case TForm::Date:
        done = AppendIsoDate(text, size, out);
        break;
    case TForm::Time:
        done = AppendIsoTime(text, size, out);
        break;
    case TForm::Timestamp:
        done = AppendIsoTimestamp(text, size, nullptr, out);
        break;
    case TForm::TimestampUtc:
        // "2024-05-01 10:20:30+00" is written without its offset; one ending in "+02" is refused
        // and goes through Qt.
        done = AppendIsoTimestamp(text, size, "+00", out);
        break;
    case TForm::Careful:
        break;
    }
    // A form that fails has written nothing, so this adds the column's single entry. Two entries,
    // or none, would shift every later value in the packet. A timestamp with six decimals ends up
    // here.
    if (!done)
        AppendValueText(m_query.value(column), out);
}

void TPgReader::abandon()
{
    // Once next() has returned false there are no rows left to stop. Without a canceller the
    // result is simply left to the query.
    if (m_end || !m_canceller || !m_query.isActive())
        return;
    // Closing the result would read every row still to come first; the server stops sending
    // once the statement is cancelled. A cancel that comes after the statement ended does
    // nothing.
    PGconn* conn = connectionOf(m_query.driver());
    // A result already fetched whole leaves the connection idle or in a block, not active, so no
    // cancel is sent for it.
    if (conn && PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        m_canceller->cancelNow();
}

} // namespace quillmark
