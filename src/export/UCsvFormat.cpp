/*
 * Builds the lines of a CSV export as text and leaves encoding, line ends and writing to the
 * caller. CsvHeader and CsvLine walk the same field list, so names and values line up, and both
 * pass their pieces through CsvField, which does the quoting. No state is kept between calls.
 */
#include "export/UCsvFormat.h"

#include "db/UFieldType.h"

namespace quillmark {

bool IsCsvFile(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash && fileName.mid(dot).compare(u".csv", Qt::CaseInsensitive) == 0;
}

QString CsvField(const QString& text)
{
    const bool quote = text.isEmpty() || text.contains(QLatin1Char(','))
                       || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r'))
                       || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    // Inner quotes are doubled before the outer pair goes on, so a"b comes out as "a""b".
    QString doubled = text;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString CsvHeader(const QList<TFieldDef>& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += CsvField(fields[i].Name);
    }
    return line;
}

QString CsvLine(const TRow& row, const QList<TFieldDef>& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        // A row shorter than the field list counts as NULL from there on. Its comma is already
        // written, so later columns keep their place.
        const QVariant value = i < row.size() ? row[i] : QVariant();
        // NULL is the only empty field without quotes; an empty text is "".
        if (!value.isValid() || value.isNull())
            continue;
        if (value.metaType().id() == QMetaType::QByteArray || IsBinaryFieldType(fields[i].DataType))
            line += CsvField(QString::fromLatin1(value.toByteArray().toHex()));
        else
            line += CsvField(FieldText(value));
    }
    return line;
}

QByteArray CsvPreamble(bool dos)
{
    return dos ? QByteArray() : QByteArrayLiteral("\xEF\xBB\xBF");
}

} // namespace quillmark
