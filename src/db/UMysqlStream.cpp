/*
 * Runs a query over the text protocol and passes its rows on as they arrive, without storing the
 * result. run() sends the query and chooses a way of writing for each column; next() moves to the
 * following row, whose memory belongs to the result, so value() and appendText() must be called
 * before the next fetch. The connection stays busy until finish() has freed the result, which
 * happens at the last row, on a failed fetch, in abandon() or in the destructor.
 */
#include "db/UMysqlStream.h"

#include "base/TError.h"
#include "db/UCancel.h"
#include "db/UMysqlValues.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>

#include <mysql.h>

#include <utility>
#include <vector>

namespace quillmark {

namespace {

// Whether the digits of "yyyy-MM-dd hh:mm:ss..." survive the Qt driver's local time.
bool keepsDigits(const char* p, qsizetype n)
{
    // 19 characters is the length up to the seconds; anything shorter is left to value().
    if (n < 19)
        return false;
    // The positions of the digits only; the separators at 4, 7, 10, 13 and 16 are not tested here.
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (p[i] < '0' || p[i] > '9')
            return false;
    const auto num = [p](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (p[i] - '0');
        return v;
    };
    // For "2024-03-05 14:07:09" these are 2024, 3, 5, 14, 7 and 9.
    return MysqlKeepsLocalDigits(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2));
}

} // namespace

std::unique_ptr<TResultReader> TMysqlStream::run(const QSqlDatabase& db, const QString& sql,
                                                 std::shared_ptr<TCanceller> canceller)
{
    MYSQL* m = MysqlConnection(db);
    if (!m)
        return nullptr;
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m, text.constData(), text.size()))
        throw TError(MysqlErrorText(mysql_error(m), "Unable to execute query"));
    // Takes no rows yet: each is read from the connection by mysql_fetch_row(), and until the last
    // one no other query can run on it.
    MYSQL_RES* res = mysql_use_result(m);
    if (!res) {
        // No result although the statement has columns is a failure. Without columns it was a
        // statement such as an UPDATE, which has already run when this throws.
        if (mysql_field_count(m) > 0)
            throw TError(MysqlErrorText(mysql_error(m), "Unable to store result"));
        MysqlDiscardResults(m);
        throw TError(QStringLiteral("Cursor not returned from Query"));
    }
    std::unique_ptr<TMysqlStream> s(new TMysqlStream);
    s->m_canceller = std::move(canceller);
    s->m_db = db;
    s->m_mysql = m;
    // From here the stream frees the result, also when something below throws.
    s->m_res = res;
    s->m_exact = db.numericalPrecisionPolicy() == QSql::HighPrecision;
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD& f = fields[i];
        QSqlField q(QString::fromUtf8(f.name), MysqlQtType(f.type, f.flags), QString::fromUtf8(f.table));
        q.setSqlType(int(f.type));
        q.setRequired(IS_NOT_NULL(f.flags));
        q.setLength(int(f.length));
        q.setPrecision(int(f.decimals));
        q.setAutoValue(f.flags & AUTO_INCREMENT_FLAG);
        s->m_record.append(q);
        s->m_types.push_back(f.type);
        s->m_flags.push_back(f.flags);
        // Settled once per column, so appendText() need not look at types and flags for each row.
        // Careful means that value() makes the number or date first.
        TForm form = TForm::AsIs;
        switch (f.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
            // Leading zeros go in the driver's number.
            form = (f.flags & ZEROFILL_FLAG) ? TForm::Careful : TForm::AsIs;
            break;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // With HighPrecision the server's digits go out unchanged; otherwise value() turns
            // them into a double, whose text can differ.
            form = s->m_exact ? TForm::AsIs : TForm::Careful;
            break;
        case MYSQL_TYPE_YEAR:
        case MYSQL_TYPE_BIT:
            form = TForm::Careful;
            break;
        case MYSQL_TYPE_DATE:
            form = TForm::Date;
            break;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            form = TForm::Timestamp;
            break;
        default:
            form = q.metaType().id() == QMetaType::QByteArray ? TForm::Bytes : TForm::AsIs;
            break;
        }
        s->m_forms.push_back(form);
    }
    return s;
}

TMysqlStream::~TMysqlStream()
{
    // Without abandon() first, a half-read result is read to its end here.
    finish();
}

