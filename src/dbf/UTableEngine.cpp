#include "dbf/UTableEngine.h"

#include "dbf/UCodePage.h"
#include "dbf/UDbfError.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace quillmark {

namespace {

constexpr qint64 MsPerDay = 86400000;

// Julian day of 1 January of year 1, which the timestamps count as day 1.
const qint64 FirstDay = QDate(1, 1, 1).toJulianDay();

void trimBytes(const char*& p, int& n)
{
    while (n > 0 && quint8(p[0]) <= 0x20) {
        ++p;
        --n;
    }
    while (n > 0 && quint8(p[n - 1]) <= 0x20)
        --n;
}

bool allZero(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

QString notValid(const QString& text, const char* what)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what);
}

// An exact decimal number: digits with the decimal point `scale` digits from the right.
struct TDecimal
{
    bool negative = false;
    std::string digits;
    int scale = 0;

    // Rounded half away from zero to `decimals` digits after the point, "." as point.
    std::string fixed(int decimals) const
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

    // Shortest exact text: no trailing zeros after the point.
    std::string shortest() const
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
};

// Reads sign, digits, one decimal point (either "." or the user's) and an exponent.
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
                return false;   // no field holds such a number; refuse before building it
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

// A number in the user's format as the nearest double, from its exact decimal digits.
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

QString fromStd(const std::string& s, QChar point)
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

// The shortest text of v that fits width characters, exact where it can be.
QString floatFieldText(double v, int width, int decimals)
{
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (s.size() <= width)
        return s;
    s = QString::number(v, 'e', QLocale::FloatingPointShortest);
    if (s.size() <= width)
        return s;
    for (int d = std::min(width - 2, 17); d >= decimals; --d) {
        s = QString::number(v, 'f', d);
        if (s.size() <= width)
            return s;
    }
    return QString::number(v, 'f', decimals);   // too long: the caller reports it
}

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

// yyyy-MM-dd, optionally followed by T or a blank and HH:mm[:ss[.zzz]].
bool parseIso(QStringView s, QDate& date, QTime& time, bool& hasTime)
{
    int y, mo, d;
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || !parseInt(s, 0, 4, y)
        || !parseInt(s, 5, 2, mo) || !parseInt(s, 8, 2, d))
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

QString formatDate(const QDate& date, const QString& fmt, bool simple)
{
    if (!simple)
        return date.toString(fmt);
    int y, m, d;
    date.getDate(&y, &m, &d);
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

// Number text that is already as we give it back (optional "-", digits without leading zeros,
// a fraction without trailing zeros) passes through unchanged.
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
        return !(intLen == 1 && p[intStart] == '0' && intStart == 1);   // no "-0"
    if (!allowFraction || p[i] != '.')
        return false;
    ++i;
    const int fracStart = i;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    return i == n && i > fracStart && p[n - 1] != '0';
}

} // namespace

TTableEngine::TTableEngine() = default;

TTableEngine::~TTableEngine()
{
    try {
        close();
    } catch (...) {
        // nothing to report to from a destructor
    }
}

QString TTableEngine::fullPath() const
{
    if (m_folder.isEmpty())
        return m_tableName;
    return QDir(m_folder).filePath(m_tableName);
}

void TTableEngine::createTable()
{
    if (isOpen())
        close();
    std::vector<TDbfField> fields;
    fields.reserve(size_t(m_defs.count()));
    for (const TDbfFieldDef& def : m_defs.items())
        fields.push_back(TFieldDefs::descriptorFor(def));
    TTableFile::create(fullPath(), fields);
}

void TTableEngine::open()
{
    close();
    const QString path = fullPath();
    if (!QFileInfo::exists(path))
        createTable();
    m_table.setPath(path);
    m_table.open(m_onMessage);

    std::vector<TField> list;
    const auto& descs = m_table.fields();
    for (size_t i = 0; i < descs.size(); ++i) {
        if (!descs[i].isKnown())
            continue;
        for (const TField& f : list)
            if (f.name.compare(descs[i].name, Qt::CaseInsensitive) == 0) {
                m_table.close();
                throw TDbfError(QStringLiteral("Duplicate field name '%1'").arg(descs[i].name));
            }
        list.push_back(TField{int(i), descs[i].name, descs[i].dataType()});
    }
    const bool memo = std::any_of(list.begin(), list.end(),
                                  [&](const TField& f) { return descs[size_t(f.desc)].isMemo(); });
    if (memo) {
        try {
            m_memo.open(TMemoFile::memoPathFor(path), m_table.memoLayout());
        } catch (...) {
            m_table.close();
            throw;
        }
    }
    m_fieldList = std::move(list);

    const QLocale locale = QLocale::system();
    m_page = TCodePage::oem();
    m_decimalPoint = locale.decimalPoint().size() == 1 ? locale.decimalPoint().at(0) : QLatin1Char('.');
    m_groupSeparator = locale.groupSeparator().size() == 1 ? locale.groupSeparator().at(0) : QChar(0);
    m_dateFormats.clear();
    if (locale.language() == QLocale::C) {
        m_dateFormats << QStringLiteral("yyyy-MM-dd");
    } else {
        const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
        QString full = shortFormat;
        if (!full.contains(QLatin1String("yyyy")))
            full.replace(QLatin1String("yy"), QLatin1String("yyyy"));   // never lose the century
        m_dateFormats << full;
        if (shortFormat != full)
            m_dateFormats << shortFormat;
    }
    m_dateFormat = m_dateFormats.first();
    m_simpleDateFormat = isSimpleDateFormat(m_dateFormat);

    m_rec = QByteArray(m_table.recordSize(), ' ');
    m_state = TState::Browse;
    first();
}

