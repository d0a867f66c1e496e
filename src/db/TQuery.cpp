/*
 * Runs one statement and hands its rows out in packets, as values or as text. setSQL stores the
 * lines and, when scanning is on, rebuilds the parameter list; open() binds the parameters, picks
 * a reader and describes the columns. fetch and fetchText then pull from that one reader, so rows
 * taken by one are gone for the other. endOfRows ends the reading, on success or failure. The
 * reader, Qt query, fields and adjustments belong to the open result and are dropped together by
 * close().
 */
#include "db/TQuery.h"

#include "base/TError.h"
#include "db/TDialect.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "db/UReaders.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlResult>

#include <cmath>

namespace quillmark {

namespace {

bool isLiteralChar(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

bool isNameDelimiter(QChar c)
{
    return c == u' ' || c == u',' || c == u';' || c == u')' || c == u'\r' || c == u'\n';
}

} // namespace

// Turns :name markers outside literals into ? and lists their names in order of appearance. A
// repeated name is listed again, since each ? needs its own value: "a = :x or b = :x" gives "a = ?
// or b = ?" with x, x.
TParsedSql PrepareParameters(const QString& text)
{
    TParsedSql out;
    out.sql.reserve(text.size());
    bool literal = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u':' && !literal) {
            // A double colon is PostgreSQL's cast, as in x::text. Both characters are consumed at
            // once, or the second would start a parameter.
            if (i + 1 < n && text[i + 1] == u':') {
                out.sql += QStringLiteral("::");
                i += 2;
                continue;
            }
            // The name runs to the first delimiter outside quotes. A quote directly after the
            // colon marks a quoted name, so :"my name" keeps its space and is listed as my name.
            qsizetype j = i + 1;
            bool quoted = false;
            while (j < n) {
                const QChar ch = text[j];
                if (isLiteralChar(ch)) {
                    literal = !literal;
                    if (j == i + 1)
                        quoted = true;
                } else if (!literal && isNameDelimiter(ch)) {
                    break;
                }
                ++j;
            }
            QString name = text.mid(i + 1, j - i - 1);
            if (quoted) {
                if (!name.isEmpty() && isLiteralChar(name.front()))
                    name.remove(0, 1);
                if (!name.isEmpty() && isLiteralChar(name.back()))
                    name.chop(1);
            }
            out.names.append(name);
            out.sql += u'?';
            // The delimiter that ended the name is copied here because the scan resumes after it:
            // ":id, 5" becomes "?, 5". At the end of the text there is none to copy.
            if (j < n)
                out.sql += text[j];
            i = j + 1;
            continue;
        }
        if (isLiteralChar(c))
            literal = !literal;
        out.sql += c;
        ++i;
    }
    return out;
}

