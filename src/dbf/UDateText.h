#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

namespace quillmark::dbf {

// yyyy-MM-dd, optionally followed by T or a blank and HH:mm[:ss[.zzz]].
bool parseIso(QStringView s, QDate& date, QTime& time, bool& hasTime);
// Appends v in decimal, zero-padded to width digits.
void appendNumber(QString& out, int v, int width);

// The user's date formats, taken from a locale: the first is the one written, all are read.
class TDateFormats {
public:
    void takeLocale(const QLocale& locale);
    QString format(const QDate& date) const;
    // The text of a date field's stored bytes (see storedDate); empty when no date is stored.
    QString storedText(const char* raw, int avail) const;
    // "date" or "date time" in one of the formats, or ISO 8601; time stays 00:00 without one.
    bool parse(QStringView text, QDate& date, QTime& time) const;

private:
    QString m_format;
    bool m_simple = false; // digits and separators only: written without QDate::toString
    QStringList m_formats;
};

// A dBase 7 timestamp: milliseconds counted from 1 January of year 1 as day 1.
QString timestampText(double ms, const TDateFormats& formats); // empty when out of range
double timestampMs(const QDate& date, const QTime& time);

// The eight "yyyyMMdd" characters of a date field; a one- or two-digit year takes a window of
// 50 years either side of today. Invalid when nothing sensible is stored.
QDate storedDate(const char* raw, int avail);
void storeDate(const QDate& date, char out[8]);

} // namespace quillmark::dbf
