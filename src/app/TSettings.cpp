/*
 * Reads and writes the program's settings in an INI file. Each setting is a small record of
 * section, key and default, and the overloads pick the INI call by its type. A font is spread over
 * several keys of one section, while the key words are packed into a single string. ReadDelimited
 * and WriteDelimited do that packing and must stay each other's inverse, or saved lists come back
 * changed.
 */
#include "app/TSettings.h"

#include "base/TFileLocations.h"

namespace quillmark {

namespace {
QString s(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TSettings::TSettings(QString fileName) : m_ini(std::move(fileName)) {}

QString TSettings::defaultFileName()
{
    return TFileLocations::current().settingsFile;
}

bool TSettings::read(const TBoolSetting& k) const
{
    return m_ini.readBool(s(k.section), s(k.key), k.def);
}

int TSettings::read(const TIntSetting& k) const
{
    return m_ini.readInteger(s(k.section), s(k.key), k.def);
}

QString TSettings::read(const TStringSetting& k) const
{
    return m_ini.readString(s(k.section), s(k.key), s(k.def));
}

void TSettings::write(const TBoolSetting& k, bool value)
{
    m_ini.writeBool(s(k.section), s(k.key), value);
}

void TSettings::write(const TIntSetting& k, int value)
{
    m_ini.writeInteger(s(k.section), s(k.key), value);
}

void TSettings::write(const TStringSetting& k, const QString& value)
{
    m_ini.writeString(s(k.section), s(k.key), value);
}

// Values are gathered in f and assigned at the end, so target and reference may be the same
// object. Name, character set, size and color fall back to the reference, but the four style flags
// fall back to false.
void TSettings::loadFont(const QString& section, TFontRecord& target, const TFontRecord& reference) const
{
    const TFontRecord ref = reference;
    TFontRecord f;
    f.Name = m_ini.readString(section, QStringLiteral("Name"), ref.Name);
    f.CharSet = m_ini.readInteger(section, QStringLiteral("CharSet"), ref.CharSet);
    f.Size = m_ini.readInteger(section, QStringLiteral("Size"), ref.Size);
    // A stored size of 0 or 1000 is replaced by the reference size; 1 to 999 is kept.
    if (f.Size <= 0 || f.Size > 999)
        f.Size = ref.Size;
    f.Color = m_ini.readInteger(section, QStringLiteral("Color"), ref.Color);
    f.Bold = m_ini.readBool(section, QStringLiteral("Bold"), false);
    f.Italic = m_ini.readBool(section, QStringLiteral("Italic"), false);
    f.Underline = m_ini.readBool(section, QStringLiteral("Underline"), false);
    f.StrikeOut = m_ini.readBool(section, QStringLiteral("StrikeOut"), false);
    target = f;
}

// The key names must match those in loadFont, which would otherwise quietly use its fallbacks.
void TSettings::saveFont(const QString& section, const TFontRecord& f)
{
    m_ini.writeString(section, QStringLiteral("Name"), f.Name);
    m_ini.writeInteger(section, QStringLiteral("CharSet"), f.CharSet);
    m_ini.writeInteger(section, QStringLiteral("Size"), f.Size);
    m_ini.writeInteger(section, QStringLiteral("Color"), f.Color);
    m_ini.writeBool(section, QStringLiteral("Bold"), f.Bold);
    m_ini.writeBool(section, QStringLiteral("Italic"), f.Italic);
    m_ini.writeBool(section, QStringLiteral("Underline"), f.Underline);
    m_ini.writeBool(section, QStringLiteral("StrikeOut"), f.StrikeOut);
}

QStringList TSettings::readKeyWords() const
{
    return ReadDelimited(read(settings::KeyWords));
}

void TSettings::writeKeyWords(const QStringList& words)
{
    write(settings::KeyWords, WriteDelimited(words));
}

namespace {
// Reader and writer share this test, so whatever would end an unquoted item on reading gets quoted
// on writing.
bool blankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}
} // namespace

// Blanks separate items just as semicolons do: a b;"c;d" gives a, b and c;d. Empty text gives an
// empty list.
QStringList ReadDelimited(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && blankOrControl(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    // A doubled quote stands for one quote inside the item; a single one closes
                    // it. Without a closing quote the item runs to the end of the text.
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            // May stop at once on a semicolon, which gives an empty item: ";a" reads as an empty
            // item and a.
            while (p < n && !blankOrControl(text[p]) && text[p] != u';')
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        skipBlanks();
        if (p < n && text[p] == u';') {
            // A semicolon as the very last character means one more, empty item: "a;" gives two.
            // The loop would end without adding it.
            if (p + 1 == n)
                items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString WriteDelimited(const QStringList& items)
{
    // A lone empty item would join to empty text, which reads back as no items at all, so it is
    // written as a pair of quotes.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& item : items) {
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return blankOrControl(c) || c == u'"' || c == u';';
        });
        // Quotes inside are doubled for the reader to undo: a"b becomes "a""b".
        if (quote)
            parts.append(u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            parts.append(item);
    }
    return parts.join(u';');
}

} // namespace quillmark
