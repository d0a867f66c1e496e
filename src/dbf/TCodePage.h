#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

namespace quillmark::dbf {

// Conversion between the program's text (QString) and the single-byte OEM ("DOS") code page
// that DBF character fields and the export's DOS option use. Thread-safe.

QByteArray toOem(const QString& text); // a character the code page cannot hold becomes "?"
QString fromOem(const QByteArray& bytes);
QString toOemText(const QString& text); // the text as it reads after a trip through the OEM code page

QByteArray oemCodePage(); // iconv name of the code page in use, e.g. "CP866"
QByteArray oemCodePageFor(const QLocale& locale);
// Overrides the locale's choice (tests, or a setting); an empty name goes back to the locale's.
// Throws TDbfError when iconv does not know the name.
void setOemCodePage(const QByteArray& iconvName);

// One single-byte code page as two lookup tables, built once through iconv.
class TCodePage {
public:
    static std::shared_ptr<const TCodePage> oem();

    QByteArray name() const { return m_name; }
    QString decode(const char* data, qsizetype size) const;
    // Writes exactly text's character count of bytes (surrogate pairs count once) into dst, at most max.
    qsizetype encode(QStringView text, char* dst, qsizetype max) const;
    QByteArray encode(QStringView text) const;

    explicit TCodePage(const QByteArray& iconvName);

private:
    QByteArray m_name;
    std::array<char16_t, 256> m_toUnicode{};
    std::unique_ptr<std::array<unsigned char, 65536>> m_fromUnicode;
};

} // namespace quillmark::dbf
