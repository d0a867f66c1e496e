#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quillmark {

class TClientDataSet;

// One record of a CSV text: its fields, which of them were quoted, and the line it starts on.
struct TCsvRecord {
    QStringList fields;
    QList<bool> quoted;
    int line = 0;
};

// Reads RFC 4180 records: fields separated by commas, a quoted field may hold commas, doubled
// quotes and line breaks; a record ends at CR LF, LF or CR outside quotes. Lenient where
// spreadsheets are (text after a closing quote is kept). The text must outlive the parser.
class TCsvParser {
public:
    explicit TCsvParser(QStringView text) : m_text(text) {}
    // False at the end of the text; throws TError for a quote that is never closed.
    bool next(TCsvRecord& record);

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// The file's text: UTF-8 after a byte-order mark whatever the flag, else OEM (dos) or UTF-8.
// Throws TError naming the line when the bytes are not valid UTF-8.
QString CsvText(const QByteArray& bytes, bool dos);

// Adds the rows of a CSV file to the open rows as cached new rows, columns matched to fields
// by header name (case ignored). A header name without a field, or a field without a column,
// loads nothing. An unquoted empty field is NULL, "" an empty text. A row that fails names its
// row, line and field; the rows before it stay cached. Main thread.
void LoadCsvFile(TClientDataSet& rows, const QString& fileName, bool dos);

} // namespace quillmark