void TTableEngine::close()
{
    if (m_state == TState::Inactive && !m_table.isOpen())
        return;
    m_state = TState::Inactive;
    m_fieldList.clear();
    m_eof = true;
    std::exception_ptr failure;
    try {
        m_memo.close();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        m_table.close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TTableEngine::seekLive(quint32 from)
{
    const quint32 count = m_table.recordCount();
    for (quint32 i = from; i < count; ++i) {
        if (!m_table.readRecord(i, m_rec.data()))
            break;
        if (m_rec[0] == ' ') {
            m_current = i;
            m_eof = false;
            return;
        }
    }
    m_current = count;
    m_eof = true;
    m_rec.fill(' ');
}

void TTableEngine::first()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_state = TState::Browse;
    seekLive(0);
}

void TTableEngine::next()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_state = TState::Browse;
    if (!m_eof)
        seekLive(m_current + 1);
}

void TTableEngine::append()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_rec.fill(' ');
    // Binary fields start as no value (zero bytes); spaces there would read as a number.
    for (const TDbfField& f : m_table.fields())
        if (f.isBinary())
            clearField(f);
    m_state = TState::Insert;
}

void TTableEngine::cancel()
{
    if (m_state == TState::Insert)
        first();
}

void TTableEngine::post()
{
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    m_rec[0] = ' ';
    if (m_table.hasWideDescriptors()) {
        // dBase 7 numbers autoincrement fields itself; keep its next value in step.
        for (TDbfField& f : m_table.fields()) {
            if (f.type != '+' || f.offset + 4 > m_rec.size())
                continue;
            char* p = m_rec.data() + f.offset;
            if (allZero(p, 4)) {
                const quint32 value = std::max<quint32>(f.autoIncNext, 1);
                qToBigEndian<quint32>(value ^ 0x80000000u, p);
                f.autoIncNext = value + 1;
            } else {
                const qint32 value = qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u);
                if (value >= 0 && quint32(value) >= f.autoIncNext)
                    f.autoIncNext = quint32(value) + 1;
            }
        }
    }
    m_table.appendRecord(m_rec.constData());
    m_current = m_table.recordCount() - 1;
    m_eof = false;
    m_state = TState::Browse;
}

const TDbfField& TTableEngine::descOf(int index) const
{
    if (index < 0 || index >= int(m_fieldList.size()))
        throw TDbfError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_table.fields()[size_t(m_fieldList[size_t(index)].desc)];
}

QString TTableEngine::fieldName(int index) const
{
    descOf(index);
    return m_fieldList[size_t(index)].name;
}

int TTableEngine::fieldType(int index) const
{
    descOf(index);
    return m_fieldList[size_t(index)].dataType;
}

int TTableEngine::fieldSize(int index) const
{
    const TDbfField& f = descOf(index);
    return f.type == 'C' ? f.length : 0;
}

