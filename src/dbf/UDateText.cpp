/*
 * Converts dates and times between text, the eight-digit form of date fields and the millisecond
 * count of timestamps. takeLocale has to come before the other TDateFormats methods, as it picks
 * the formats and compiles the first into parts. Text is written from those parts when the format
 * allows it and by QDate::toString otherwise, while parse tries ISO text before the locale's
 * formats. Stored fields that the inline storedDate does not settle end in storedDateSlow, which
 * copes with blanks, missing parts and short years.
 */
#include "dbf/UDateText.h"

#include <algorithm>
#include <cmath>

namespace quillmark::dbf {

namespace {

constexpr qint64 MsPerDay = 86400000;

// Julian day of 1 January of year 1, which the timestamps count as day 1.
const qint64 FirstDay = QDate(1, 1, 1).toJulianDay();

// Takes ASCII digits only, so a sign or blank fails. The length test lets callers pass positions
// past the end.
bool parseInt(QStringView s, int from, int len, int& out)
{
    if (from + len > s.size())
        return false;
    int v = 0;
    for (int i = from; i < from + len; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
}

// Writes v in decimal, zero-padded to width digits; returns the end.
char16_t* putNumber(char16_t* out, int v, int width)
{
    char16_t buf[12];
    int n = 0;
    // Digits come out last first and are turned round below. The do loop gives 0 one digit; 7 at
    // width 2 becomes 07, and 2024 at width 2 keeps its four digits. v must not be negative.
    do {
        buf[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i)
        *out++ = u'0';
    while (n > 0)
        *out++ = buf[--n];
    return out;
}

} // namespace

bool parseIso(QStringView s, QDate& date, QTime& time, bool& hasTime)
{
    int y, mo, d;
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || !parseInt(s, 0, 4, y) || !parseInt(s, 5, 2, mo)
        || !parseInt(s, 8, 2, d))
        return false;
    date = QDate(y, mo, d);
    if (!date.isValid())
        return false;
    hasTime = false;
    time = QTime(0, 0);
    if (s.size() == 10)
        return true;
    if (s[10] != u'T' && s[10] != u' ')
        return false;
    int h, mi, sec = 0, ms = 0;
    if (s.size() < 16 || s[13] != u':' || !parseInt(s, 11, 2, h) || !parseInt(s, 14, 2, mi))
        return false;
    qsizetype pos = 16;
    if (pos < s.size() && s[pos] == u':') {
        if (!parseInt(s, 17, 2, sec))
            return false;
        pos = 19;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            // Fraction digits weigh 100, 10, 1 and then 0: .5 gives 500 ms, .12 gives 120, and
            // .1239 gives 123 with the rest read but dropped.
            int scale = 100;
            for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos) {
                ms += (s[pos].unicode() - u'0') * scale;
                scale /= 10;
            }
        }
    }
    // One closing Z is accepted without shifting the time; an offset such as +02:00 is refused.
    if (pos != s.size() && !(s.size() - pos == 1 && s[pos] == u'Z'))
        return false;
    time = QTime(h, mi, sec, ms);
    hasTime = true;
    return time.isValid();
}

void TDateFormats::takeLocale(const QLocale& locale)
{
    m_formats.clear();
    if (locale.language() == QLocale::C) {
        m_formats << QStringLiteral("yyyy-MM-dd");
    } else {
        const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
        QString full = shortFormat;
        if (!full.contains(QLatin1String("yyyy")))
            full.replace(QLatin1String("yy"), QLatin1String("yyyy")); // never lose the century
        // The four-digit form goes first because the first entry is the one written. For dd.MM.yy
        // that is dd.MM.yyyy, and the short form stays readable behind it.
        m_formats << full;
        if (shortFormat != full)
            m_formats << shortFormat;
    }
    m_format = m_formats.first();
    m_simple = compile(m_format);
}

