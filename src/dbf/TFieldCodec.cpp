/*
 * Converts a field between its bytes in a record buffer and text in the user's formats, choosing
 * the layout by the one-letter field type. Reads and writes go through the part of the field that
 * the record holds, since a short record may end inside it. Writing parses and measures the text
 * before it touches the buffer, so a value refused with TDbfError leaves the old bytes in place.
 * takeUserFormats must run before character fields are read or written, because the code page
 * pointer is empty until then.
 */
#include "dbf/TFieldCodec.h"

#include "dbf/TCodePage.h"
#include "dbf/TDbfError.h"
#include "dbf/TDecimal.h"
#include "dbf/UTrimBytes.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmark::dbf {

namespace {

bool allZero(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The bytes of f that the record holds (a short record holds fewer than f.length).
int available(const TDbfField& f, TRecordBytes rec)
{
    // A field at offset 10 with length 8 in a 14-byte record has 4 bytes; one that starts past the
    // end has 0, not a negative count.
    return std::clamp(rec.size - f.offset, 0, f.length);
}

void store(const TDbfField& f, const char* bytes, int len, QByteArray& rec)
{
    // Bytes of the field after len keep their old content, so a caller with a shorter value clears
    // the field first.
    std::memcpy(rec.data() + f.offset, bytes, size_t(std::min(len, available(f, rec))));
}

QString tooLong(qsizetype size, int length)
{
    return QStringLiteral("Field data too long :%1 (must be between 1 and %2).").arg(size).arg(length);
}

void storeDigits(const TDbfField& f, const std::string& text, QByteArray& rec)
{
    // The length is checked before the clear, so a number that is too long does not blank the
    // field.
    if (qsizetype(text.size()) > f.length)
        throw TDbfError(tooLong(qsizetype(text.size()), f.length));
    TFieldCodec::clear(f, rec);
    // Numbers are right-aligned: "12.50" in a field of length 8 starts at position 3, after three
    // blanks.
    const int start = f.length - int(text.size());
    // All or nothing: in a record too short for the last digit the field stays blank, as a cut
    // number would read as another value.
    if (start + int(text.size()) <= available(f, rec))
        std::memcpy(rec.data() + f.offset + start, text.data(), text.size());
}

bool parseBoolean(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
        || t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")
        || t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return false;
    throw TDbfError(notValid(text, "boolean value"));
}

qint32 parseInteger(const QString& text, QChar point, QChar group)
{
    TDecimal d;
    // A number whose parsed scale is not 0 is refused here, not rounded.
    bool ok = parseDecimal(text, point, group, d) && d.scale == 0;
    qint64 v = 0;
    if (ok) {
        const std::string s = d.fixed(0);
        // The longest 32-bit value, "-2147483648", has 11 characters. The limit also keeps stoll
        // from overflowing; the range is checked after it.
        ok = s.size() <= 11;
        if (ok)
            v = std::stoll(s);
        ok = ok && v >= INT32_MIN && v <= INT32_MAX;
    }
    if (!ok)
        throw TDbfError(notValid(text, "integer value"));
    return qint32(v);
}

// Binary numbers are stored big-endian with the sign bit flipped, so that they sort as bytes.
QString binaryText(const TDbfField& f, const char* raw, int avail, QChar point, const TDateFormats& dates)
{
    const int size = f.type == 'O' || f.type == '@' ? 8 : 4;
    // All zero bytes mean no value. A stored integer 0 is 80 00 00 00 and so stays distinct from
    // it.
    if (avail < size || allZero(raw, size))
        return {};
    // 80 00 00 05 gives 5 and 7F FF FF FF gives -1.
    if (size == 4)
        return QString::number(qint32(qFromBigEndian<quint32>(raw) ^ 0x80000000u));
    quint64 bits = qFromBigEndian<quint64>(raw);
    // Undoes storeDouble's sortable form: a set top bit marks a positive number with only its sign
    // bit changed, a clear one a negative number with all bits inverted.
    if (f.type == 'O')
        bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    // A timestamp is a plain big-endian double, written by storeDouble with sortable off, so its
    // bits are used as they are.
    if (f.type == '@')
        return timestampText(v, dates);
    return std::isfinite(v) ? doubleText(v, point) : QString();
}

void storeDouble(const TDbfField& f, double v, bool sortable, QByteArray& rec)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    // Inverting all bits of a negative number makes larger magnitudes sort first: 1.0 becomes
    // BFF0000000000000 and -1.0 becomes 400FFFFFFFFFFFFF. The signbit test sends -0.0 down the
    // negative branch, so that it reads back as -0.0.
    if (sortable)
        bits = (v >= 0 && !std::signbit(v)) ? bits | 0x8000000000000000ull : ~bits;
    char out[8];
    qToBigEndian<quint64>(bits, out);
    store(f, out, 8, rec);
}

} // namespace

