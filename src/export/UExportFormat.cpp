/*
 * Turns fields and values into the lines of the text and SQL exports, and picks the format from
 * the file name. For text, the list from ColumnWidths must go to both HeaderLine and TextLine, or
 * header and values no longer line up. For SQL, SqlHead builds the part shared by the rows of a
 * table, and SqlLine adds one row's literals and the end of the statement, from a TRow or from a
 * TTextPacket. EncodeLine makes the bytes of a finished line. No state is kept between calls.
 */
#include "export/UExportFormat.h"

#include "base/TError.h"
#include "db/UFieldType.h"
#include "db/TDialect.h"
#include "dbf/TCodePage.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isPairAt(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// Appends text padded with blanks or cut to width characters, never splitting a pair.
void appendFixed(QString& out, QStringView text, int width)
{
    // end moves in UTF-16 units and chars in characters. At width 2 an emoji followed by "ab" is
    // cut after the "a", three units in.
    qsizetype end = 0;
    int chars = 0;
    while (end < text.size() && chars < width) {
        end += isPairAt(text, end) ? 2 : 1;
        ++chars;
    }
    out.append(text.left(end));
    if (chars < width)
        out.resize(out.size() + (width - chars), QLatin1Char(' '));
}

} // namespace

QString FileExtension(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, so "/a.b/out" has no extension. With
    // neither dot nor slash both are -1 and the result is empty too.
    return dot > slash ? fileName.mid(dot) : QString();
}

TExportFormat ExportFormatOf(const QString& fileName)
{
    const QString ext = FileExtension(fileName).toLower();
    if (ext == u".dbf")
        return TExportFormat::Dbf;
    if (ext == u".sql")
        return TExportFormat::Sql;
    if (ext == u".csv")
        return TExportFormat::Csv;
    return TExportFormat::Text;
}

bool AsksExportFormat(const QString& fileName)
{
    // Letter case counts here, unlike in ExportFormatOf: "A.DBF" is exported as DBF but still gets
    // true.
    return FileExtension(fileName) != u".dbf";
}

qsizetype CharCount(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i += isPairAt(text, i) ? 2 : 1)
        ++n;
    return n;
}

int ColumnWidth(const TFieldDef& field)
{
    int width = field.Size;
    if (field.DataType == ftBCD || field.DataType == ftFMTBcd) {
        // A decimal's Size is its scale, not a length: the column is sized from its digits.
        width = field.Precision > 0 ? std::max(25, field.Precision + 2) : 0;
    }
    // Catches fields without a usable length. A decimal of Precision 10 already has 25 and one of
    // Precision 30 has 32, but one without Precision arrives as 0 and gets 25.
    if (width <= 0)
        width = 25;
    // The two extra characters are for the < and > of HeaderLine, so a name is not cut there: 30
    // characters make the column at least 32 wide.
    return std::max(width, int(CharCount(field.Name)) + 2);
}

QList<int> ColumnWidths(const QList<TFieldDef>& fields)
{
    QList<int> widths;
    widths.reserve(fields.size());
    for (const TFieldDef& f : fields)
        widths.append(ColumnWidth(f));
    return widths;
}

QString HeaderLine(const QList<TFieldDef>& fields, const QList<int>& widths)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        line += QLatin1Char('<');
        appendFixed(line, fields[i].Name, widths[i] - 2);
        line += QLatin1Char('>');
    }
    return line;
}

QString ValueText(const QString& text)
{
    // Trimming comes before the CR LF replacement, so a line end at the end vanishes instead of
    // leaving a blank: " 12\r\n" gives "12" and "a\r\nb" gives "a b". A lone CR or LF inside the
    // text stays.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    QString out = (from == 0 && to == text.size()) ? text : text.mid(from, to - from);
    if (out.contains(QLatin1Char('\r')))
        out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return out;
}

QString ValueText(const QVariant& value)
{
    return ValueText(FieldText(value));
}

QString TextLine(const TRow& row, const QList<int>& widths, const QList<TFieldDef>& fields,
                 qint64 rowNumber)
{
    QString line;
    int total = 0;
    for (int w : widths)
        total += w;
    line.reserve(total);
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // Values missing at the end of a short row become blanks, so the line keeps its full
        // width.
        const QString text = i < row.size() ? ValueText(row[i]) : QString();
        // Cutting a number would write another number.
        if (i < fields.size() && IsNumericFieldType(fields[i].DataType)
            && CharCount(text) > widths[i])
            throw TError(QStringLiteral("Field %1, row %2: the value %3 is wider than its %4 characters")
                             .arg(fields[i].Name)
                             .arg(rowNumber)
                             .arg(text)
                             .arg(widths[i]));
        appendFixed(line, text, widths[i]);
    }
    return line;
}

