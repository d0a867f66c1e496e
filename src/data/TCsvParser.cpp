/*
 * Decodes a whole CSV file to text, splits it into records and appends them to a TClientDataSet.
 * CsvText yields the text, TCsvParser walks it one record per call, and LoadCsvFile takes the
 * first record as the header and the rest as rows. The parser keeps its place in m_pos and m_line
 * between calls, so records come strictly in order. The header is checked in full before the first
 * row is appended.
 */
#include "data/TCsvParser.h"

#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"
#include "export/UCsvFormat.h"

#include <QFile>

namespace quillmark {

namespace {

bool holdsText(int dataType)
{
    switch (dataType) {
    case ftUnknown: case ftString: case ftMemo: case ftFmtMemo: case ftFixedChar:
    case ftWideString: case ftOraClob:
        return true;
    default:
        return false;
    }
}

// Hexadecimal digits, optionally after "\x" or "0x" as servers and tools write them.
QByteArray bytesOfHex(const QString& text)
{
    QStringView digits = text;
    if (digits.startsWith(u"\\x") || digits.startsWith(u"0x") || digits.startsWith(u"0X"))
        digits = digits.mid(2);
    // The check is needed because QByteArray::fromHex skips characters that are not hexadecimal
    // digits instead of failing. "0x4A4b" gives the two bytes 4A and 4B, "4A4" is refused for its
    // odd length, and a bare "0x" passes as no bytes.
    const bool valid = digits.size() % 2 == 0 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (!valid)
        throw TError(QStringLiteral("'%1' is not a hexadecimal value").arg(text));
    QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    // No digits must still give an empty value and not a null one, so that a quoted empty field
    // stays apart from an unquoted one.
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

int lineOfOffset(const QByteArray& bytes, qsizetype offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
}

} // namespace

bool TCsvParser::next(TCsvRecord& record)
{
    // A line break at the end of the text makes no extra empty record: it was consumed with the
    // record before it.
    if (m_pos >= m_text.size())
        return false;
    record.fields.clear();
    record.quoted.clear();
    record.line = m_line;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    const auto push = [&] {
        record.fields.append(field);
        record.quoted.append(quoted);
        field.clear();
        quoted = false;
    };
    const qsizetype size = m_text.size();
    while (m_pos < size) {
        const QChar c = m_text[m_pos++];
        // CR LF is one break. Outside quotes the LF is skipped along with its CR; inside quotes
        // both characters stay in the field and only the LF is counted, so m_line grows by one
        // either way.
        const bool crlf = c == u'\r' && m_pos < size && m_text[m_pos] == u'\n';
        if (inQuotes) {
            if (c == u'"') {
                if (m_pos < size && m_text[m_pos] == u'"') {
                    field += u'"';
                    ++m_pos;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            if (c == u'\n' || (c == u'\r' && !crlf))
                ++m_line;
            field += c;
        } else if (c == u',') {
            push();
        } else if (c == u'\r' || c == u'\n') {
            if (crlf)
                ++m_pos;
            ++m_line;
            push();
            // Only a quote at the start of a field opens quoting; in ab"c it is kept as a
            // character.
            return true;
        } else if (c == u'"' && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
        } else {
            field += c;
        }
    }
    if (inQuotes)
        throw TError(QStringLiteral("The quote opened in line %1 is never closed").arg(record.line));
    push();
    return true;
}

QString CsvText(const QByteArray& bytes, bool dos)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool marked = bytes.startsWith(bom);
    if (dos && !marked)
        return dbf::fromOem(bytes);
    const QByteArray body = marked ? bytes.mid(bom.size()) : bytes;
    QString text = QString::fromUtf8(body);
    // A replacement character alone proves nothing, since the file may hold a genuine one; bytes
    // that do not come back from the decoded text do. Testing for the character first spares most
    // files the second conversion.
    if (text.contains(QChar::ReplacementCharacter) && text.toUtf8() != body) {
        // The first line whose bytes do not come back from their text.
        qsizetype from = 0;
        while (from < body.size()) {
            qsizetype end = body.indexOf('\n', from);
            end = end < 0 ? body.size() : end + 1;
            const QByteArray line = body.mid(from, end - from);
            if (QString::fromUtf8(line).toUtf8() != line)
                break;
            from = end;
        }
        throw TError(QStringLiteral("The file is not UTF-8 text (line %1); choose DOS for a file "
                                    "in the DOS code page")
                         .arg(lineOfOffset(body, from)));
    }
    return text;
}

void LoadCsvFile(TClientDataSet& rows, const QString& fileName, bool dos)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Can`t open file ") + fileName);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TError(file.errorString());
    file.close();
    const QString text = CsvText(bytes, dos);
    TCsvParser parser(text);
    TCsvRecord record;
    if (!parser.next(record))
        return;

    const QList<TFieldDef>& fields = rows.fields();
    const qsizetype columnCount = record.fields.size();
    // The column of each field, -1 until one is found. When two headers name the same field, the
    // first column is used and the later one ignored.
    QList<int> columnOfField(fields.size(), -1);
    QStringList unknown;
    for (int c = 0; c < columnCount; ++c) {
        const QString name = record.fields[c].trimmed();
        const int f = rows.fieldIndex(name);
        if (f < 0)
            unknown << name;
        else if (columnOfField[f] < 0)
            columnOfField[f] = c;
    }
    if (!unknown.isEmpty())
        throw TError(QStringLiteral("Can`t find field for column ") + unknown.join(u", "));
    // Past this check every entry of columnOfField is a real column, which the indexing in the row
    // loop relies on.
    for (int f = 0; f < fields.size(); ++f)
        if (columnOfField[f] < 0)
            throw TError(QStringLiteral("Can`t read field ") + fields[f].Name);

    for (int rowNumber = 1; parser.next(record); ++rowNumber) {
        // A blank line is no row, unless one empty field is a whole row.
        if (columnCount > 1 && record.fields.size() == 1 && record.fields[0].isEmpty()
            && !record.quoted[0]) {
            --rowNumber;
            continue;
        }
        const QString where = QStringLiteral("Row %1 (line %2)").arg(rowNumber).arg(record.line);
        if (record.fields.size() != columnCount)
            throw TError(where + QStringLiteral(" has %1 fields, the header %2")
                                     .arg(record.fields.size())
                                     .arg(columnCount));
        const int row = rows.appendRow();
        for (int f = 0; f < fields.size(); ++f) {
            const int c = columnOfField[f];
            const QString& value = record.fields[c];
            const int type = fields[f].DataType;
            try {
                // The order of the cases decides what an empty field becomes. Quoted, it is stored
                // as empty bytes or empty text by its type; unquoted, or in a type that is
                // neither, it goes through setFieldText.
                if (IsBinaryFieldType(type) && (!value.isEmpty() || record.quoted[c]))
                    rows.setFieldValue(row, f, bytesOfHex(value));
                else if (holdsText(type) && value.isEmpty() && record.quoted[c])
                    rows.setFieldValue(row, f, QStringLiteral(""));
                else
                    rows.setFieldText(row, f, value);
            } catch (const TError& e) {
                // Half a row is no row: the rows before it stay.
                rows.cancel();
                throw TError(where + QStringLiteral(", field ") + fields[f].Name
                             + QStringLiteral(": ") + e.message());
            }
        }
        rows.post();
    }
}

} // namespace quillmark