// Days, months (numbers or names), four-digit years, quoted and other non-letter text are written
// by the parts; any other format goes through QDate::toString.
bool TDateFormats::compile(const QString& fmt)
{
    m_parts.clear();
    for (int m = 1; m <= 12; ++m) {
        m_monthNames[0][m - 1] = QLocale::c().monthName(m, QLocale::ShortFormat);
        m_monthNames[1][m - 1] = QLocale::c().monthName(m, QLocale::LongFormat);
    }
    int length = 0;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        if (c == u'\'') {
            // 'text' alone; doubled quotes and open ends are QDate::toString's
            const qsizetype close = fmt.indexOf(u'\'', i + 1);
            if (run != 1 || close < 0 || (close + 1 < fmt.size() && fmt[close + 1] == u'\''))
                return false;
            m_parts.push_back({'t', 0, fmt.mid(i + 1, close - i - 1)});
            length += int(close - i - 1);
            i = close + 1;
            continue;
        }
        // Weekday names, two-digit years and other letters return false below. The parts are then
        // incomplete, but m_simple becomes false and the writers are not used.
        if ((c == u'd' || c == u'M') && run <= 2)
            m_parts.push_back({char(c.unicode()), int(run), {}});
        else if (c == u'M' && run <= 4)
            m_parts.push_back({'N', int(run), {}});
        else if (c == u'y' && run == 4)
            m_parts.push_back({'y', 4, {}});
        else if (c.isLetter())
            return false;
        else
            m_parts.push_back({'t', 0, fmt.mid(i, run)});
        // An upper bound, not the real length: a number or month name counts as 10, so dd.MM.yyyy
        // counts as 32. The writers fill fixed buffers unchecked and rely on this sum staying
        // within MaxLength.
        length += m_parts.back().kind == 't' ? int(run) : 10;
        i += run;
    }
    return length <= MaxLength;
}

int TDateFormats::write(char16_t* out, int y, int m, int d) const
{
    char16_t* w = out;
    for (const TPart& part : m_parts) {
        switch (part.kind) {
        case 'd':
            w = putNumber(w, d, part.width);
            break;
        case 'M':
            w = putNumber(w, m, part.width);
            break;
        case 'y':
            w = putNumber(w, y, 4);
            break;
        default: {
            const QString& text = part.kind == 'N' ? m_monthNames[part.width - 3][m - 1] : part.text;
            std::char_traits<char16_t>::copy(w, reinterpret_cast<const char16_t*>(text.constData()),
                                             size_t(text.size()));
            w += text.size();
        }
        }
    }
    return int(w - out);
}

// The same from the eight stored digits of a four-digit year, which need no arithmetic.
int TDateFormats::writeDigits(char16_t* out, const char* raw, int m) const
{
    char16_t* w = out;
    for (const TPart& part : m_parts) {
        if (part.kind == 'd' || part.kind == 'M') {
            // Month digits sit at 4 and 5, day digits at 6 and 7. At width 1 a leading zero is
            // dropped, so 20240307 in d.M.yyyy gives 7.3.2024.
            const char* two = raw + (part.kind == 'M' ? 4 : 6);
            if (part.width == 2 || two[0] != '0')
                *w++ = char16_t(two[0]);
            *w++ = char16_t(two[1]);
        } else if (part.kind == 'y') {
            for (int i = 0; i < 4; ++i)
                *w++ = char16_t(raw[i]);
        } else {
            const QString& text = part.kind == 'N' ? m_monthNames[part.width - 3][m - 1] : part.text;
            std::char_traits<char16_t>::copy(w, reinterpret_cast<const char16_t*>(text.constData()),
                                             size_t(text.size()));
            w += text.size();
        }
    }
    return int(w - out);
}

QString TDateFormats::written(int y, int m, int d) const
{
    char16_t buf[MaxLength];
    return QString(reinterpret_cast<const QChar*>(buf), write(buf, y, m, d));
}

QString TDateFormats::format(const QDate& date) const
{
    int y, m, d;
    date.getDate(&y, &m, &d);
    // putNumber can't write a negative year, and the upper limit keeps the year within the ten
    // places compile allows for it.
    if (!m_simple || y < 0 || y > 99999999)
        return date.toString(m_format);
    return written(y, m, d);
}

