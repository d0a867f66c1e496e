/*
 * Runs one prepared statement and hands out its rows one at a time from buffers bound to its
 * columns. run() prepares, describes the columns, executes and only then binds the buffers; next()
 * overwrites them with the following row, so value() and appendText() speak of the current row
 * alone. appendText() writes common types straight from the buffers and leaves the rest to
 * value(). The end of the rows, a failed fetch, abandon() and the destructor all lead to finish(),
 * which closes the statement once.
 */
#include "db/UMysqlStatement.h"

#include "base/TError.h"
#include "db/UCancel.h"
#include "db/UMysqlValues.h"

#include <QDateTime>
#include <QSqlField>

#include <mysql.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace quillmark {

namespace {

// How a column is bound and read back, as the Qt driver's prepared path does it: integers in
// their own binary form, dates and timestamps as MYSQL_TIME, the long types as themselves and
// everything else converted to text by the client library, into a buffer of the column's
// length (the library's number conversion depends on that length).
enum class TKind : quint8 { Integer, Time, Long, Text };

// What the text form takes: the digits straight from the bound value, or Qt's value.
enum class TForm : quint8 { Integer, Date, Timestamp, AsIs, Bytes, Careful };

// The long types the Qt driver binds as themselves; their length is known only per row.
bool isLong(int type)
{
    return type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB
           || type == MYSQL_TYPE_LONG_BLOB || type == 245 /* JSON */;
}

// Takes a Qt meta type id, not a MySQL type. The widest of these is eight bytes, which is the
// buffer describe() gives such a column.
bool isInteger(int id)
{
    return id == QMetaType::Char || id == QMetaType::UChar || id == QMetaType::Short
           || id == QMetaType::UShort || id == QMetaType::Int || id == QMetaType::UInt
           || id == QMetaType::LongLong || id == QMetaType::ULongLong;
}

// A buffer this large is allocated at once; longer texts grow to what a row needs.
constexpr unsigned long FirstLongBuffer = 1024;
// A column declared shorter than this gets its whole length at once. One of 1048575 bytes gets a
// buffer of 1048576, while one of 1048576 starts with 1024 and grows in refetchLong().
constexpr unsigned long LargestFixedBuffer = 1 << 20;

// The Qt driver's test of a bound value that goes in as NULL.
bool isNullBind(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // A variant can be non-null and still hold a null value, such as QVariant(QString()), so the
    // value inside is asked too. An empty string that is not null goes in as empty text, not as
    // NULL.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

// The statement's parameters bound as the Qt driver binds a value of each type.
struct TParams {
    // The binds point into the vectors below, so none of these may be resized once bind() has run,
    // and the whole object must live until the statement has been executed. Each vector has a slot
    // for each parameter, whichever of them its type uses.
    std::vector<MYSQL_BIND> binds;
    std::vector<my_bool> nulls;
    std::vector<QByteArray> bytes;
    std::vector<MYSQL_TIME> times;
    std::vector<qint64> numbers;
    std::vector<double> doubles;

    explicit TParams(const QVariantList& values)
        : binds(size_t(values.size()))
        , nulls(size_t(values.size()))
        , bytes(size_t(values.size()))
        , times(size_t(values.size()))
        , numbers(size_t(values.size()))
        , doubles(size_t(values.size()))
    {
        // The binds start zeroed (value-initialised), as the client library wants them.
        for (size_t i = 0; i < binds.size(); ++i)
            bind(i, values[qsizetype(i)]);
    }

    // Fills the bind of one parameter. The variant's type picks the buffer type even for a null
    // value; is_null then tells the library to ignore the buffer. An invalid variant ends in the
    // default case, as a null string.
    void bind(size_t i, const QVariant& v)
    {
        MYSQL_BIND& b = binds[i];
        nulls[i] = isNullBind(v);
        b.is_null = &nulls[i];
        switch (v.metaType().id()) {
        case QMetaType::QByteArray:
            // The copy kept in the vector owns the memory that the bind points to; a temporary
            // would be gone before the statement runs.
            bytes[i] = v.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            b.buffer = bytes[i].data();
            b.buffer_length = (unsigned long)bytes[i].size();
            break;
        case QMetaType::QTime:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            bindTime(i, v);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
            numbers[i] = v.metaType().id() == QMetaType::Int ? qint64(v.toInt()) : qint64(v.toUInt());
            b.buffer_type = MYSQL_TYPE_LONG;
            b.buffer = &numbers[i]; // little endian: the low four bytes
            b.buffer_length = sizeof(int);
            b.is_unsigned = v.metaType().id() != QMetaType::Int;
            break;
        case QMetaType::Bool:
            numbers[i] = v.toBool() ? 1 : 0;
            // One byte is sent, the low one of the number, which holds 0 or 1.
            b.buffer_type = MYSQL_TYPE_TINY;
            b.buffer = &numbers[i];
            b.buffer_length = sizeof(bool);
            break;
        case QMetaType::Double:
            doubles[i] = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &doubles[i];
            b.buffer_length = sizeof(double);
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // An unsigned value above the signed range keeps its bits: 18446744073709551615 is
            // stored as -1 and read back whole because is_unsigned is set.
            numbers[i] = v.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &numbers[i];
            b.buffer_length = sizeof(qint64);
            b.is_unsigned = v.metaType().id() == QMetaType::ULongLong;
            break;
        default:
            // Strings and every type without a case of its own go in as UTF-8 text, by the
            // variant's own conversion. A type that has no text form gives an empty string here.
            bytes[i] = v.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = bytes[i].data();
            b.buffer_length = (unsigned long)bytes[i].size();
            break;
        }
    }

    void bindTime(size_t i, const QVariant& v)
    {
        MYSQL_BIND& b = binds[i];
        MYSQL_TIME& t = times[i];
        // Fields that the type does not set stay zero, such as the hour of a date or the year of a
        // time.
        std::memset(&t, 0, sizeof t);
        QDate date;
        QTime time;
        const int id = v.metaType().id();
        if (id == QMetaType::QTime) {
            time = v.toTime();
            b.buffer_type = MYSQL_TYPE_TIME;
            t.time_type = MYSQL_TIMESTAMP_TIME;
        } else if (id == QMetaType::QDate) {
            date = v.toDate();
            b.buffer_type = MYSQL_TYPE_DATE;
            t.time_type = MYSQL_TIMESTAMP_DATE;
        } else {
            // The local date and time, as the driver sends them.
            const QDateTime dt = v.toDateTime();
            date = dt.date();
            time = dt.time();
            b.buffer_type = MYSQL_TYPE_DATETIME;
            t.time_type = MYSQL_TIMESTAMP_DATETIME;
        }
        // An invalid date or time would put -1 in these fields, but isNullBind() has then marked
        // the parameter as NULL and they are not used.
        if (id != QMetaType::QDate) {
            t.hour = uint(time.hour());
            t.minute = uint(time.minute());
            t.second = uint(time.second());
            // The library counts microseconds: 250 ms becomes 250000.
            t.second_part = ulong(time.msec()) * 1000;
        }
        if (id != QMetaType::QTime) {
            t.year = uint(date.year());
            t.month = uint(date.month());
            t.day = uint(date.day());
        }
        b.buffer = &t;
        b.buffer_length = sizeof(MYSQL_TIME);
    }
};

// Reserves 24 characters, writes the number and gives the rest back. The longest 64-bit numbers
// take 20 characters, sign included, so the conversion cannot run out of room; for 42 it uses 2
// and returns 22.
void appendDigits(TTextPacket& out, qint64 v, bool isUnsigned)
{
    char* p = out.grow(24);
    const auto r = isUnsigned ? std::to_chars(p, p + 24, quint64(v)) : std::to_chars(p, p + 24, v);
    out.shrinkBy(24 - (r.ptr - p));
    out.push(TTextPacket::Text);
}

// n digits of v at p, zero-padded.
void putDigits(char* p, uint v, int n)
{
    // Filled from the right, so 7 in two digits becomes "07". Digits beyond n are dropped, so the
    // caller must make sure that v fits.
    for (int i = n - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
}

} // namespace

// One entry of each list per column, in the same order. Once bindResult() has run, the binds hold
// addresses inside the entries and their buffers: the list must not be resized, and a buffer that
// grows has to be bound again.
struct TMysqlStatementStream::TColumns {
    struct TColumn {
        std::vector<char> buffer;
        // Set by each fetch to the full length of the value, which can be more than the buffer
        // holds; refetchLong() goes by that difference.
        unsigned long length = 0;
        my_bool null = 0;
        my_bool error = 0;
        // The kind says how the column is bound and read by value(), the form which way
        // appendText() takes.
        TKind kind = TKind::Text;
        TForm form = TForm::AsIs;
        QMetaType qt;
        bool isUnsigned = false;
    };
    std::vector<TColumn> list;
    std::vector<MYSQL_BIND> binds;
};

TMysqlStatementStream::TMysqlStatementStream()
    : m_columns(std::make_unique<TColumns>())
{}

std::unique_ptr<TResultReader> TMysqlStatementStream::run(const QSqlDatabase& db, const QString& sql,
                                                          const std::function<QVariantList()>& values,
                                                          std::shared_ptr<TCanceller> canceller)
{
    MYSQL* m = MysqlConnection(db);
    // Without a native connection nothing has been sent yet, and the caller gets a null reader
    // instead of an exception.
    if (!m)
        return nullptr;
    std::unique_ptr<TMysqlStatementStream> s(new TMysqlStatementStream);
    s->m_db = db;
    s->m_mysql = m;
    s->m_precision = db.numericalPrecisionPolicy();
    MYSQL_STMT* stmt = mysql_stmt_init(m);
    if (!stmt)
        throw TError(MysqlErrorText(mysql_error(m), "Unable to prepare statement"));
    // From here the stream owns the statement, so an exception below closes it through the
    // destructor.
    s->m_stmt = stmt;
    const QByteArray text = sql.toUtf8();
    if (mysql_stmt_prepare(stmt, text.constData(), (unsigned long)text.size()))
        throw TError(MysqlErrorText(mysql_stmt_error(stmt), "Unable to prepare statement"));
    // The columns as the statement describes them once prepared, as the Qt driver takes them
    // (a marker's column may be told otherwise after it ran).
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
    // Null for a statement that returns no columns, and also when the library fails to give them.
    if (meta) {
        s->describe(meta);
        mysql_free_result(meta);
    }
    s->execute(values());
    // Only a flag by now: what the pointer led to was freed above. The test comes after execute(),
    // so a statement without rows has taken effect before this throws.
    if (!meta)
        throw TError(QStringLiteral("Cursor not returned from Query"));
    s->bindResult();
    s->m_canceller = std::move(canceller);
    return s;
}

void TMysqlStatementStream::execute(const QVariantList& values)
{
    auto* stmt = static_cast<MYSQL_STMT*>(m_stmt);
    // The Qt driver binds nothing unless every marker has its value; the server then refuses.
    const unsigned long count = mysql_stmt_param_count(stmt);
    // With two markers and one value the list stays empty and nothing is bound; the same goes for
    // values given to a statement without markers. The object is a local of this method because
    // the library reads the bound memory during mysql_stmt_execute().
    TParams params(count > 0 && count == (unsigned long)values.size() ? values : QVariantList());
    if (!params.binds.empty() && mysql_stmt_bind_param(stmt, params.binds.data()))
        throw TError(MysqlErrorText(mysql_stmt_error(stmt), "Unable to bind value"));
    if (mysql_stmt_execute(stmt))
        throw TError(MysqlErrorText(mysql_stmt_error(stmt), "Unable to execute statement"));
}

// Fills the record and decides, once for all rows, how each column is bound and written. It must
// finish before meta is freed, since the field descriptions belong to it; names are copied into
// the record.
void TMysqlStatementStream::describe(MYSQL_RES* meta)
{
    const unsigned n = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    auto& columns = m_columns->list;
    columns.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD& f = fields[i];
        QSqlField q(QString::fromUtf8(f.name), MysqlQtType(f.type, f.flags), QString::fromUtf8(f.table));
        q.setSqlType(int(f.type));
        q.setRequired(IS_NOT_NULL(f.flags));
        q.setLength(int(f.length));
        q.setPrecision(int(f.decimals));
        q.setAutoValue(f.flags & AUTO_INCREMENT_FLAG);
        m_record.append(q);
        TColumns::TColumn& c = columns[i];
        c.qt = q.metaType();
        c.isUnsigned = f.flags & UNSIGNED_FLAG;
        const int id = c.qt.id();
        // Tested first, so that a long type gets the growing buffer whatever Qt type it maps to.
        if (isLong(f.type)) {
            c.kind = TKind::Long;
            c.buffer.resize(FirstLongBuffer);
            c.form = id == QMetaType::QByteArray ? TForm::Bytes : TForm::AsIs;
        } else if (f.type == MYSQL_TYPE_DATE || f.type == MYSQL_TYPE_DATETIME
                   || f.type == MYSQL_TYPE_TIMESTAMP) {
            c.kind = TKind::Time;
            c.buffer.resize(sizeof(MYSQL_TIME));
            c.form = f.type == MYSQL_TYPE_DATE ? TForm::Date : TForm::Timestamp;
        } else if (isInteger(id)) {
            c.kind = TKind::Integer;
            // Room for the widest integer; the library writes only as many bytes as the column's
            // own type takes.
            c.buffer.resize(8);
            c.form = TForm::Integer;
        } else {
            c.kind = TKind::Text;
            // One byte beyond the declared length, so even a column of declared length 0 has a
            // buffer. A declared length of 40 gives 41 bytes.
            c.buffer.resize(f.length < LargestFixedBuffer ? f.length + 1 : FirstLongBuffer);
            // Careful sends the column through value(), because its result is not simply the text
            // that arrived: a BIT column, or a Double column under a policy that turns the text
            // into a number. With HighPrecision the digits are passed on as they are.
            if (id == QMetaType::QByteArray)
                c.form = TForm::Bytes;
            else if (f.type == MYSQL_TYPE_BIT
                     || (id == QMetaType::Double && m_precision != QSql::HighPrecision))
                c.form = TForm::Careful;
            else
                c.form = TForm::AsIs;
        }
    }
    // Only types and signs are set here. The addresses follow in bindResult(), after the statement
    // has run.
    m_columns->binds.assign(n, MYSQL_BIND{});
    for (unsigned i = 0; i < n; ++i) {
        MYSQL_BIND& b = m_columns->binds[i];
        // Asking for a string makes the library convert the column, a decimal for instance; the
        // other kinds arrive in their own type.
        b.buffer_type = columns[i].kind == TKind::Text ? MYSQL_TYPE_STRING : fields[i].type;
        b.is_unsigned = columns[i].isUnsigned;
    }
}

// Points the binds at the current buffers and gives them to the statement. Called once after
// execution and again by refetchLong() whenever a buffer has been replaced.
void TMysqlStatementStream::bindResult()
{
    auto& columns = m_columns->list;
    for (size_t i = 0; i < columns.size(); ++i) {
        MYSQL_BIND& b = m_columns->binds[i];
        b.buffer = columns[i].buffer.data();
        b.buffer_length = (unsigned long)columns[i].buffer.size();
        b.length = &columns[i].length;
        b.is_null = &columns[i].null;
        b.error = &columns[i].error;
    }
    auto* stmt = static_cast<MYSQL_STMT*>(m_stmt);
    if (!columns.empty() && mysql_stmt_bind_result(stmt, m_columns->binds.data()))
        throw TError(MysqlErrorText(mysql_stmt_error(stmt), "Unable to bind outvalues"));
}

TMysqlStatementStream::~TMysqlStatementStream()
{
    // A reader destroyed half-read without abandon() sends no cancel, so freeing the result reads
    // the remaining rows here.
    finish();
}

void TMysqlStatementStream::finish()
{
    // A second call does nothing, which lets next() and abandon() finish early and the destructor
    // call this again.
    if (!m_stmt)
        return;
    auto* stmt = static_cast<MYSQL_STMT*>(m_stmt);
    // A session closed first has let go of its statements: this one is only freed.
    const bool live = stmt->mysql && MysqlConnection(m_db) == m_mysql;
    if (live)
        mysql_stmt_free_result(stmt); // what is left of the rows (nothing much once stopped)
    mysql_stmt_close(stmt);
    m_stmt = nullptr;
    // The buffers outlive the statement, but without a row isNull() answers true and value() gives
    // a null of the column's type.
    m_row = false;
}

// Completes the values that did not fit their buffers. A text of 5000 bytes in a buffer of 1024
// has length 5000: the buffer grows to that and the column is fetched again from offset 0, whole
// rather than only its tail. False means that the library could not deliver it.
bool TMysqlStatementStream::refetchLong()
{
    auto* stmt = static_cast<MYSQL_STMT*>(m_stmt);
    bool rebind = false;
    auto& columns = m_columns->list;
    for (size_t i = 0; i < columns.size(); ++i) {
        TColumns::TColumn& c = columns[i];
        // A value exactly as long as its buffer is complete: readers go by the length and need no
        // terminating zero. The length of a NULL says nothing, so it is skipped.
        if (c.null || c.length <= c.buffer.size() || (c.kind != TKind::Long && c.kind != TKind::Text))
            continue;
        // Buffers grow and are not shrunk again, so later rows up to this length arrive in one
        // fetch.
        c.buffer.resize(c.length);
        MYSQL_BIND& b = m_columns->binds[i];
        b.buffer = c.buffer.data();
        b.buffer_length = c.length;
        if (mysql_stmt_fetch_column(stmt, &b, unsigned(i), 0))
            return false;
        rebind = true;
    }
    // Growing may have moved the memory; without this the next fetch would write to the old
    // addresses.
    if (rebind)
        bindResult();
    return true;
}

bool TMysqlStatementStream::next()
{
    // Cleared first, so a fetch that brings nothing leaves no row behind to be read.
    m_row = false;
    if (m_end || !m_stmt)
        return false;
    auto* stmt = static_cast<MYSQL_STMT*>(m_stmt);
    const int rc = mysql_stmt_fetch(stmt);
    // Truncation is expected for long texts and is no error; refetchLong() finds the columns
    // concerned by their lengths.
    if (rc == 0 || rc == MYSQL_DATA_TRUNCATED) {
        // A text longer than its buffer: the rest of it from the same row.
        if (refetchLong()) {
            m_row = true;
            return true;
        }
    }
    m_end = true;
    // A failed refetchLong() also arrives here, with rc still 0 or truncated, and is reported like
    // a failed fetch. The text must be taken before finish() closes the statement that holds it.
    if (rc != MYSQL_NO_DATA)
        m_error = MysqlErrorText(mysql_stmt_error(stmt), "Unable to fetch data");
    finish();
    return false;
}

bool TMysqlStatementStream::isNull(int column)
{
    // Without a row each column counts as null. The column index is not checked against the list.
    return !m_row || m_columns->list[size_t(column)].null;
}

QVariant TMysqlStatementStream::value(int column)
{
    const TColumns::TColumn& c = m_columns->list[size_t(column)];
    // The null keeps the column's type, whereas TMysqlStream::value() gives an invalid variant.
    if (!m_row || c.null)
        return QVariant(c.qt);
    const int id = c.qt.id();
    const char* data = c.buffer.data();
    switch (c.kind) {
    case TKind::Integer: {
        // Copies as many bytes as the type has: an int takes the first four of the eight in the
        // buffer.
        QVariant v(c.qt, data);
        // Never a char: the Qt driver gives those as numbers.
        if (id == QMetaType::UChar)
            return v.toUInt();
        if (id == QMetaType::Char)
            return v.toInt();
        return v;
    }
    case TKind::Time: {
        const auto* t = reinterpret_cast<const MYSQL_TIME*>(data);
        // A zero date, 0000-00-00, becomes an invalid QDate.
        const QDate date(int(t->year), int(t->month), int(t->day));
        if (id == QMetaType::QDate)
            return date;
        // Microseconds are cut to milliseconds: 123999 becomes 123.
        const QTime time(int(t->hour), int(t->minute), int(t->second), int(t->second_part / 1000));
        return QDateTime(date, time);
    }
    case TKind::Long:
    case TKind::Text:
        break;
    }
    // After next() the length fits the buffer. It is passed on explicitly because the bytes may
    // contain zeros.
    const auto size = qsizetype(c.length);
    if (id == QMetaType::QByteArray)
        return QByteArray(data, size);
    QString val = QString::fromUtf8(data, size);
    if (id != QMetaType::Double)
        return val;
    bool ok = false;
    // Under a low precision policy a text that is no number gives an invalid variant. With
    // HighPrecision the result of the parse is unused and the text itself is returned, with all
    // its digits.
    const double d = val.toDouble(&ok);
    switch (m_precision) {
    case QSql::LowPrecisionInt32:
        return ok ? QVariant(QVariant(d).toInt()) : QVariant();
    case QSql::LowPrecisionInt64:
        return ok ? QVariant(QVariant(d).toLongLong()) : QVariant();
    case QSql::LowPrecisionDouble:
        return ok ? QVariant(d) : QVariant();
    case QSql::HighPrecision:
        break;
    }
    return val;
}

// Writes the value without building a QVariant where the bytes can be used directly. A case that
// returns has written it; one that breaks falls through to value() at the end, which is slower but
// handles each kind.
void TMysqlStatementStream::appendText(int column, TTextPacket& out)
{
    if (isNull(column)) {
        out.appendNull();
        return;
    }
    const TColumns::TColumn& c = m_columns->list[size_t(column)];
    const char* data = c.buffer.data();
    switch (c.form) {
    case TForm::Integer: {
        qint64 v = 0;
        switch (c.qt.id()) {
        case QMetaType::Char:
            v = *reinterpret_cast<const signed char*>(data);
            break;
        case QMetaType::UChar:
            v = *reinterpret_cast<const unsigned char*>(data);
            break;
        case QMetaType::Short:
            v = *reinterpret_cast<const qint16*>(data);
            break;
        case QMetaType::UShort:
            v = *reinterpret_cast<const quint16*>(data);
            break;
        case QMetaType::Int:
            v = *reinterpret_cast<const qint32*>(data);
            break;
        case QMetaType::UInt:
            v = *reinterpret_cast<const quint32*>(data);
            break;
        default:
            // The eight-byte types. An unsigned value above the signed range turns negative here,
            // but its bits are kept for appendDigits().
            std::memcpy(&v, data, sizeof v);
            break;
        }
        // Only the unsigned 64-bit type needs the flag: narrower unsigned values fit in qint64 as
        // they are.
        appendDigits(out, v, c.qt.id() == QMetaType::ULongLong);
        return;
    }
    case TForm::Date:
    case TForm::Timestamp: {
        const auto* t = reinterpret_cast<const MYSQL_TIME*>(data);
        const bool stamp = c.form == TForm::Timestamp;
        const int ms = int(t->second_part / 1000);
        // Direct output is for valid values only. A timestamp must also pass
        // MysqlKeepsLocalDigits(), and a date needs a year of four digits. A zero date fails the
        // test and goes through value().
        const bool plain = stamp ? QDate::isValid(int(t->year), int(t->month), int(t->day))
                                       && QTime::isValid(int(t->hour), int(t->minute), int(t->second), ms)
                                       && MysqlKeepsLocalDigits(int(t->year), int(t->month), int(t->day),
                                                                int(t->hour), int(t->minute), int(t->second))
                                 : QDate::isValid(int(t->year), int(t->month), int(t->day)) && t->year >= 1000
                                       && t->year <= 9999;
        if (!plain)
            break;
        // "2024-03-05" takes 10 characters, "2024-03-05 14:07:09" 19 and "2024-03-05 14:07:09.250"
        // 23. A fraction below one millisecond gives ms 0 and so the form of 19.
        const int size = !stamp ? 10 : ms ? 23 : 19;
        char* p = out.grow(size);
        putDigits(p, t->year, 4);
        p[4] = '-';
        putDigits(p + 5, t->month, 2);
        p[7] = '-';
        putDigits(p + 8, t->day, 2);
        if (stamp) {
            p[10] = ' ';
            putDigits(p + 11, t->hour, 2);
            p[13] = ':';
            putDigits(p + 14, t->minute, 2);
            p[16] = ':';
            putDigits(p + 17, t->second, 2);
            if (ms) {
                p[19] = '.';
                putDigits(p + 20, uint(ms), 3);
            }
        }
        out.push(TTextPacket::Text);
        return;
    }
    case TForm::AsIs:
        // Invalid UTF-8 is left to value(), where QString puts replacement characters in place of
        // the bad bytes.
        if (IsValidUtf8(data, qsizetype(c.length))) {
            out.append(data, qsizetype(c.length));
            return;
        }
        break;
    case TForm::Bytes:
        out.append(data, qsizetype(c.length), TTextPacket::Bytes);
        return;
    case TForm::Careful:
        break;
    }
    AppendValueText(value(column), out);
}

void TMysqlStatementStream::abandon()
{
    // After the last row or a failed fetch the statement is already closed and nothing must be
    // cancelled.
    if (m_end || !m_stmt)
        return;
    // Freeing a statement's unread rows reads them to their end; the server stops sending once
    // the statement is killed (from a connection of its own: this one is busy).
    if (m_canceller)
        m_canceller->cancelNow();
    // next() returns false from now on, and error() stays empty: giving up is not a failure.
    m_end = true;
    finish();
}

} // namespace quillmark