TFieldCodec::TFieldCodec() = default;

TFieldCodec::~TFieldCodec() = default;

void TFieldCodec::takeUserFormats()
{
    const QLocale locale = QLocale::system();
    m_page = TCodePage::oem();
    // The parsers take a single character, so a longer or empty locale separator falls back to "."
    // for the point and to a null character for the group.
    m_decimalPoint = locale.decimalPoint().size() == 1 ? locale.decimalPoint().at(0) : QLatin1Char('.');
    m_groupSeparator = locale.groupSeparator().size() == 1 ? locale.groupSeparator().at(0) : QChar(0);
    m_dates.takeLocale(locale);
}

QString TFieldCodec::text(const TDbfField& f, TRecordBytes rec) const
{
    const int avail = available(f, rec);
    const char* raw = rec.data + f.offset;
    switch (f.type) {
    case 'D':
        return m_dates.storedText(raw, avail);
    case '+':
    case 'I':
    case 'O':
    case '@':
        return binaryText(f, raw, avail, m_decimalPoint, m_dates);
    case 'C':
    case 'N':
    case 'F':
    case 'L':
        break;
    default:
        return {}; // memo fields and unknown letters
    }
    const char* p = raw;
    int n = avail;
    trimBytes(p, n);
    if (n == 0)
        return {};
    if (f.type == 'C')
        return m_page->decode(p, n);
    // Whatever other character is left after trimming reads as False.
    if (f.type == 'L')
        return (p[0] == 'T' || p[0] == 't') ? QStringLiteral("True") : QStringLiteral("False");
    return storedNumberText(p, n, f.type == 'N' && f.decimals == 0, m_decimalPoint);
}

bool TFieldCodec::isNull(const TDbfField& f, TRecordBytes rec) const
{
    const int avail = available(f, rec);
    const char* p = rec.data + f.offset;
    // A binary field held only in part is null, in step with binaryText, which gives no text for
    // it.
    if (f.isBinary())
        return avail < f.length || allZero(p, avail);
    // Asking text() keeps the two in agreement: a date is null exactly when it shows as empty.
    if (f.type == 'D')
        return text(f, rec).isEmpty();
    int n = avail;
    trimBytes(p, n);
    return n == 0;
}

bool TFieldCodec::wholeNumber(const TDbfField& f, TRecordBytes rec, qint64& value)
{
    if (f.type != 'N' || f.decimals != 0)
        return false;
    const char* p = rec.data + f.offset;
    int n = available(f, rec);
    trimBytes(p, n);
    return n > 0 && storedWholeNumber(p, n, value);
}

bool TFieldCodec::date(const TDbfField& f, TRecordBytes rec, QDate& value)
{
    if (f.type != 'D')
        return false;
    value = storedDate(rec.data + f.offset, available(f, rec));
    return value.isValid();
}

