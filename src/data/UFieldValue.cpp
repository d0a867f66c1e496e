/*
 * Turns text into the QVariant a table field stores, and compares two such values.
 * FieldValueFromText picks a branch by the field's DataType: text types keep the string as it
 * came, binary types become bytes, and the rest are parsed from a trimmed copy by the helpers
 * above it. Date and time helpers try ISO first and the locale's formats after it, and report
 * failure as an invalid value, which FieldValueFromText turns into a TError. No state is kept
 * between calls.
 */
#include "data/UFieldValue.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/UFieldType.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

QString notValid(const QString& text, const char* what)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what);
}

bool isDecimalType(int t)
{
    return t == ftBCD || t == ftFMTBcd || t == ftCurrency;
}

bool isSizedTextType(int t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

// A decimal point longer than one character can't be matched by exactDecimal, which goes character
// by character, so '.' stands in for it.
QChar localePoint(const QLocale& locale)
{
    const QString p = locale.decimalPoint();
    return p.size() == 1 ? p.front() : QLatin1Char('.');
}

// Digits with at most one decimal point, '.' or the locale's; kept as typed, '.' as the point.
bool exactDecimal(const QString& text, QChar point, QString& out)
{
    QString s = text;
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    bool digits = false;
    bool pointSeen = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i); // reading through at() leaves the shared text uncopied
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if ((c == u'.' || c == point) && !pointSeen) {
            pointSeen = true;
            if (c != u'.')
                s[i] = u'.';
        } else {
            return false;
        }
    }
    // With a comma locale "+1,50" comes out as "1.50", its last zero kept, while "1.234,50" has
    // already failed at its second point. A lone "-" or "." gets this far and is refused for
    // having no digit.
    out = s;
    return digits;
}

// The locale's short date with a four-digit year (never guess a century), then the same
// with one-digit days and months allowed.
QStringList localeDateFormats(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return {};
    QString full = locale.dateFormat(QLocale::ShortFormat);
    // The test matters: replacing "yy" inside "yyyy" would double the year. "dd.MM.yy" becomes
    // "dd.MM.yyyy", and the loose form below is "d.M.yyyy".
    if (!full.contains(QLatin1String("yyyy")))
        full.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString loose = full;
    loose.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    QStringList out{full};
    if (loose != full)
        out << loose;
    return out;
}

QStringList localeTimeFormats(const QLocale& locale)
{
    QStringList out{QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")};
    if (locale.language() != QLocale::C) {
        const QString f = locale.timeFormat(QLocale::ShortFormat);
        if (!out.contains(f))
            out << f;
    }
    return out;
}

QDate dateFromText(const QString& s, const QLocale& locale)
{
    // ISO goes first so that "2024-03-05" means the same day under every locale. The loop stops at
    // the first format that fits; if none does, the invalid date is returned.
    QDate d = QDate::fromString(s, Qt::ISODate);
    for (const QString& f : localeDateFormats(locale)) {
        if (d.isValid())
            break;
        d = locale.toDate(s, f);
    }
    return d;
}

QTime timeFromText(const QString& s, const QLocale& locale)
{
    QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    for (const QString& f : localeTimeFormats(locale)) {
        if (t.isValid())
            break;
        t = locale.toTime(s, f);
    }
    return t;
}

QDateTime dateTimeFromText(const QString& s, const QLocale& locale)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    // Cut at the first blank only, so "3/5/2024 2:30 PM" leaves "2:30 PM" whole for the time
    // formats.
    const qsizetype gap = s.indexOf(u' ');
    const QDate d = dateFromText(gap < 0 ? s : s.left(gap), locale);
    if (!d.isValid())
        return {};
    if (gap < 0)
        return QDateTime(d, QTime(0, 0));
    const QTime t = timeFromText(s.mid(gap + 1).trimmed(), locale);
    // A time that can't be read spoils the whole value instead of quietly becoming midnight.
    return t.isValid() ? QDateTime(d, t) : QDateTime();
}

// Counts code points: a surrogate pair is two QChars but adds one, through its high half.
qsizetype characterCount(const QString& s)
{
    qsizetype n = 0;
    for (const QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

} // namespace

bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool SameFieldValue(const QVariant& a, const QVariant& b)
{
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    // Settled before any text is compared, so a NULL never equals a value, not even an empty
    // string.
    if (na || nb)
        return na == nb;
    if (a.metaType() == b.metaType() && a == b)
        return true;
    // Reached also by values of different types, such as an int and a qlonglong, which the type
    // test above keeps from being compared directly.
    return FieldText(a) == FieldText(b);
}

QVariant FieldValueFromText(const TFieldDef& field, const QString& text)
{
    const int t = field.DataType;
    if (text.isEmpty())
        return {};
    const QString s = text.trimmed();
    // A type missing from this list is treated as text: stored untrimmed, with blanks alone kept
    // as a value.
    const bool typed = IsIntegerFieldType(t) || isDecimalType(t) || IsBinaryFieldType(t) || t == ftFloat
                       || t == ftBoolean || t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
    if (!typed) {
        // Refused rather than cut: a silently shortened value is lost data.
        if (isSizedTextType(t) && field.Size > 0 && characterCount(text) > field.Size)
            throw TError(QStringLiteral("'%1' is too long for field '%2' (at most %3 characters)")
                             .arg(text, field.Name)
                             .arg(field.Size));
        return text;
    }
    if (IsBinaryFieldType(t)) {
        // The reverse of FieldText, which shows each byte as one character.
        const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
        // One character above 255 switches the whole text to UTF-8: "é" gives one byte, but "é€"
        // gives five.
        return latin1 ? text.toLatin1() : text.toUtf8();
    }
    // Blanks alone are NULL for the types below, while text and binary fields have already
    // returned them as data.
    if (s.isEmpty())
        return {};
    bool ok = false;
    if (IsIntegerFieldType(t)) {
        // The database checks the range of its own type.
        const qlonglong v = s.toLongLong(&ok);
        if (!ok)
            throw TError(notValid(text, "integer value"));
        return v;
    }
    const QLocale locale; // the system's unless the program set another; not needed above
    if (isDecimalType(t)) {
        QString exact;
        if (!exactDecimal(s, localePoint(locale), exact))
            throw TError(notValid(text, "decimal value"));
        // Stays a string, since a double would lose digits of a long decimal.
        return exact;
    }
    if (t == ftFloat) {
        double v = s.toDouble(&ok);
        if (!ok) {
            QLocale strict = locale;
            // Without this an English locale would read "1,234" as 1234; now it is refused.
            strict.setNumberOptions(QLocale::RejectGroupSeparator);
            v = strict.toDouble(s, &ok);
        }
        if (!ok || !std::isfinite(v))
            throw TError(notValid(text, "floating point value"));
        return v;
    }
    if (t == ftBoolean) {
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1")
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0")
            return false;
        throw TError(notValid(text, "boolean value"));
    }
    if (t == ftDate) {
        const QDate d = dateFromText(s, locale);
        if (!d.isValid())
            throw TError(notValid(text, "date"));
        return d;
    }
    if (t == ftTime) {
        const QTime tm = timeFromText(s, locale);
        if (!tm.isValid())
            throw TError(notValid(text, "time"));
        return tm;
    }
    // Only ftDateTime and ftTimeStamp are left here; a date without a time gets midnight.
    const QDateTime dt = dateTimeFromText(s, locale);
    if (!dt.isValid())
        throw TError(notValid(text, "date and time"));
    return dt;
}

} // namespace quillmark
