#pragma once

#include "dbf/UTrimBytes.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include <vector>

namespace quillmark::dbf {

// yyyy-MM-dd, optionally followed by T or a blank and HH:mm[:ss[.zzz]].
bool parseIso(QStringView s, QDate& date, QTime& time, bool& hasTime);

// The user's date formats, taken from a locale: the first is the one written, all are read.
class TDateFormats {
public:
    void takeLocale(const QLocale& locale);
    QString format(const QDate& date) const;
    QString written() const { return m_format; }
    // The text of a date field's stored bytes (see storedDate); empty when no date is stored.
    QString storedText(const char* raw, int avail) const;
    // The text of a dBase 7 timestamp: the date, then HH:mm:ss and .zzz when there are milliseconds.
    QString timestampText(const QDate& date, int msOfDay) const;
    // "date" or "date time" in one of the formats, or ISO 8601; time stays 00:00 without one.
    bool parse(QStringView text, QDate& date, QTime& time) const;

private:
    // The written format as pieces, so that a date's text is written into one buffer.
    struct TPart {
        char kind; // 'd' day, 'M' month, 'N' month name, 'y' year, 't' text
        int width; // digits at least, for 'd' and 'M'; for 'N' 3 (short) or 4 (long)
        QString text;
    };
    static constexpr int MaxLength = 96; // of a date's text written through the parts
    bool compile(const QString& fmt);
    int write(char16_t* out, int y, int m, int d) const; // MaxLength at most
    int writeDigits(char16_t* out, const char* raw, int m) const;
    QString written(int y, int m, int d) const;

    QString m_format;
    bool m_simple = false; // m_parts write the format: no QDate::toString
    std::vector<TPart> m_parts;
    QString m_monthNames[2][12]; // short and long, in the C locale as QDate::toString gives them
    QStringList m_formats;
};

// A dBase 7 timestamp: milliseconds counted from 1 January of year 1 as day 1.
QString timestampText(double ms, const TDateFormats& formats); // empty when out of range
double timestampMs(const QDate& date, const QTime& time);

// QDate(y, m, d), without the calendar's checks and lookups for a day of the years from 1 on.
QDate gregorianDate(int y, int m, int d);

// The Julian day of a valid day of the years from 1 on, counted in years that start in March so
// that the leap day ends a year.
constexpr qint64 julianDay(int y, int m, int d)
{
    const int early = m < 3 ? 1 : 0;
    const qint64 years = y + 4800 - early;
    const int months = m + 12 * early - 3;
    return d + (153 * months + 2) / 5 + 365 * years + years / 4 - years / 100 + years / 400 - 32045;
}

QDate storedDateSlow(const char* raw, int avail); // storedDate for every other form
// The eight "yyyyMMdd" characters of a date field; a one- or two-digit year takes a window of
// 50 years either side of today. Invalid when nothing sensible is stored. Inline for the form
// nearly every file holds: eight digits of a day every month has.
inline QDate storedDate(const char* raw, int avail)
{
    if (avail >= 8 && eightDigits(raw)) {
        const int y = (raw[0] - '0') * 1000 + (raw[1] - '0') * 100 + (raw[2] - '0') * 10 + (raw[3] - '0');
        const int m = (raw[4] - '0') * 10 + (raw[5] - '0');
        const int d = (raw[6] - '0') * 10 + (raw[7] - '0');
        if (y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= 28)
            return QDate::fromJulianDay(julianDay(y, m, d));
    }
    return storedDateSlow(raw, avail);
}
void storeDate(const QDate& date, char out[8]);

} // namespace quillmark::dbf