void TFieldCodec::setText(const TDbfField& f, const QString& text, QByteArray& rec) const
{
    switch (f.type) {
    case 'C': {
        char buf[254];
        // Encoding comes before the clear, so an exception there leaves the old text. The clear
        // then supplies the blanks behind a shorter text.
        const qsizetype n = m_page->encode(text, buf, f.length);
        clear(f, rec);
        store(f, buf, int(n), rec);
        return;
    }
    case 'N': {
        TDecimal d;
        if (!parseDecimal(text, m_decimalPoint, m_groupSeparator, d))
            throw TDbfError(notValid(text, f.decimals == 0 ? "integer value" : "floating point value"));
        // Digits beyond the field's decimals would be rounded away: another number.
        const size_t cut = size_t(std::max(d.scale - f.decimals, 0));
        // With 2 decimals, digits "1250" at scale 3 have cut 1 and pass, as the dropped digit is
        // 0; "1255" is refused. The min covers numbers with fewer digits than cut: "5" at scale 4
        // has cut 2, and the search starts at its first digit.
        if (cut > 0
            && d.digits.find_first_not_of('0', d.digits.size() - std::min(cut, d.digits.size()))
                   != std::string::npos) {
            if (f.decimals == 0)
                throw TDbfError(notValid(text, "integer value"));
            throw TDbfError(
                QStringLiteral("'%1' has more than the field's %2 decimals").arg(text).arg(f.decimals));
        }
        storeDigits(f, d.fixed(f.decimals), rec);
        return;
    }
    case 'F': {
        const double v = parseDouble(text, m_decimalPoint, m_groupSeparator);
        storeRightAligned(f, floatFieldText(v, f.length), rec);
        return;
    }
    case 'L': {
        const char c = parseBoolean(text) ? 'T' : 'F';
        store(f, &c, 1, rec);
        return;
    }
    case 'D':
    case '@': {
        QDate date;
        QTime time(0, 0);
        // The time starts at midnight for text that gives only a date. The year limits keep the
        // date to four year digits, which fit the eight characters of a stored date.
        if (!m_dates.parse(QStringView(text).trimmed(), date, time) || !date.isValid() || date.year() < 1
            || date.year() > 9999)
            throw TDbfError(notValid(text, f.type == 'D' ? "date" : "date and time"));
        if (f.type == 'D') {
            char s[8];
            storeDate(date, s);
            store(f, s, 8, rec);
        } else {
            storeDouble(f, timestampMs(date, time), false, rec);
        }
        return;
    }
    case '+':
    case 'I': {
        char out[4];
        qToBigEndian<quint32>(quint32(parseInteger(text, m_decimalPoint, m_groupSeparator)) ^ 0x80000000u,
                              out);
        store(f, out, 4, rec);
        return;
    }
    case 'O':
        storeDouble(f, parseDouble(text, m_decimalPoint, m_groupSeparator), true, rec);
        return;
    default:
        throw TDbfError(QStringLiteral("Field '%1' has a type that cannot be written").arg(f.name));
    }
}

void TFieldCodec::clear(const TDbfField& f, QByteArray& rec)
{
    // The fill is what isNull takes for no value: zeros in binary fields, blanks in the others.
    std::memset(rec.data() + f.offset, f.isBinary() ? 0 : ' ', size_t(available(f, rec)));
}

void TFieldCodec::storeRightAligned(const TDbfField& f, const QString& text, QByteArray& rec)
{
    if (text.size() > f.length)
        throw TDbfError(tooLong(text.size(), f.length));
    clear(f, rec);
    const int start = f.length - int(text.size());
    // As in storeDigits, a record that ends inside the field leaves it blank.
    if (start + text.size() > available(f, rec))
        return;
    char* dst = rec.data() + f.offset + start;
    // Each UTF-16 unit is narrowed to one byte without the code page, so the text must be plain
    // ASCII, as number text is.
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = char(text[i].unicode());
}

quint32 TFieldCodec::memoBlock(const TDbfField& f, TRecordBytes rec)
{
    const char* p = rec.data + f.offset;
    int n = available(f, rec);
    trimBytes(p, n);
    quint64 block = 0;
    // Blank bytes skip the loop and give 0, the same answer as for a non-digit. Checking the limit
    // after each digit keeps block far from overflowing 64 bits, however long the field is.
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return 0;
        block = block * 10 + quint64(p[i] - '0');
        if (block > 0xFFFFFFFFull)
            return 0;
    }
    return quint32(block);
}

void TFieldCodec::numberAutoInc(TDbfField& f, QByteArray& rec)
{
    if (f.type != '+' || f.offset + 4 > rec.size())
        return;
    char* p = rec.data() + f.offset;
    // Zero bytes mark an unnumbered field. With a next value of 7 it gets 7, stored as 80 00 00
    // 07, and the next becomes 8; numbering starts at 1 even when the next value is 0.
    if (allZero(p, 4)) {
        const quint32 value = std::max<quint32>(f.autoIncNext, 1);
        qToBigEndian<quint32>(value ^ 0x80000000u, p);
        f.autoIncNext = value + 1;
    } else {
        const qint32 value = qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u);
        // A number already present moves the counter only forward: 12 with a next value of 7 makes
        // it 13, while 3 or a negative number leaves it.
        if (value >= 0 && quint32(value) >= f.autoIncNext)
            f.autoIncNext = quint32(value) + 1;
    }
}

} // namespace quillmark::dbf
