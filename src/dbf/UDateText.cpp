#include "dbf/UDateText.h"

#include <algorithm>
#include <cmath>

namespace quillmark::dbf {

namespace {

constexpr qint64 MsPerDay = 86400000;

// Julian day of 1 January of year 1, which the timestamps count as day 1.
const qint64 FirstDay = QDate(1, 1, 1).toJulianDay();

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

// Formats of digits and separators only (d, dd, M, MM, yyyy) are written without QDate::toString.
bool isSimpleDateFormat(const QString& fmt)
{
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M') {
            if (run > 2)
                return false;
        } else if (c == u'y') {
            if (run != 4)
                return false;
        } else if (c.isLetter() || c == u'\'') {
            return false;
        }
        i += run;
    }
    return true;
}

QString formatParts(int y, int m, int d, const QString& fmt)
{
    QString out;
    out.reserve(fmt.size() + 2);
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        if (c == u'd')
            appendNumber(out, d, int(run));
        else if (c == u'M')
            appendNumber(out, m, int(run));
        else if (c == u'y')
            appendNumber(out, y, 4);
        else
            out.append(QStringView(fmt).mid(i, run));
        i += run;
    }
    return out;
}

QString formatDate(const QDate& date, const QString& fmt, bool simple)
{
    if (!simple)
        return date.toString(fmt);
    int y, m, d;
    date.getDate(&y, &m, &d);
    return formatParts(y, m, d, fmt);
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
            int scale = 100;
            for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos) {
                ms += (s[pos].unicode() - u'0') * scale;
                scale /= 10;
            }
        }
    }
    if (pos != s.size() && !(s.size() - pos == 1 && s[pos] == u'Z'))
        return false;
    time = QTime(h, mi, sec, ms);
    hasTime = true;
    return time.isValid();
}

void appendNumber(QString& out, int v, int width)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(buf[--n]);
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
        m_formats << full;
        if (shortFormat != full)
            m_formats << shortFormat;
    }
    m_format = m_formats.first();
    m_simple = isSimpleDateFormat(m_format);
}

QString TDateFormats::format(const QDate& date) const
{
    return formatDate(date, m_format, m_simple);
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
            if (y >= 1000 && QDate::isValid(y, m, d))
                return formatParts(y, m, d, m_format);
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
    date = QDate();
    time = QTime(0, 0);
    for (const QString& fmt : m_formats) {
        date = QDate::fromString(t, fmt);
        if (date.isValid())
            return true;
        // date and time: try each blank as the place where the time starts
        for (qsizetype sp = t.indexOf(QLatin1Char(' ')); sp > 0; sp = t.indexOf(QLatin1Char(' '), sp + 1)) {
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

QString timestampText(double ms, const TDateFormats& formats)
{
    if (!std::isfinite(ms) || ms < MsPerDay || ms > 3.2e17)
        return {};
    const qint64 total = qint64(std::llround(ms));
    const qint64 days = total / MsPerDay;
    const int msOfDay = int(total % MsPerDay);
    const QDate date = QDate::fromJulianDay(FirstDay + days - 1);
    if (!date.isValid())
        return {};
    const QTime time = QTime::fromMSecsSinceStartOfDay(msOfDay);
    QString out = formats.format(date);
    out += QLatin1Char(' ');
    appendNumber(out, time.hour(), 2);
    out += QLatin1Char(':');
    appendNumber(out, time.minute(), 2);
    out += QLatin1Char(':');
    appendNumber(out, time.second(), 2);
    if (time.msec()) {
        out += QLatin1Char('.');
        appendNumber(out, time.msec(), 3);
    }
    return out;
}

double timestampMs(const QDate& date, const QTime& time)
{
    return double(date.toJulianDay() - FirstDay + 1) * double(MsPerDay) + double(time.msecsSinceStartOfDay());
}

QDate storedDate(const char* raw, int avail)
{
    // Characters 1 to 4 of the field as stored: a one- or two-digit year takes the window.
    auto number = [&](int from, int len, int& value, int& digits) {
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
        const int from = QDate::currentDate().year() - 50;
        year = from + (((year - from) % 100) + 100) % 100;
    }
    return QDate(year, month, day);
}

void storeDate(const QDate& date, char out[8])
{
    int y, m, d;
    date.getDate(&y, &m, &d);
    for (int i = 3; i >= 0; --i, y /= 10)
        out[i] = char('0' + y % 10);
    out[4] = char('0' + m / 10);
    out[5] = char('0' + m % 10);
    out[6] = char('0' + d / 10);
    out[7] = char('0' + d % 10);
}

} // namespace quillmark::dbf
