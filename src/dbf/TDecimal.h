#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <string>

namespace quillmark::dbf {

// An exact decimal number: digits with the decimal point `scale` digits from the right.
struct TDecimal {
    bool negative = false;
    std::string digits;
    int scale = 0;

    // Rounded half away from zero to `decimals` digits after the point, "." as point.
    std::string fixed(int decimals) const;
    // Shortest exact text: no trailing zeros after the point.
    std::string shortest() const;
};

// Reads sign, digits, one decimal point (either "." or the user's) and an exponent.
bool parseDecimal(QStringView text, QChar point, QChar group, TDecimal& out);
// A number in the user's format as the nearest double, from its exact decimal digits. Throws TDbfError.
double parseDouble(const QString& text, QChar point, QChar group);

// Number text with "." as point, shown with the user's point.
QString decimalText(const std::string& s, QChar point);
QString doubleText(double v, QChar point);
// The shortest text of v that reads back as v, in the form that fits width characters if any.
QString floatFieldText(double v, int width);
// The text of a number field's stored bytes, blanks trimmed: the exact number, rounded to a whole
// one when integer is set, otherwise without trailing fraction zeros, with point as the point;
// "0" when the bytes are no number.
QString storedNumberText(const char* p, int n, bool integer, QChar point);
// The whole number storedNumberText gives with integer set, when the bytes are plain digits that
// fit; false otherwise.
bool storedWholeNumber(const char* p, int n, qint64& value);

} // namespace quillmark::dbf
