/*
 * Builds export lines as UTF-8 bytes, appended to the caller's buffer: fixed-width text or CSV.
 * The constructor works out once which columns are numeric or binary, and both line builders look
 * those flags up by column index. A text line trims, cuts and pads each value to its column's
 * width, counting characters rather than bytes. A CSV line keeps values untrimmed and uncut, and
 * quotes or hex-codes them where needed.
 */
#include "export/UTextLines.h"

#include "base/TError.h"
#include "db/UFieldType.h"
#include "export/UCsvFormat.h"
#include "export/UExportFormat.h"

#include <cstring>
#include <limits>

namespace quillmark {

namespace {

// ValueText on UTF-8: no byte of a longer sequence is a blank or control character.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && quint8(text[from]) <= 0x20)
        ++from;
    while (to > from && quint8(text[to - 1]) <= 0x20)
        --to;
    return text.sliced(from, to - from);
}

// Appends the trimmed value with each CR LF as one blank, up to maxChars characters; chars
// counts the characters written.
void appendValue(QByteArrayView text, QByteArray& out, qsizetype maxChars, qsizetype& chars)
{
    // Trimming comes before counting, so outer blanks take none of the column's width.
    const QByteArrayView t = trimmed(text);
    chars = 0;
    qsizetype end = 0;
    bool crlf = false;
    while (end < t.size() && chars < maxChars) {
        const char c = t[end];
        // The pair counts as one character because it is written as one blank. "a\r\nb" with
        // maxChars 2 stops at end = 3 and writes "a "; a lone CR or LF is kept as it is.
        if (c == '\r' && end + 1 < t.size() && t[end + 1] == '\n') {
            crlf = true;
            end += 2;
        } else {
            ++end;
            // Continuation bytes (10xxxxxx) go with their lead byte, so a cut never splits a
            // character.
            while (end < t.size() && (quint8(t[end]) & 0xC0) == 0x80)
                ++end;
        }
        ++chars;
    }
    if (!crlf) {
        out.append(t.data(), end);
        return;
    }
    for (qsizetype i = 0; i < end; ++i) {
        if (t[i] == '\r' && i + 1 < end && t[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += t[i];
        }
    }
}

void appendBlanks(QByteArray& out, qsizetype count)
{
    const qsizetype at = out.size();
    out.resize(at + count);
    std::memset(out.data() + at, ' ', size_t(count));
}

bool needsCsvQuotes(QByteArrayView text)
{
    // An empty value is quoted to tell it from a null, which leaves nothing between its commas.
    if (text.isEmpty())
        return true;
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void appendDoubled(QByteArrayView text, char quote, QByteArray& out)
{
    for (const char c : text) {
        out += c;
        if (c == quote)
            out += c;
    }
}

} // namespace

TTextLines::TTextLines(const QList<TFieldDef>& fields, const QList<int>& widths)
    : m_fields(fields)
    , m_widths(widths)
{
    for (const TFieldDef& f : fields) {
        m_numeric.push_back(IsNumericFieldType(f.DataType));
        m_binary.push_back(IsBinaryFieldType(f.DataType));
    }
}

QByteArrayView TTextLines::textOf(const TTextPacket::TValue& v)
{
    if (v.kind != TTextPacket::Bytes)
        return {v.data, v.size};
    // The returned view points into m_latin, so it holds only until the next blob is converted;
    // other kinds point straight into the packet.
    m_latin = QString::fromLatin1(v.data, v.size).toUtf8();
    return m_latin;
}

void TTextLines::appendText(const TTextPacket& rows, int row, qint64 rowNumber, QByteArray& out)
{
    // The widths decide how many columns a line has; one that the packet lacks becomes all blanks.
    for (int c = 0; c < int(m_widths.size()); ++c) {
        const int width = m_widths[c];
        qsizetype chars = 0;
        if (c < rows.columns()) {
            const QByteArrayView text = textOf(rows.value(row, c));
            // One more than fits tells a number too wide for its column.
            const bool numeric = c < int(m_numeric.size()) && m_numeric[size_t(c)];
            // With width 5, the number 123456 yields 6 characters and throws below, while a text
            // value is simply cut to 5.
            appendValue(text, out, numeric ? width + 1 : width, chars);
            if (chars > width) {
                // Cutting a number would write another number.
                QByteArray whole;
                qsizetype all = 0;
                appendValue(text, whole, std::numeric_limits<qsizetype>::max(), all);
                throw TError(QStringLiteral("Field %1, row %2: the value %3 is wider than its %4 characters")
                                 .arg(m_fields[c].Name)
                                 .arg(rowNumber)
                                 .arg(QString::fromUtf8(whole))
                                 .arg(width));
            }
        }
        if (chars < width)
            appendBlanks(out, width - chars);
    }
    out += "\r\n";
}

void TTextLines::appendCsv(const TTextPacket& rows, int row, QByteArray& out)
{
    for (int c = 0; c < int(m_binary.size()); ++c) {
        if (c > 0)
            out += ',';
        const TTextPacket::TValue v = c < rows.columns() ? rows.value(row, c)
                                                         : TTextPacket::TValue{nullptr, 0, TTextPacket::Null};
        if (v.isNull())
            continue;
        if (v.kind == TTextPacket::Bytes || m_binary[size_t(c)]) {
            // Two hex digits per byte never need quotes: the bytes 1F 0A become 1f0a. An empty
            // blob gets a quoted empty field, apart from null.
            out += v.size > 0 ? QByteArray::fromRawData(v.data, v.size).toHex() : QByteArray("\"\"");
            continue;
        }
        const QByteArrayView text(v.data, v.size);
        if (!needsCsvQuotes(text)) {
            out += text;
            continue;
        }
        out += '"';
        // The value a"b is written as "a""b".
        appendDoubled(text, '"', out);
        out += '"';
    }
    out += "\r\n";
}

} // namespace quillmark