QString FieldText(const QVariant& value)
{
    // NULL and an invalid value both give a null string, so the text alone does not tell NULL from
    // an empty value.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Milliseconds are written only when they are not zero, so a time of 10:15:00.000 shows as
        // 10:15:00.
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                             : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // The shortest digits that read back as the same double: 0.1 stays 0.1.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        // Byte for byte, so the text keeps every byte of the value.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

TQuery::TQuery(TSession& session, TScan scan)
    : ParamCheck(scan == TScan::Parameters), m_session(session)
{
}

TQuery::~TQuery()
{
    // Lets the reader abandon a half-read result before the members go.
    close();
}

QString TQuery::text() const
{
    QString t;
    // The last line gets its line break too.
    for (const QString& line : m_sql)
        t += line + QStringLiteral("\r\n");
    return t;
}

void TQuery::setSQL(const QStringList& lines)
{
    // An open result belongs to the old statement, so it goes before the text changes.
    close();
    m_sql = lines;
    if (!ParamCheck)
        return;
    // Types and values carry over to parameters of the same name in any case, so a changed
    // statement keeps what was already entered. A new name starts with the defaults of TParam.
    const QList<TParam> old = m_params;
    m_params.clear();
    for (const QString& name : PrepareParameters(text()).names) {
        TParam p;
        p.Name = name;
        for (const TParam& o : old) {
            if (o.Name.compare(name, Qt::CaseInsensitive) == 0) {
                p.DataType = o.DataType;
                p.Value = o.Value;
                break;
            }
        }
        m_params.append(p);
    }
}

// With a repeated name the first entry is returned. The pointer is good until the parameter list
// changes, as setSQL does.
TParam* TQuery::findParam(const QString& name)
{
    for (TParam& p : m_params) {
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

namespace {

// Converts the value's text to the declared type. Text that does not parse goes to the driver
// unchanged, so for an integer parameter " 12 " binds as 12 and "abc" stays "abc".
QVariant bindValue(const TParam& p)
{
    const int t = p.DataType;
    // No value with a known type binds NULL; with no type either, the parameter was not filled in,
    // which is an error.
    if (!p.Value.isValid()) {
        if (t == ftUnknown)
            throw TError(QStringLiteral("No value for parameter '%1'").arg(p.Name));
        return {};
    }
    const QString s = p.Value.toString();
    bool ok = false;
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
        const qlonglong v = s.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : p.Value;
    }
    case ftFloat: {
        const double v = s.trimmed().toDouble(&ok);
        return ok ? QVariant(v) : p.Value;
    }
    case ftBoolean: {
        const QString b = s.trimmed();
        if (b.compare(u"true", Qt::CaseInsensitive) == 0 || b == u"1")
            return true;
        if (b.compare(u"false", Qt::CaseInsensitive) == 0 || b == u"0")
            return false;
        return p.Value;
    }
    case ftDate: {
        const QDate d = QDate::fromString(s.trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : p.Value;
    }
    default:
        return s;
    }
}

} // namespace

void TQuery::open()
{
    close();
    if (!m_session.connected())
        throw TError(m_session.notConnectedText());
    try {
        // A statement the program built is never scanned for parameters, and goes in prepared so
        // that the driver refuses a second statement in it.
        const TParsedSql parsed = ParamCheck ? PrepareParameters(text()) : TParsedSql{text(), {}};
        // A driver that cancels statement handles needs the handle before the statement runs.
        TCanceller* canceller = m_session.canceller().get();
        // A canceller that works on statement handles rules out both driver streams below, because
        // the handle comes from a prepared Qt query.
        const bool publish = canceller && canceller->wantsStatement();
        // Running the text unprepared needs a scanned statement with no parameters and no handle
        // to publish.
        const bool direct = ParamCheck && parsed.names.isEmpty() && !publish;
        const TReaderChoice choice(m_session);
        if (DriverText && direct)
            m_reader = choice.stream(text());
        else if (DriverText && !publish)
            m_reader = choice.streamPrepared(parsed.sql, [&] { return boundValues(parsed); });
        // The driver's own client did not take the statement, so Qt runs it. The driver's reader
        // over the Qt query is tried first, then the general one, so a reader exists from here on.
        if (!m_reader) {
            exec(parsed, publish);
            if (DriverText)
                m_reader = choice.over(*m_query);
            if (!m_reader)
                m_reader = std::make_unique<TQtReader>(*m_query);
        }
    } catch (const TError& e) {
        // A failure that broke the connection: the session says so from now on.
        m_session.noteFailure(e.message());
        throw;
    }
    // Cleared only once a reader exists; after a failure above it stays true from close(), and
    // fetching returns no rows.
    m_eof = false;
    m_fetched = 0;
    describe();
}

void TQuery::exec(const TParsedSql& parsed, bool publish)
{
    auto q = std::make_unique<QSqlQuery>(m_session.db());
    q->setForwardOnly(true);
    bool ok = false;
    const bool binds = !ParamCheck;
    // The same condition as a direct run in open(): nothing to bind and no handle wanted. The
    // other cases need prepare.
    if (!binds && parsed.names.isEmpty() && !publish) {
        ok = q->exec(text());
    } else {
        if (!q->prepare(parsed.sql))
            throw TError(q->lastError().text().trimmed());
        for (const QVariant& v : boundValues(parsed))
            q->addBindValue(v);
        TCanceller* canceller = m_session.canceller().get();
        // The handle exists once prepare has succeeded, and another thread may need it while exec
        // blocks, so it is published between the two.
        if (publish)
            canceller->setStatement(q->result()->handle());
        ok = q->exec();
        // Withdrawn before the result is checked, so a failed statement does not leave its handle
        // with the canceller.
        if (publish)
            canceller->setStatement({});
    }
    if (!ok)
        throw TError(q->lastError().text().trimmed());
    // Known only after the run: a statement that returns no rows has already been executed when
    // this is thrown.
    if (!q->isSelect())
        throw TError(QStringLiteral("Cursor not returned from Query"));
    // Stored last, so a failure in this method leaves m_query empty.
    m_query = std::move(q);
}

QVariantList TQuery::boundValues(const TParsedSql& parsed)
{
    // A statement that is not scanned takes its values from m_binds and has no names, so the loop
    // below does not run.
    QVariantList values = ParamCheck ? QVariantList() : m_binds;
    for (qsizetype k = 0; k < parsed.names.size(); ++k) {
        const TParam* p = nullptr;
        // Matching by position first lets a repeated name carry a separate value at each place.
        // When the list no longer lines up with the statement, the lookup by name takes over.
        if (k < m_params.size() && m_params[k].Name == parsed.names[k])
            p = &m_params[k];
        else
            p = findParam(parsed.names[k]);
        if (!p)
            throw TError(QStringLiteral("No value for parameter '%1'").arg(parsed.names[k]));
        values.append(bindValue(*p));
    }
    return values;
}

void TQuery::describe()
{
    // The Qt query is there unless the driver's own client ran the statement.
    m_fields = m_session.dialect().describe(m_reader->record(), m_query.get());
    // Runs parallel to m_fields, one entry per column, so both are indexed by the same column
    // number.
    m_adjust.clear();
    for (const TFieldDef& d : std::as_const(m_fields)) {
        TAdjust adjust = TAdjust::None;
        if (d.DataType == ftBoolean)
            adjust = TAdjust::Boolean;
        else if (d.DataType == ftFMTBcd && m_session.dialect().decimalsComeAsDoubles())
            adjust = TAdjust::Scale;
        m_adjust.append(adjust);
    }
}

// Called only for columns whose adjustment is not None, so whatever passes the Boolean case is a
// fixed-point value to be scaled.
QVariant TQuery::adjusted(int column, QVariant value) const
{
    const int id = value.metaType().id();
    if (m_adjust[column] == TAdjust::Boolean) {
        // Only 0 and 1: a MySQL tinyint(1) may hold other numbers, which stay numbers.
        const bool integer = id == QMetaType::Int || id == QMetaType::LongLong
                             || id == QMetaType::UInt || id == QMetaType::ULongLong
                             || id == QMetaType::Short || id == QMetaType::Char
                             || id == QMetaType::SChar || id == QMetaType::UChar;
        // For a Boolean column 0 becomes false and 1 becomes true, while 5 is returned as the
        // number 5.
        if (integer && (value.toLongLong() == 0 || value.toLongLong() == 1))
            return QVariant(value.toLongLong() == 1);
        return value;
    }
    // A value that is no finite number is returned untouched. Otherwise the result is text with
    // the column's decimals: 12.5 with Size 2 becomes "12.50".
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return value;
    // The nearest double of a value with this scale prints back as the server's digits.
    return QString::number(v, 'f', m_fields[column].Size);
}

void TQuery::close()
{
    // A result read to its end, or ended by an error, has set m_eof and needs no abandoning.
    if (m_reader && !m_eof)
        m_reader->abandon();
    // The reader goes before the query because it may be reading from it.
    m_reader.reset();
    m_query.reset();
    m_fields.clear();
    m_adjust.clear();
    m_lastPacket.clear();
    m_eof = true;
    m_fetched = 0;
}

int TQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Called when next() gives no row, to tell a normal end from a failure by the reader's error text.
// It returns true in both cases or throws, so the calling loops stop here either way.
bool TQuery::endOfRows(QString* error)
{
    const QString text = m_reader->error();
    // Set before the error is examined, so later fetches return nothing even when this call
    // throws.
    m_eof = true;
    if (text.isEmpty())
        return true;
    // The session is told before the error is passed on, whether it is thrown or stored for the
    // caller.
    m_session.noteFailure(text);
    if (!error)
        throw TError(text);
    *error = text;
    return true;
}

// Returns up to maxRows rows; a shorter packet means the end or a failure. With an error pointer
// the rows read before the failure are still returned, whereas without one the exception discards
// them.
TRowPacket TQuery::fetch(int maxRows, QString* error)
{
    TRowPacket rows;
    if (!m_reader || m_eof)
        return rows;
    const int columns = int(m_fields.size());
    while (rows.size() < maxRows) {
        if (!m_reader->next() && endOfRows(error))
            break;
        // The row starts at full width, and a NULL leaves its cell as constructed.
        TRow row(columns);
        for (int c = 0; c < columns; ++c) {
            if (!m_reader->isNull(c))
                row[c] = m_adjust[c] == TAdjust::None ? m_reader->value(c)
                                                      : adjusted(c, m_reader->value(c));
        }
        rows.append(std::move(row));
        ++m_fetched;
    }
    // Kept by this method only; fetchText does not touch it, and close() clears it.
    m_lastPacket = rows;
    return rows;
}

TTextPacket TQuery::fetchText(int maxRows, QString* error)
{
    const int columns = int(m_fields.size());
    // The packet knows its column count even when no rows follow.
    TTextPacket rows(columns);
    if (!m_reader || m_eof)
        return rows;
    rows.reserve(qsizetype(maxRows) * columns * 12, maxRows * columns);
    for (int n = 0; n < maxRows; ++n) {
        if (!m_reader->next() && endOfRows(error))
            break;
        for (int c = 0; c < columns; ++c) {
            // Cells are appended in column order, so each branch has to add one cell, NULL
            // included, or later cells would shift. Columns without adjustment go straight from
            // the reader to the packet.
            if (m_adjust[c] == TAdjust::None)
                m_reader->appendText(c, rows);
            else if (m_reader->isNull(c))
                rows.appendNull();
            else
                AppendValueText(adjusted(c, m_reader->value(c)), rows);
        }
        ++m_fetched;
    }
    return rows;
}

} // namespace quillmark