int TTableEngine::findField(const QString& name) const
{
    for (size_t i = 0; i < m_fieldList.size(); ++i)
        if (m_fieldList[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TTableEngine::fieldByName(const QString& name) const
{
    const int i = findField(name);
    if (i < 0)
        throw TDbfError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

quint32 TTableEngine::memoBlock(const TDbfField& f) const
{
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    const char* p = m_rec.constData() + f.offset;
    int n = avail;
    trimBytes(p, n);
    quint64 block = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return 0;
        block = block * 10 + quint64(p[i] - '0');
        if (block > 0xFFFFFFFFull)
            return 0;
    }
    return quint32(block);
}

QByteArray TTableEngine::fieldBytes(int index) const
{
    const TDbfField& f = descOf(index);
    if (!f.isMemo())
        return fieldText(index).toUtf8();
    const quint32 block = memoBlock(f);
    return block == 0 ? QByteArray() : const_cast<TMemoFile&>(m_memo).read(block);
}

bool TTableEngine::fieldIsNull(int index) const
{
    const TDbfField& f = descOf(index);
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    const char* p = m_rec.constData() + f.offset;
    if (f.isBinary())
        return avail < f.length || allZero(p, avail);
    if (f.isMemo())
        return fieldBytes(index).isEmpty();
    if (f.type == 'D')
        return fieldText(index).isEmpty();
    int n = avail;
    trimBytes(p, n);
    return n == 0;
}

QString TTableEngine::fieldText(int index) const
{
    const TDbfField& f = descOf(index);
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    const char* raw = m_rec.constData() + f.offset;
    const char* p = raw;
    int n = avail;

    switch (f.type) {
    case '+':
    case 'I': {
        if (avail < 4 || allZero(raw, 4))
            return {};
        return QString::number(qint32(qFromBigEndian<quint32>(raw) ^ 0x80000000u));
    }
    case 'O': {
        if (avail < 8 || allZero(raw, 8))
            return {};
        quint64 bits = qFromBigEndian<quint64>(raw);
        bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
        double v;
        std::memcpy(&v, &bits, 8);
        return std::isfinite(v) ? doubleText(v, m_decimalPoint) : QString();
    }
    case '@': {
        if (avail < 8 || allZero(raw, 8))
            return {};
        const quint64 bits = qFromBigEndian<quint64>(raw);
        double ms;
        std::memcpy(&ms, &bits, 8);
        if (!std::isfinite(ms) || ms < MsPerDay || ms > 3.2e17)
            return {};
        const qint64 total = qint64(std::llround(ms));
        const qint64 days = total / MsPerDay;
        const int msOfDay = int(total % MsPerDay);
        const QDate date = QDate::fromJulianDay(FirstDay + days - 1);
        if (!date.isValid())
            return {};
        const QTime time = QTime::fromMSecsSinceStartOfDay(msOfDay);
        QString out = formatDate(date, m_dateFormat, m_simpleDateFormat);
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
    case 'M':
    case 'B':
    case 'G':
        return QString::fromUtf8(fieldBytes(index));
    default:
        break;
    }

    trimBytes(p, n);
    if (n == 0)
        return {};
    switch (f.type) {
    case 'C':
        return m_page->decode(p, n);
    case 'N':
    case 'F': {
        if (isCanonicalNumber(p, n, !(f.type == 'N' && f.decimals == 0))) {
            QString text = QString::fromLatin1(p, n);
            if (m_decimalPoint != u'.')
                text.replace(QLatin1Char('.'), m_decimalPoint);
            return text;
        }
        const QString text = QString::fromLatin1(p, n);
        TDecimal d;
        if (!parseDecimal(text, QLatin1Char('.'), QChar(0), d))
            return QStringLiteral("0");
        if (f.type == 'N' && f.decimals == 0)
            return fromStd(d.fixed(0), m_decimalPoint);
        return fromStd(d.shortest(), m_decimalPoint);
    }
    case 'L':
        return (p[0] == 'T' || p[0] == 't') ? QStringLiteral("True") : QStringLiteral("False");
    case 'D': {
        // Characters 1 to 4 of the field as stored: a one- or two-digit year takes the window.
        auto number = [&](int from, int len, int& value, int& digits) {
            const char* q = raw + std::min(from, avail);
            int m = std::clamp(avail - from, 0, len);
            trimBytes(q, m);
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
        const QDate date(year, month, day);
        return date.isValid() ? formatDate(date, m_dateFormat, m_simpleDateFormat) : QString();
    }
    default:
        return {};
    }
}

void TTableEngine::store(const TDbfField& f, const char* bytes, int len)
{
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    std::memcpy(m_rec.data() + f.offset, bytes, size_t(std::min(len, avail)));
}

void TTableEngine::clearField(const TDbfField& f)
{
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    std::memset(m_rec.data() + f.offset, f.isBinary() ? 0 : ' ', size_t(avail));
}

void TTableEngine::storeRightAligned(const TDbfField& f, const std::string& text)
{
    if (qsizetype(text.size()) > f.length)
        throw TDbfError(QStringLiteral("Field data too long :%1 (must be between 1 and %2).")
                            .arg(text.size()).arg(f.length));
    clearField(f);
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    const int start = f.length - int(text.size());
    if (start + int(text.size()) <= avail)
        std::memcpy(m_rec.data() + f.offset + start, text.data(), text.size());
}

void TTableEngine::storeRightAligned(const TDbfField& f, const QString& text)
{
    if (text.size() > f.length)
        throw TDbfError(QStringLiteral("Field data too long :%1 (must be between 1 and %2).")
                            .arg(text.size()).arg(f.length));
    clearField(f);
    const int avail = std::clamp(int(m_rec.size()) - f.offset, 0, f.length);
    const int start = f.length - int(text.size());
    if (start + text.size() > avail)
        return;
    char* dst = m_rec.data() + f.offset + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = char(text[i].unicode());
}

void TTableEngine::setFieldBytes(int index, const QByteArray& data)
{
    const TDbfField& f = descOf(index);
    if (!f.isMemo()) {
        setFieldText(index, QString::fromUtf8(data));
        return;
    }
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    storeRightAligned(f, QString::number(m_memo.write(data)));
}

void TTableEngine::setFieldText(int index, const QString& text)
{
    const TDbfField& f = descOf(index);
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.isMemo()) {
        setFieldBytes(index, text.toUtf8());
        return;
    }
    if (text.isEmpty()) {
        clearField(f);
        return;
    }

    switch (f.type) {
    case 'C': {
        char buf[254];
        const qsizetype n = m_page->encode(text, buf, f.length);
        clearField(f);
        store(f, buf, int(n));
        return;
    }
    case 'N': {
        TDecimal d;
        if (!parseDecimal(text, m_decimalPoint, m_groupSeparator, d))
            throw TDbfError(notValid(text, f.decimals == 0 ? "integer value" : "floating point value"));
        if (f.decimals == 0 && d.scale > 0 && d.digits.find_first_not_of('0', d.digits.size() - size_t(d.scale)) != std::string::npos)
            throw TDbfError(notValid(text, "integer value"));
        storeRightAligned(f, d.fixed(f.decimals));
        return;
    }
    case 'F': {
        const double v = parseDouble(text, m_decimalPoint, m_groupSeparator);
        storeRightAligned(f, floatFieldText(v, f.length, f.decimals));
        return;
    }
    case 'L': {
        const QStringView t = QStringView(text).trimmed();
        bool value;
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
            || t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            value = true;
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")
                 || t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
            value = false;
        else
            throw TDbfError(notValid(text, "boolean value"));
        const char c = value ? 'T' : 'F';
        store(f, &c, 1);
        return;
    }
    case 'D':
    case '@': {
        const QStringView tv = QStringView(text).trimmed();
        QDate date;
        QTime time(0, 0);
        bool hasTime = false;
        if (!parseIso(tv, date, time, hasTime)) {
            const QString t = tv.toString();
            date = QDate();
            for (const QString& fmt : std::as_const(m_dateFormats)) {
                date = QDate::fromString(t, fmt);
                if (date.isValid())
                    break;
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
                            break;
                        }
                    }
                    if (date.isValid())
                        break;
                }
                if (date.isValid())
                    break;
            }
        }
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            throw TDbfError(notValid(text, f.type == 'D' ? "date" : "date and time"));
        if (f.type == 'D') {
            int y, m, d;
            date.getDate(&y, &m, &d);
            char s[8];
            for (int i = 3; i >= 0; --i, y /= 10)
                s[i] = char('0' + y % 10);
            s[4] = char('0' + m / 10);
            s[5] = char('0' + m % 10);
            s[6] = char('0' + d / 10);
            s[7] = char('0' + d % 10);
            store(f, s, 8);
        } else {
            const double ms = double(date.toJulianDay() - FirstDay + 1) * double(MsPerDay)
                              + double(time.msecsSinceStartOfDay());
            quint64 bits;
            std::memcpy(&bits, &ms, 8);
            char out[8];
            qToBigEndian<quint64>(bits, out);
            store(f, out, 8);
        }
        return;
    }
    case '+':
    case 'I': {
        TDecimal d;
        bool ok = parseDecimal(text, m_decimalPoint, m_groupSeparator, d) && d.scale == 0;
        qint64 v = 0;
        if (ok) {
            const std::string s = d.fixed(0);
            ok = s.size() <= 11;
            if (ok)
                v = std::stoll(s);
            ok = ok && v >= INT32_MIN && v <= INT32_MAX;
        }
        if (!ok)
            throw TDbfError(notValid(text, "integer value"));
        char out[4];
        qToBigEndian<quint32>(quint32(qint32(v)) ^ 0x80000000u, out);
        store(f, out, 4);
        return;
    }
    case 'O': {
        const double v = parseDouble(text, m_decimalPoint, m_groupSeparator);
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        bits = (v >= 0 && !std::signbit(v)) ? bits | 0x8000000000000000ull : ~bits;
        char out[8];
        qToBigEndian<quint64>(bits, out);
        store(f, out, 8);
        return;
    }
    default:
        throw TDbfError(QStringLiteral("Field '%1' has a type that cannot be written").arg(f.name));
    }
}

} // namespace quillmark