QString TDateFormats::storedText(const char* raw, int avail) const
{
    // Eight digits of a four-digit year, as nearly every file stores them: the text straight
    // from the digits, without a date object.
    if (m_simple && avail >= 8) {
        int v[8];
        bool digits = true;
        for (int i = 0; i < 8 && digits; ++i) {
            digits = raw[i] >= '0' && raw[i] <= '9';
            v[i] = raw[i] - '0';
        }
        if (digits) {
            const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
            const int m = v[4] * 10 + v[5];
            const int d = v[6] * 10 + v[7];
            // The validity test also keeps m within the month names. Digits that form no date,
            // such as 20240230, go on to storedDate and end as empty text.
            if (y >= 1000 && QDate::isValid(y, m, d)) {
                char16_t buf[MaxLength];
                return QString(reinterpret_cast<const QChar*>(buf), writeDigits(buf, raw, m));
            }
        }
    }
    const QDate date = storedDate(raw, avail);
    return date.isValid() ? format(date) : QString();
}

bool TDateFormats::parse(QStringView text, QDate& date, QTime& time) const
{
    bool hasTime = false;
    if (parseIso(text, date, time, hasTime))
        return true;
    const QString t = text.toString();
    // parseIso may have set these before it gave up, so both start again.
    date = QDate();
    time = QTime(0, 0);
    for (const QString& fmt : m_formats) {
        date = QDate::fromString(t, fmt);
        if (date.isValid())
            return true;
        // date and time: try each blank as the place where the time starts
        for (qsizetype sp = t.indexOf(QLatin1Char(' ')); sp > 0; sp = t.indexOf(QLatin1Char(' '), sp + 1)) {
            // For 7 March 2024 14:30 in d MMMM yyyy, the first two blanks leave no complete date;
            // the third gives the date on its left and 14:30 for the time formats.
            const QDate d = QDate::fromString(t.left(sp), fmt);
            if (!d.isValid())
                continue;
            const QString rest = t.mid(sp + 1).trimmed();
            for (const char* tf : {"H:mm:ss.zzz", "H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP"}) {
                const QTime tt = QTime::fromString(rest, QLatin1String(tf));
                if (tt.isValid()) {
                    date = d;
                    time = tt;
                    return true;
                }
            }
        }
    }
    return false;
}

