#include "dbf/TDecimal.h"

#include "dbf/TDbfError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quillmark::dbf {

std::string TDecimal::fixed(int decimals) const
{
    std::string d = digits;
    int s = scale;
    if (s > decimals) {
        const int cut = s - decimals;
        // An exponent can leave fewer digits than the scale ("5e-3"): the zeros it stands for.
        if (d.size() < size_t(cut) + 1)
            d.insert(d.begin(), size_t(cut) + 1 - d.size(), '0');
        const bool up = d[d.size() - size_t(cut)] >= '5';
        d.resize(d.size() - size_t(cut));
        s = decimals;
        if (up) {
            int i = int(d.size()) - 1;
            for (; i >= 0 && d[size_t(i)] == '9'; --i)
                d[size_t(i)] = '0';
            if (i >= 0)
                ++d[size_t(i)];
            else
                d.insert(d.begin(), '1');
        }
    }
    d.append(size_t(decimals - s), '0');
    if (d.size() < size_t(decimals) + 1)
        d.insert(d.begin(), size_t(decimals) + 1 - d.size(), '0');
    size_t lead = 0;
    while (lead + 1 + size_t(decimals) < d.size() && d[lead] == '0')
        ++lead;
    d.erase(0, lead);
    const bool zero = d.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !zero)
        out += '-';
    out.append(d, 0, d.size() - size_t(decimals));
    if (decimals > 0) {
        out += '.';
        out.append(d, d.size() - size_t(decimals), std::string::npos);
    }
    return out;
}

std::string TDecimal::shortest() const
{
    int s = scale;
    size_t keep = digits.size();
    while (s > 0 && keep > 0 && digits[keep - 1] == '0') {
        --keep;
        --s;
    }
    TDecimal t{negative, digits.substr(0, keep), s};
    if (t.digits.empty())
        t.digits = "0";
    return t.fixed(s);
}

bool parseDecimal(QStringView text, QChar point, QChar group, TDecimal& out)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    out = TDecimal{};
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        out.negative = text[i] == u'-';
        ++i;
    }
    bool seenPoint = false;
    bool anyDigit = false;
    const bool skipGroup = group != u'.' && group != point;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            out.digits += char(c.unicode());
            anyDigit = true;
            if (seenPoint)
                ++out.scale;
        } else if (!seenPoint && (c == u'.' || c == point)) {
            seenPoint = true;
        } else if (skipGroup && c == group && !seenPoint && anyDigit) {
            continue;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            expNeg = text[i] == u'-';
            ++i;
        }
        int exp = 0;
        bool expDigit = false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exp = exp * 10 + (text[i].unicode() - u'0');
            expDigit = true;
            if (exp > 400)
                return false; // no field holds such a number; refuse before building it
        }
        if (!expDigit)
            return false;
        out.scale -= expNeg ? -exp : exp;
        if (out.scale < 0) {
            out.digits.append(size_t(-out.scale), '0');
            out.scale = 0;
        }
    }
    return i == n;
}

double parseDouble(const QString& text, QChar point, QChar group)
{
    TDecimal d;
    if (!parseDecimal(text, point, group, d))
        throw TDbfError(notValid(text, "floating point value"));
    const std::string exact = (d.negative ? "-" : "") + d.digits + "e-" + std::to_string(d.scale);
    const double v = std::strtod(exact.c_str(), nullptr);
    if (!std::isfinite(v))
        throw TDbfError(notValid(text, "floating point value"));
    return v;
}

QString decimalText(const std::string& s, QChar point)
{
    QString r = QString::fromLatin1(s.data(), qsizetype(s.size()));
    if (point != u'.')
        r.replace(QLatin1Char('.'), point);
    return r;
}

QString doubleText(double v, QChar point)
{
    QString r = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (point != u'.')
        r.replace(QLatin1Char('.'), point);
    return r;
}

