#include "dbf/TCodePage.h"

#include "dbf/TDbfError.h"

#include <iconv.h>

#include <map>
#include <mutex>

namespace quillmark::dbf {

namespace {

std::mutex g_mutex;
QByteArray g_override;                                          // guarded by g_mutex
std::map<QByteArray, std::shared_ptr<const TCodePage>> g_pages; // guarded by g_mutex

std::shared_ptr<const TCodePage> pageLocked(const QByteArray& name)
{
    auto it = g_pages.find(name);
    if (it != g_pages.end())
        return it->second;
    auto page = std::make_shared<const TCodePage>(name);
    g_pages.emplace(name, page);
    return page;
}

} // namespace

TCodePage::TCodePage(const QByteArray& iconvName)
    : m_name(iconvName)
    , m_fromUnicode(std::make_unique<std::array<unsigned char, 65536>>())
{
    iconv_t cd = iconv_open("UTF-16LE", iconvName.constData());
    if (cd == iconv_t(-1))
        throw TDbfError(QStringLiteral("Unknown code page : ") + QString::fromLatin1(iconvName));
    m_fromUnicode->fill('?');
    for (int b = 255; b >= 0; --b) {
        // Walk downwards so a character that two bytes share encodes as the lower byte.
        char in = char(b);
        char16_t out[4] = {};
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        char16_t ch = u'?';
        if (rc != size_t(-1) && outLeft == sizeof(out) - 2)
            ch = out[0];
        m_toUnicode[b] = ch;
        if (ch != u'?' || b == '?')
            (*m_fromUnicode)[ch] = static_cast<unsigned char>(b);
    }
    iconv_close(cd);
    (*m_fromUnicode)[u'?'] = '?';
}

QString TCodePage::decode(const char* data, qsizetype size) const
{
    QString result(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = m_toUnicode[in[i]];
    return result;
}

qsizetype TCodePage::encode(QStringView text, char* dst, qsizetype max) const
{
    qsizetype n = 0;
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len && n < max; ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < len && QChar::isLowSurrogate(text[i + 1].unicode())) {
            dst[n++] = '?';
            ++i;
            continue;
        }
        dst[n++] = char((*m_fromUnicode)[ch]);
    }
    return n;
}

QByteArray TCodePage::encode(QStringView text) const
{
    QByteArray result(text.size(), Qt::Uninitialized);
    result.truncate(encode(text, result.data(), result.size()));
    return result;
}

QByteArray oemCodePageFor(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
        return "CP866";
    case QLocale::German:
    case QLocale::French:
    case QLocale::Spanish:
    case QLocale::Italian:
    case QLocale::Portuguese:
    case QLocale::Dutch:
    case QLocale::Danish:
    case QLocale::Swedish:
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
    case QLocale::Finnish:
    case QLocale::Icelandic:
    case QLocale::Catalan:
    case QLocale::Basque:
    case QLocale::Galician:
    case QLocale::Irish:
        return "CP850";
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return "CP852";
    case QLocale::Greek:
        return "CP737";
    case QLocale::Turkish:
        return "CP857";
    case QLocale::Hebrew:
        return "CP862";
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return "CP775";
    default:
        return "CP437";
    }
}

QByteArray oemCodePage()
{
    return TCodePage::oem()->name();
}

void setOemCodePage(const QByteArray& iconvName)
{
    std::lock_guard lock(g_mutex);
    if (!iconvName.isEmpty())
        pageLocked(iconvName); // fails here, not at the first conversion
    g_override = iconvName;
}

std::shared_ptr<const TCodePage> TCodePage::oem()
{
    std::lock_guard lock(g_mutex);
    if (!g_override.isEmpty())
        return pageLocked(g_override);
    const QByteArray name = oemCodePageFor(QLocale::system());
    try {
        return pageLocked(name);
    } catch (const TDbfError&) {
        return pageLocked("CP437");
    }
}

QByteArray toOem(const QString& text)
{
    return TCodePage::oem()->encode(text);
}

QString fromOem(const QByteArray& bytes)
{
    return TCodePage::oem()->decode(bytes.constData(), bytes.size());
}

QString toOemText(const QString& text)
{
    const auto page = TCodePage::oem();
    const QByteArray bytes = page->encode(text);
    return page->decode(bytes.constData(), bytes.size());
}

} // namespace quillmark::dbf