void TMysqlStream::finish()
{
    if (!m_res)
        return;
    auto* res = static_cast<MYSQL_RES*>(m_res);
    // A session closed first has freed the connection: the result is let go without it.
    const bool live = MysqlConnection(m_db) == m_mysql;
    if (!live)
        res->handle = nullptr;
    // Reads what is left of the result (nothing much once the statement was stopped).
    mysql_free_result(res);
    m_res = nullptr;
    // The row pointed into the result just freed; a null row makes isNull() true for each column.
    m_row = nullptr;
    if (live)
        MysqlDiscardResults(static_cast<MYSQL*>(m_mysql));
}

bool TMysqlStream::next()
{
    if (m_end || !m_res)
        return false;
    auto* res = static_cast<MYSQL_RES*>(m_res);
    m_row = mysql_fetch_row(res);
    if (!m_row) {
        m_end = true;
        auto* m = static_cast<MYSQL*>(m_mysql);
        // A null row means either the end or a failure, and only the error number tells which. It
        // is read before finish(), whose own calls could change it.
        if (mysql_errno(m))
            m_error = MysqlErrorText(mysql_error(m), "Unable to fetch data");
        finish();
        return false;
    }
    // The lengths are needed because a value may contain zero bytes; like the row, they hold until
    // the next fetch.
    m_lengths = mysql_fetch_lengths(res);
    return true;
}

bool TMysqlStream::isNull(int column)
{
    return !m_row || m_row[column] == nullptr;
}

QVariant TMysqlStream::value(int column)
{
    if (isNull(column))
        return {};
    const char* data = m_row[column];
    const auto size = qsizetype(m_lengths[column]);
    const QMetaType type = m_record.field(column).metaType();
    if (type.id() == QMetaType::QByteArray)
        return QByteArray(data, size);
    QString val = QString::fromUtf8(data, size);
    switch (type.id()) {
    case QMetaType::LongLong:
        return QVariant(val.toLongLong());
    case QMetaType::ULongLong:
        return QVariant(val.toULongLong());
    // Narrow types are widened, so that a Char column gives a number and not a character.
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
        return QVariant(val.toInt());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QVariant(val.toUInt());
    case QMetaType::Double: {
        if (m_exact)
            return val;
        bool ok = false;
        const double d = val.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case QMetaType::QDate:
        // A zero date, 0000-00-00, does not parse and gives an invalid QDate.
        return val.isEmpty() ? QVariant(QDate()) : QVariant(QDate::fromString(val, Qt::ISODate));
    case QMetaType::QDateTime:
        if (val.isEmpty())
            return QVariant(QDateTime());
        // Each position counts the characters inserted before it: "20240305140709" becomes
        // "2024-03-05T14:07:09".
        if (val.size() == 14) // an old server's "yyyyMMddhhmmss"
            val.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
        return QVariant(QDateTime::fromString(val, Qt::ISODate));
    default:
        return val;
    }
}

void TMysqlStream::appendText(int column, TTextPacket& out)
{
    if (isNull(column)) {
        out.appendNull();
        return;
    }
    const char* data = m_row[column];
    const auto size = qsizetype(m_lengths[column]);
    // Stays false when the bytes cannot be used directly, such as invalid UTF-8 or an unusual
    // date; value() then supplies the text.
    bool done = false;
    switch (m_forms[size_t(column)]) {
    case TForm::AsIs:
        done = IsValidUtf8(data, size);
        if (done)
            out.append(data, size);
        break;
    case TForm::Bytes:
        out.append(data, size, TTextPacket::Bytes);
        done = true;
        break;
    case TForm::Date:
        done = AppendIsoDate(data, size, out);
        break;
    case TForm::Timestamp:
        // keepsDigits() comes first, so a time that local time would shift is not written as the
        // server sent it.
        done = keepsDigits(data, size) && AppendIsoTimestamp(data, size, nullptr, out);
        break;
    case TForm::Careful:
        break;
    }
    if (!done)
        AppendValueText(value(column), out);
}

void TMysqlStream::abandon()
{
    if (m_end || !m_res)
        return;
    // Freeing a streamed result reads it to its end; the server stops sending once the
    // statement is killed (from a connection of its own: this one is busy).
    if (m_canceller)
        m_canceller->cancelNow();
    // Reached even when no cancel could be sent; finish() then reads the remaining rows, which can
    // take long for a large result.
    m_end = true;
    finish();
}

} // namespace quillmark