QString floatFieldText(double v, int width)
{
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (s.size() <= width)
        return s;
    s = QString::number(v, 'e', QLocale::FloatingPointShortest);
    // Fewer digits would be another number: a text too long is the caller's to report.
    return s;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char16_t* widen(char16_t* w, const char* from, const char* to)
{
    while (from < to)
        *w++ = char16_t(*from++);
    return w;
}

// Sign, digits and at most one point, nothing else: the form nearly every file stores.
struct TPlainNumber {
    bool negative = false;
    const char* from = nullptr; // whole digits without leading zeros
    const char* to = nullptr;
    const char* fracFrom = nullptr;
    const char* fracTo = nullptr;

    bool scan(const char* p, int n)
    {
        const char* const end = p + n;
        negative = n > 0 && p[0] == '-';
        from = p + (n > 0 && (p[0] == '-' || p[0] == '+') ? 1 : 0);
        to = from;
        while (to < end && isDigit(*to))
            ++to;
        fracFrom = fracTo = to;
        if (to < end && *to == '.') {
            fracFrom = fracTo = to + 1;
            while (fracTo < end && isDigit(*fracTo))
                ++fracTo;
        }
        if (fracTo != end || (to == from && fracTo == fracFrom))
            return false;
        while (from < to && *from == '0')
            ++from;
        return true;
    }
    // Rounded half away from zero on the first fraction digit, as fixed(0) rounds.
    bool roundsUp() const { return fracTo > fracFrom && *fracFrom >= '5'; }
};

// The form most fields with decimals hold: an optional minus, a first digit that is not 0, digits
// and at most one point. Its shortest text is its bytes up to the last digit that counts.
bool significantNumberText(const char* p, int n, QChar point, QString& out)
{
    const int first = n > 0 && p[0] == '-' ? 1 : 0;
    if (first >= n || p[first] < '1' || p[first] > '9')
        return false;
    int dot = -1;
    for (int k = first + 1; k < n; ++k) {
        if (isDigit(p[k]))
            continue;
        if (p[k] != '.' || dot >= 0)
            return false;
        dot = k;
    }
    int end = n;
    if (dot >= 0) {
        while (end > dot + 1 && p[end - 1] == '0')
            --end;
        if (end == dot + 1)
            end = dot;
    }
    out = QString(end, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    widen(w, p, p + end);
    if (dot >= 0 && dot < end)
        w[dot] = point.unicode();
    return true;
}

// Its text written straight from the bytes, exactly as parseDecimal with fixed(0) or shortest() gives it.
bool plainNumberText(const char* p, int n, bool integer, QChar point, QString& out)
{
    if (!integer && significantNumberText(p, n, point, out))
        return true;
    TPlainNumber number;
    if (!number.scan(p, n))
        return false;
    const bool negative = number.negative;
    const char* const from = number.from;
    const char* const to = number.to;
    const char* const fracFrom = number.fracFrom;
    const char* fracTo = number.fracTo;
    const qsizetype whole = to - from; // digits without leading zeros
    if (integer) {
        const bool up = number.roundsUp();
        const char* nines = to; // the run of 9s a carry turns into 0s
        while (up && nines > from && nines[-1] == '9')
            --nines;
        const bool carryOut = up && nines == from;
        const bool sign = negative && (up || whole > 0);
        out = QString(qsizetype(sign) + std::max<qsizetype>(whole + qsizetype(carryOut), 1),
                      Qt::Uninitialized);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        if (sign)
            *w++ = u'-';
        if (carryOut) {
            *w++ = u'1';
        } else if (whole == 0) {
            *w = u'0';
            return true;
        }
        w = widen(w, from, nines);
        if (up && !carryOut)
            w[-1] = char16_t(w[-1] + 1);
        while (nines++ < to)
            *w++ = u'0';
        return true;
    }
    while (fracTo > fracFrom && fracTo[-1] == '0')
        --fracTo;
    const qsizetype fraction = fracTo - fracFrom;
    const bool sign = negative && (whole > 0 || fraction > 0);
    out = QString(qsizetype(sign) + std::max<qsizetype>(whole, 1) + (fraction > 0 ? fraction + 1 : 0),
                  Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    if (sign)
        *w++ = u'-';
    if (whole == 0)
        *w++ = u'0';
    w = widen(w, from, to);
    if (fraction > 0) {
        *w++ = point.unicode();
        widen(w, fracFrom, fracTo);
    }
    return true;
}

} // namespace

bool storedWholeNumber(const char* p, int n, qint64& value)
{
    TPlainNumber number;
    if (!number.scan(p, n) || number.to - number.from > 18)
        return false;
    qint64 v = 0;
    for (const char* c = number.from; c < number.to; ++c)
        v = v * 10 + (*c - '0');
    if (number.roundsUp())
        ++v;
    value = number.negative ? -v : v;
    return true;
}

QString storedNumberText(const char* p, int n, bool integer, QChar point)
{
    QString text;
    if (plainNumberText(p, n, integer, point, text))
        return text;
    TDecimal d;
    if (!parseDecimal(QString::fromLatin1(p, n), QLatin1Char('.'), QChar(0), d))
        return QStringLiteral("0");
    return decimalText(integer ? d.fixed(0) : d.shortest(), point);
}

} // namespace quillmark::dbf
