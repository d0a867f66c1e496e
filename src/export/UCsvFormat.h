#pragma once

#include "db/TQuery.h"
#include "db/TSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillmark {

// CSV lines as spreadsheets read them: comma separated, a field quoted when it holds a comma,
// a quote, CR or LF (quotes doubled), NULL as an empty field and an empty text as "", numbers
// as the server sent them, blobs as hexadecimal. The caller ends each line with CR LF.

bool IsCsvFile(const QString& fileName);   // ".csv" in any letter case

QString CsvField(const QString& text);
QString CsvHeader(const QList<TFieldDef>& fields);
QString CsvLine(const TRow& row, const QList<TFieldDef>& fields);

// What starts a CSV file: the UTF-8 byte-order mark, so that spreadsheets read UTF-8; nothing
// in the DOS code page.
QByteArray CsvPreamble(bool dos);

} // namespace quillmark
