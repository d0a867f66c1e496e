#pragma once

#include "db/TQuery.h"
#include "db/TSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace quillmark {

class TDialect;

enum class TExportFormat { Text, Sql, Dbf, Csv };

// ".dbf", ".sql" and ".csv" in any letter case pick their formats; every other name is a text file.
TExportFormat ExportFormatOf(const QString& fileName);
// The WIN/DOS question is skipped only for an extension of exactly ".dbf".
bool AsksExportFormat(const QString& fileName);
// The extension with its dot, as typed; empty when the name has none.
QString FileExtension(const QString& fileName);

// Characters as the user counts them: a surrogate pair is one.
qsizetype CharCount(QStringView text);

// Column width of a field in text and SQL exports.
int ColumnWidth(const TFieldDef& field);
QList<int> ColumnWidths(const QList<TFieldDef>& fields);

// "<NAME   >" pieces, each as wide as its column; the caller adds "END_HEAD".
QString HeaderLine(const QList<TFieldDef>& fields, const QList<int>& widths);

// Blanks and control characters off both ends, then each CR LF pair becomes one blank.
QString ValueText(const QString& text);
QString ValueText(const QVariant& value);

// Each value padded with blanks and cut to its column width. Given the fields, a number that is
// wider than its column is refused (TError naming the field and the row) rather than cut.
QString TextLine(const TRow& row, const QList<int>& widths, const QList<TFieldDef>& fields = {},
                 qint64 rowNumber = 0);

// Types whose values the SQL script always writes as string literals (text, dates, times).
bool IsQuotedType(int dataType);
// Digits with at most one sign, one point and an exponent: what SQL reads as a number.
bool IsNumericLiteral(QStringView text);
// The value as a literal of the driver's SQL that is data and never code: NULL; TRUE or FALSE;
// a number of a numeric type bare when it is a numeric literal; bytes as a blob literal;
// everything else as a string literal of its value text.
QString SqlValue(const QVariant& value, int dataType, const TDialect* dialect = nullptr);
// The table name is written as given (the caller makes it one reference); field names are
// quoted where the driver needs it.
// Without a dialect, the plain one.
QString SqlHead(const QString& tableName, const QList<TFieldDef>& fields,
                const TDialect* dialect = nullptr);
QString SqlLine(const QString& head, const TRow& row, const QList<TFieldDef>& fields,
                const TDialect* dialect = nullptr);
// The same line from the values' text, as the result's text reader gives it.
QString SqlLine(const QString& head, const TTextPacket& rows, int row, const QList<TFieldDef>& fields,
                const TDialect* dialect = nullptr);

// The line with CR LF, as UTF-8 or (dos) one OEM byte per character.
QByteArray EncodeLine(const QString& line, bool dos);

} // namespace quillmark
