/*
 * Turns values into packet text, either from a QVariant or by checking the driver's text and
 * copying it. The ISO functions test the text before they write, so a refusal leaves the packet as
 * it was and the caller can take Qt's way. Appending and parsing share the same date and time
 * checks, which keeps the texts and the values in step. A value written through grow() belongs to
 * no column until push() closes it.
 */
#include "db/UResultReader.h"

#include "db/TQuery.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <cstring>

namespace quillmark {

void AppendValueText(const QVariant& value, TTextPacket& out)
{
    if (!value.isValid() || value.isNull())
        out.appendNull();
    else if (value.metaType().id() == QMetaType::QByteArray)
        out.append(value.toByteArray(), TTextPacket::Bytes);
    else if (value.metaType().id() == QMetaType::Bool)
        out.append(value.toBool() ? QByteArrayLiteral("True") : QByteArrayLiteral("False"), TTextPacket::Boolean);
    else
        out.append(FieldText(value).toUtf8());
}

void TResultReader::appendText(int column, TTextPacket& out)
{
    // Asking for null first spares building a value that would be dropped.
    if (isNull(column))
        out.appendNull();
    else
        AppendValueText(value(column), out);
}

QSqlRecord TQtReader::record() const
{
    return m_query.record();
}

bool TQtReader::next()
{
    return m_query.next();
}

QString TQtReader::error() const
{
    return m_query.lastError().isValid() ? m_query.lastError().text().trimmed() : QString();
}

bool TQtReader::isNull(int column)
{
    return m_query.isNull(column);
}

QVariant TQtReader::value(int column)
{
    return m_query.value(column);
}

bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // No high bit in eight bytes means eight ASCII characters, skipped at once. A mixed
            // word advances by one character and the test is tried again from there. The memcpy is
            // needed because the text may start at any address.
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned cp = 0;
        // C0 and C1 could only start overlong forms of ASCII, so two-byte sequences begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and all its followers must fit: a three-byte lead with two bytes left
        // gives 2 <= 2 and fails before anything past the end is read.
        if (end - p <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            // Each follower adds six bits: E2 82 AC goes 2, 130, 8364, which is U+20AC.
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Refuses code points written longer than needed, such as E0 80 80, and those past the
        // Unicode range, such as F4 90 80 80.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        // Surrogates, noncharacters and the byte-order mark: the careful way decides.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE
            || cp == 0xFEFF)
            return false;
        p += more + 1;
    }
    return true;
}

} // namespace quillmark

namespace quillmark {

namespace {

// The caller must have checked that from + count characters exist; value holds a partial number
// when this returns false.
bool digitsAt(const char* p, int from, int count, int& value)
{
    value = 0;
    for (int i = from; i < from + count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// "yyyy-MM-dd" at the start of the text, a valid date; its parts in y, m and d.
bool dateParts(const char* p, qsizetype n, int& y, int& m, int& d)
{
    // The length test comes first so that the fixed positions can be read. Text after the tenth
    // character is allowed here, as timestamps need; February 30 and year 0 fail in isValid().
    return n >= 10 && p[4] == '-' && p[7] == '-' && digitsAt(p, 0, 4, y) && digitsAt(p, 5, 2, m)
           && digitsAt(p, 8, 2, d) && QDate::isValid(y, m, d);
}

bool isDate(const char* p, qsizetype n)
{
    int y, m, d;
    return dateParts(p, n, y, m, d);
}

// "hh:mm:ss" and up to three decimals; the length it takes, 0 when it is not such a time.
qsizetype timeLength(const char* p, qsizetype n, int& decimals)
{
    int h, m, s;
    if (n < 8 || p[2] != ':' || p[5] != ':' || !digitsAt(p, 0, 2, h) || !digitsAt(p, 3, 2, m)
        || !digitsAt(p, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return 0;
    decimals = 0;
    // Anything but a point after the seconds is left for the caller to judge: "10:20:30+00" gives
    // 8.
    if (n == 8 || p[8] != '.')
        return 8;
    qsizetype i = 9;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    decimals = int(i - 9);
    // "10:20:30.5" gives 10; a bare point or a fourth decimal gives 0, since a QTime holds only
    // milliseconds.
    return decimals >= 1 && decimals <= 3 ? i : 0;
}

void writeTime(const char* p, int decimals, TTextPacket& out)
{
    // Pads to three digits: ".5" is written as ".500", while ".000" is dropped and only eight
    // characters are written. The time must have passed timeLength(), and the caller must push()
    // afterwards.
    char ms[3] = {'0', '0', '0'};
    for (int i = 0; i < decimals; ++i)
        ms[i] = p[9 + i];
    const bool fraction = ms[0] != '0' || ms[1] != '0' || ms[2] != '0';
    char* to = out.grow(fraction ? 12 : 8);
    std::memcpy(to, p, 8);
    if (fraction) {
        to[8] = '.';
        std::memcpy(to + 9, ms, 3);
    }
}

} // namespace

bool ParseIsoDate(const char* p, qsizetype n, QDate& date)
{
    int y, m, d;
    if (n != 10 || !dateParts(p, n, y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool ParseIsoTime(const char* p, qsizetype n, QTime& time)
{
    int decimals = 0, h, m, s;
    if (timeLength(p, n, decimals) != n || !digitsAt(p, 0, 2, h) || !digitsAt(p, 3, 2, m)
        || !digitsAt(p, 6, 2, s))
        return false;
    int ms = 0;
    // Missing decimals count as zeros: ".5" runs 5, 50, 500.
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < decimals ? p[9 + i] - '0' : 0);
    time = QTime(h, m, s, ms);
    return true;
}

bool AppendIsoDate(const char* p, qsizetype n, TTextPacket& out)
{
    if (n != 10 || !isDate(p, n))
        return false;
    out.append(p, n);
    return true;
}

bool AppendIsoTime(const char* p, qsizetype n, TTextPacket& out)
{
    int decimals = 0;
    if (timeLength(p, n, decimals) != n)
        return false;
    writeTime(p, decimals, out);
    out.push(TTextPacket::Text);
    return true;
}

bool AppendIsoTimestamp(const char* p, qsizetype n, const char* zone, TTextPacket& out)
{
    // 19 is ten characters of date, a space and eight of time, so all the fixed positions below
    // exist.
    if (n < 19 || !isDate(p, n) || p[10] != ' ')
        return false;
    int decimals = 0;
    const qsizetype t = timeLength(p + 11, n - 11, decimals);
    if (t == 0)
        return false;
    const qsizetype rest = n - 11 - t;
    // What follows the time must be exactly the zone: "2024-05-01 10:20:30.5+00" has 24 - 11 - 10
    // = 3 characters left, equal to "+00". Without a zone nothing may follow.
    if (rest != (zone ? qsizetype(std::strlen(zone)) : 0)
        || (rest > 0 && std::memcmp(p + 11 + t, zone, size_t(rest)) != 0))
        return false;
    // All checks are done by now. The date with its space and the time are two writes closed by
    // one push, so they form a single value.
    std::memcpy(out.grow(11), p, 11);
    writeTime(p + 11, decimals, out);
    out.push(TTextPacket::Text);
    return true;
}

} // namespace quillmark