bool IsQuotedType(int dataType)
{
    switch (dataType) {
    case ftUnknown: case ftString: case ftBoolean: case ftDate: case ftTime: case ftDateTime:
    case ftMemo: case ftFixedChar: case ftWideString:
    // Timestamps and GUIDs are text too; bare they would not parse.
    case ftTimeStamp: case ftGuid:
        return true;
    default:
        return false;
    }
}

bool IsNumericLiteral(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // Digits on either side of the point are enough: "5." and ".5" pass, while "." and a bare sign
    // leave the count at 0 and fail.
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        // An exponent needs digits of its own, so "1e" and "1e+" are refused.
        if (digits() == 0)
            return false;
    }
    // Anything left over makes it no number, such as the blank in "1 2" or the letters in "12abc".
    return i == n;
}

namespace {

QString sqlText(const QString& text, int dataType, const TDialect& sql)
{
    // The type alone is not enough to write a value bare. A "NaN" from a float column fails
    // IsNumericLiteral and goes out as a string literal, so the statement holds no stray word.
    if (!IsQuotedType(dataType) && IsNumericFieldType(dataType) && IsNumericLiteral(text))
        return text;
    return sql.stringLiteral(text);
}

// 'True' is no number for a MySQL tinyint(1); the keywords are read by every server.
QString booleanLiteral(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The head, the literal of each of count values, and the end of the statement.
template <typename Literal>
QString sqlLine(const QString& head, qsizetype count, Literal literal)
{
    // With head "INSERT INTO t (A, B) VALUES(" and the literals 1 and 'x', the line ends as
    // VALUES(1, 'x');
    QString line = head;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            line += QStringLiteral(", ");
        line += literal(i);
    }
    line += QStringLiteral(");");
    return line;
}

} // namespace

QString SqlValue(const QVariant& value, int dataType, const TDialect* dialect)
{
    const TDialect& sql = dialect ? *dialect : TDialect::Plain();
    // NULL stays NULL: an empty literal would change the value, nothing would not parse.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        // Bytes go by the variant's own type, whatever dataType says, and skip ValueText, which
        // would strip bytes up to 0x20 off their ends.
        return sql.blobLiteral(value.toByteArray());
    case QMetaType::Bool:
        return booleanLiteral(value.toBool());
    default:
        break;
    }
    return sqlText(ValueText(value), dataType, sql);
}

QString SqlHead(const QString& tableName, const QList<TFieldDef>& fields, const TDialect* dialect)
{
    const TDialect& sql = dialect ? *dialect : TDialect::Plain();
    QStringList names;
    names.reserve(fields.size());
    for (const TFieldDef& f : fields)
        names.append(sql.quoted(f.Name));
    return QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (")
           + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES(");
}

QString SqlLine(const QString& head, const TRow& row, const QList<TFieldDef>& fields,
                const TDialect* dialect)
{
    // The loop follows the fields, not the row, so the number of literals matches the names in the
    // head; a short row is filled up with NULL.
    return sqlLine(head, fields.size(), [&](qsizetype i) {
        return SqlValue(i < row.size() ? row[i] : QVariant(), fields[i].DataType, dialect);
    });
}

QString SqlLine(const QString& head, const TTextPacket& rows, int row, const QList<TFieldDef>& fields,
                const TDialect* dialect)
{
    const TDialect& sql = dialect ? *dialect : TDialect::Plain();
    return sqlLine(head, fields.size(), [&](qsizetype i) {
        // Same rule as for a short TRow: a field without a column in the packet is NULL.
        if (i >= rows.columns())
            return QStringLiteral("NULL");
        const TTextPacket::TValue v = rows.value(row, int(i));
        switch (v.kind) {
        case TTextPacket::Null:
            break;
        case TTextPacket::Bytes:
            return sql.blobLiteral(v.bytes());
        case TTextPacket::Boolean:
            // Only the length is looked at: four bytes mean true, any other length false.
            return booleanLiteral(v.size == 4);
        case TTextPacket::Text:
            return sqlText(ValueText(QString::fromUtf8(v.data, v.size)), fields[i].DataType, sql);
        }
        return QStringLiteral("NULL");
    });
}

QByteArray EncodeLine(const QString& line, bool dos)
{
    QByteArray bytes = dos ? dbf::toOem(line) : line.toUtf8();
    // Added after the conversion, so the line end is the same two bytes in both encodings.
    bytes += "\r\n";
    return bytes;
}

} // namespace quillmark