QString TDateFormats::timestampText(const QDate& date, int msOfDay) const
{
    const QTime time = QTime::fromMSecsSinceStartOfDay(msOfDay);
    int y, m, d;
    date.getDate(&y, &m, &d);
    char16_t buf[MaxLength + 16];
    char16_t* w = buf;
    if (m_simple && y >= 0 && y <= 99999999) {
        w += write(w, y, m, d);
    } else {
        const QString day = date.toString(m_format);
        // QDate::toString is not bound by MaxLength, so an overlong day is joined as strings
        // instead of being copied into buf.
        if (day.size() > MaxLength)
            return day + QLatin1Char(' ') + time.toString(time.msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss");
        std::char_traits<char16_t>::copy(w, reinterpret_cast<const char16_t*>(day.constData()),
                                         size_t(day.size()));
        w += day.size();
    }
    *w++ = u' ';
    w = putNumber(w, time.hour(), 2);
    *w++ = u':';
    w = putNumber(w, time.minute(), 2);
    *w++ = u':';
    w = putNumber(w, time.second(), 2);
    if (time.msec()) {
        *w++ = u'.';
        w = putNumber(w, time.msec(), 3);
    }
    return QString(reinterpret_cast<const QChar*>(buf), w - buf);
}

QDate gregorianDate(int y, int m, int d)
{
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // The month is tested before it indexes monthDays; the last comparison allows February one
    // more day in leap years.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > monthDays[m - 1] + (m == 2 && leap))
        return QDate(y, m, d); // Qt's answer for the rest: years before 1, invalid days
    return QDate::fromJulianDay(julianDay(y, m, d));
}

QString timestampText(double ms, const TDateFormats& formats)
{
    // Day numbers start at 1, so a value below one whole day, zero included, is no date. The upper
    // bound keeps llround within qint64.
    if (!std::isfinite(ms) || ms < MsPerDay || ms > 3.2e17)
        return {};
    // Rounded before the split, so that a fraction just short of midnight carries into the day:
    // 172799999.7 becomes day 2 at 00:00.
    const qint64 total = qint64(std::llround(ms));
    const qint64 days = total / MsPerDay;
    const int msOfDay = int(total % MsPerDay);
    const QDate date = QDate::fromJulianDay(FirstDay + days - 1);
    if (!date.isValid())
        return {};
    return formats.timestampText(date, msOfDay);
}

double timestampMs(const QDate& date, const QTime& time)
{
    // The inverse of the split in timestampText: noon on 1 January of year 1 is one whole day plus
    // 43200000, or 129600000.
    return double(date.toJulianDay() - FirstDay + 1) * double(MsPerDay) + double(time.msecsSinceStartOfDay());
}

QDate storedDateSlow(const char* raw, int avail)
{
    // Eight digits with a month and a day, as nearly every file stores them.
    if (avail >= 8 && eightDigits(raw)) {
        const int y = (raw[0] - '0') * 1000 + (raw[1] - '0') * 100 + (raw[2] - '0') * 10 + (raw[3] - '0');
        const int m = (raw[4] - '0') * 10 + (raw[5] - '0');
        const int d = (raw[6] - '0') * 10 + (raw[7] - '0');
        // A zero month or day falls through to be read as 1: 20240000 gives 1 January 2024.
        if (m > 0 && d > 0)
            return gregorianDate(y, m, d);
    }
    // Characters 1 to 4 of the field as stored: a one- or two-digit year takes the window.
    auto number = [&](int from, int len, int& value, int& digits) {
        // Blanks and control bytes are trimmed at both ends, but one between digits fails the
        // part. Clamping to avail makes a part beyond a short field count as empty instead of
        // reading past it.
        const char* q = raw + std::min(from, avail);
        int m = std::clamp(avail - from, 0, len);
        while (m > 0 && quint8(q[0]) <= 0x20) {
            ++q;
            --m;
        }
        while (m > 0 && quint8(q[m - 1]) <= 0x20)
            --m;
        digits = m;
        value = 0;
        if (m == 0)
            return false;
        for (int i = 0; i < m; ++i) {
            if (q[i] < '0' || q[i] > '9')
                return false;
            value = value * 10 + (q[i] - '0');
        }
        return true;
    };
    int year, month, day, yearDigits, ignore;
    if (!number(0, 4, year, yearDigits))
        year = 0;
    if (!number(4, 2, month, ignore) || month == 0)
        month = 1;
    if (!number(6, 2, day, ignore) || day == 0)
        day = 1;
    if (year < 100 && (yearDigits == 1 || yearDigits == 2)) {
        // Places the year in the hundred years that start 50 before the current one. In 2030, from
        // is 1980, so 85 gives 1985 and 75 gives 2075. The second modulo is needed because % keeps
        // the sign of a negative difference.
        const int from = QDate::currentDate().year() - 50;
        year = from + (((year - from) % 100) + 100) % 100;
    }
    // A blank field arrives as year 0, month 1, day 1, and QDate has no year 0, so the result is
    // invalid.
    return QDate(year, month, day);
}

void storeDate(const QDate& date, char out[8])
{
    int y, m, d;
    date.getDate(&y, &m, &d);
    // Filled from the right, so year 987 is stored as 0987. The year has to lie within 0 to 9999,
    // and out gets no terminator.
    for (int i = 3; i >= 0; --i, y /= 10)
        out[i] = char('0' + y % 10);
    out[4] = char('0' + m / 10);
    out[5] = char('0' + m % 10);
    out[6] = char('0' + d / 10);
    out[7] = char('0' + d % 10);
}

} // namespace quillmark::dbf
