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

bool isCanonicalNumber(const char* p, int n, bool allowFraction)
{
    int i = 0;
    if (i < n && p[i] == '-')
        ++i;
    const int intStart = i;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    const int intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && p[intStart] == '0'))
        return false;
    if (i == n)
        return !(intLen == 1 && p[intStart] == '0' && intStart == 1); // no "-0"
    if (!allowFraction || p[i] != '.')
        return false;
    ++i;
    const int fracStart = i;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    return i == n && i > fracStart && p[n - 1] != '0';
}

} // namespace quillmark::dbf
