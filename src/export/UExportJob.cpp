/*
 * Runs one export from an open or openable result to a file. RunExport opens the result if it may,
 * has the folder stored, then passes control to exportDbf or exportLines by file name. Both read
 * rows through walkText when readsText allows it, otherwise through walkRows, and both give back
 * an error text, empty on success, which RunExport shows in a box. Failures below them travel as
 * exceptions and are caught there, so the file or table gets closed first. A stop is no error: the
 * walk just ends, and the rows written until then stay.
 */
#include "export/UExportJob.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TDialect.h"
#include "db/UFieldType.h"
#include "export/UCsvFormat.h"
#include "export/TDbfWriter.h"
#include "export/UExportFormat.h"
#include "export/UTextLines.h"
#include "dbf/TCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace quillmark {

namespace {

// Passed to each fetch as the packet size. Stop is tested before each row as well, so a stop does
// not wait for the packet to be written.
constexpr int ExportPacket = 256;

QString boxText(const char* head, const QString& message)
{
    return QLatin1String(head) + QStringLiteral("\n\r") + message;
}

QString fileError(const char* what, const QFile& file)
{
    return QLatin1String(what) + QStringLiteral(" \"") + file.fileName() + QStringLiteral("\": ")
           + file.errorString();
}

// Hands each row to write with its number: first the rows already fetched, then the rest
// read forward from the result, until the end or a stop. Every packet read goes to rowsRead,
// also when writing it fails, since the result has moved past it.
template <typename Write>
void walkRows(TQuery& result, const TExportSource& source, const std::atomic_bool& stop,
              std::atomic<qint64>* written, Write&& write)
{
    // Counts on from the fetched rows into those read later, so an error names the row's place in
    // the whole result, starting at 1.
    qint64 number = 0;
    // Relaxed: the count is only shown, nothing is ordered by it.
    const auto count = [written] {
        // A separate load and store are enough as long as one thread does the counting; other
        // threads only read.
        if (written)
            written->store(written->load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
    };
    for (const TRow& row : source.fetched) {
        if (stop.load())
            return;
        write(row, ++number);
        count();
    }
    // An inactive result is allowed: then the fetched rows are all there is to write.
    while (!stop.load() && result.active() && !result.eof()) {
        QString error;
        const TRowPacket rows = result.fetch(ExportPacket, &error);
        // The guard runs when the packet's scope is left, so it covers the normal end, the return
        // on a stop and an exception from write alike.
        const auto handOver = qScopeGuard([&] {
            if (source.rowsRead && !rows.isEmpty())
                source.rowsRead(rows);
        });
        for (const TRow& row : rows) {
            if (stop.load())
                return;
            write(row, ++number);
            count();
        }
        // Tested after the loop, so rows that came along with an error are written before the
        // export fails.
        if (!error.isEmpty())
            throw TError(error);
    }
}

// The result read forward as its values' text, for an export that hands no rows on (the export
// job on its own session): the same rows, without a QVariant per value.
bool readsText(const TQuery& result, const TExportSource& source)
{
    // walkText neither writes rows fetched earlier nor hands rows on, so a source that needs
    // either must go through walkRows.
    return result.DriverText && result.active() && source.fetched.isEmpty() && !source.rowsRead;
}

template <typename Write>
void walkText(TQuery& result, const std::atomic_bool& stop, std::atomic<qint64>* written,
              Write&& write)
{
    qint64 number = 0;
    // There is no test for an active result here; readsText has made it before the call.
    while (!stop.load() && !result.eof()) {
        QString error;
        const TTextPacket rows = result.fetchText(ExportPacket, &error);
        for (int r = 0; r < rows.rows(); ++r) {
            if (stop.load())
                return;
            write(rows, r, ++number);
            if (written)
                written->store(written->load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        if (!error.isEmpty())
            throw TError(error);
    }
}

// Text and CSV lines from the text, written a packet at a time.
void writeTextLines(TQuery& result, QFile& file, const QList<TFieldDef>& fields,
                    const QList<int>& widths, bool csv, bool dos, const std::atomic_bool& stop,
                    std::atomic<qint64>* written)
{
    TTextLines lines(fields, widths);
    QByteArray out;
    const auto flush = [&] {
        // The buffer is collected as UTF-8 and converted as a whole. That works because it holds
        // complete lines, so no multi-byte character is split between two flushes.
        if (dos)
            out = dbf::toOem(QString::fromUtf8(out));
        if (file.write(out) != out.size())
            throw TError(fileError("Cannot write file", file));
        out.clear();
    };
    try {
        walkText(result, stop, written, [&](const TTextPacket& rows, int r, qint64 number) {
            // Remembers where the row begins, so that a value refused halfway, such as a number
            // too wide for its column, can be taken back out.
            const qsizetype lineStart = out.size();
            try {
                if (csv)
                    lines.appendCsv(rows, r, out);
                else
                    lines.appendText(rows, r, number, out);
            } catch (...) {
                out.truncate(lineStart);   // no half line
                throw;
            }
            // Lines gather until 65536 bytes are reached, which spares a file write per row. The
            // test comes after a full line, so a flush can be somewhat larger than that.
            if (out.size() >= (1 << 16))
                flush();
        });
    } catch (...) {
        flush();   // the rows before a failed one stay in the file
        throw;
    }
    // Writes what stayed below the limit; after a stop this still saves the rows finished before
    // it.
    flush();
}

const QList<TFieldDef>& fieldsOf(const TQuery& result, const TExportSource& source)
{
    // An inactive result has no fields to ask for, so those handed over with the fetched rows
    // stand in. The reference lives only as long as the result or the source.
    return result.active() ? result.fields() : source.fields;
}

QString fieldError(const QString& field, qint64 row, const QString& message)
{
    return QStringLiteral("Field %1, row %2: %3").arg(field).arg(row).arg(message);
}

QString exportLines(TQuery& result, const TExportRequest& request, TExportFormat format,
                    const std::atomic_bool& stop, const TExportSource& source,
                    std::atomic<qint64>* written)
{
    QString error;
    QFile file(request.fileName);
    // Truncates at once: an existing file of that name is emptied even if the export fails later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fileError("Cannot create file", file);
    const auto writeLine = [&](const QString& line) {
        const QByteArray bytes = EncodeLine(line, request.dos);
        if (file.write(bytes) != bytes.size())
            throw TError(fileError("Cannot write file", file));
    };
    try {
        // A copy, so the field list stays the same while the result is read on.
        const QList<TFieldDef> fields = fieldsOf(result, source);
        const QList<int> widths = ColumnWidths(fields);
        const bool sql = format == TExportFormat::Sql;
        const bool csv = format == TExportFormat::Csv;
        const TDialect& dialect = result.session().dialect();
        // A name marked as quoted goes in unchanged, since quoting it again would make the quotes
        // part of the name.
        const QString table =
            request.tableQuoted ? request.tableName : dialect.quoted(request.tableName);
        const QString head = sql ? SqlHead(table, fields, &dialect) : QString();
        if (csv) {
            const QByteArray bom = CsvPreamble(request.dos);
            // In the DOS code page the preamble is empty, and writing 0 bytes passes this test as
            // well.
            if (file.write(bom) != bom.size())
                throw TError(fileError("Cannot write file", file));
            writeLine(CsvHeader(fields));
        } else if (!sql) {
            writeLine(HeaderLine(fields, widths) + QStringLiteral("END_HEAD"));
        }
        // SQL goes line by line through writeLine even from text; only text and CSV lines have the
        // buffered path of writeTextLines.
        if (sql && readsText(result, source)) {
            walkText(result, stop, written, [&](const TTextPacket& rows, int r, qint64) {
                writeLine(SqlLine(head, rows, r, fields, &dialect));
            });
        } else if (readsText(result, source)) {
            writeTextLines(result, file, fields, widths, csv, request.dos, stop, written);
        } else {
            walkRows(result, source, stop, written, [&](const TRow& row, qint64 number) {
                writeLine(sql   ? SqlLine(head, row, fields, &dialect)
                          : csv ? CsvLine(row, fields)
                                : TextLine(row, widths, fields, number));
            });
        }
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // QFile buffers, so a full disk may show only here. The flush is done in any case, but an
    // earlier error is kept because it names the cause.
    if (!file.flush() && error.isEmpty())
        error = fileError("Cannot write file", file);
    file.close();
    return error;
}

// The DBF column of a result field. A type that has no DBF field of its own becomes a
// character field holding its text; asText tells which, since such text must not be cut.
dbf::TDbfFieldDef dbfColumnOf(const TFieldDef& f, bool& asText)
{
    asText = false;
    switch (f.DataType) {
    case ftBCD: case ftFMTBcd:
        // A decimal's Size is its scale; the engine sizes the field from digits and scale.
        return dbf::TDbfFieldDef{f.Name, f.DataType, f.Size, f.Required, f.Precision, f.Size};
    // Mapped before hasType is asked, so a word is stored as an integer field and not as text.
    case ftWord:
        return dbf::TDbfFieldDef{f.Name, ftInteger, 0, f.Required};
    // Raw bytes become a blob field, which lets exportDbf store them unchanged through setBytes.
    case ftBytes: case ftVarBytes:
        return dbf::TDbfFieldDef{f.Name, ftBlob, 0, f.Required};
    default:
        break;
    }
    if (TDbfWriter::hasType(f.DataType))
        return dbf::TDbfFieldDef{f.Name, f.DataType, f.Size, f.Required, f.Precision};
    asText = true;
    // Apart from times, a Size of 40 stays 40, while 0 and 300 both become 254. A value longer
    // than the chosen width is refused in exportDbf.
    const int width = f.DataType == ftTime ? 12 : f.Size > 0 ? std::min(f.Size, 254) : 254;
    return dbf::TDbfFieldDef{f.Name, ftString, width, f.Required};
}

QString exportDbf(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop,
                  const TExportSource& source, std::atomic<qint64>* written)
{
    QString error;
    // Declared outside the try block, so the table can still be closed after a failure in it.
    TDbfWriter table;
    try {
        QList<dbf::TDbfFieldDef> columns;
        // Runs parallel to columns: entry i tells whether column i holds the text of a type
        // without a DBF field.
        QList<bool> asText;
        for (const TFieldDef& f : fieldsOf(result, source)) {
            bool text = false;
            columns.append(dbfColumnOf(f, text));
            asText.append(text);
        }
        const int count = int(columns.size());
        table.create(request.fileName, columns);
        // Blob bytes go in as they are; their text form is only for display.
        const auto put = [&](int i, bool bytes, const auto& blob, const QString& text, qint64 number) {
            try {
                // blob is a callable, so the bytes are only copied when the field really takes
                // them; otherwise the text is stored.
                if (bytes && table.takesBytes(i)) {
                    table.setBytes(i, blob());
                    return;
                }
                // Only columns turned into text are checked, in characters and not UTF-16 units.
                // For the others the length is left to the engine.
                if (asText[i] && CharCount(text) > columns[i].size)
                    throw TError(QStringLiteral("the value is longer than its %1 characters")
                                     .arg(columns[i].size));
                table.setText(i, text);
            } catch (const std::exception& e) {
                // Adds the field and row to whatever went wrong, be it the length check or an
                // exception from the table.
                throw TError(fieldError(columns[i].name, number, errorText(e)));
            }
        };
        if (readsText(result, source)) {
            walkText(result, stop, written, [&](const TTextPacket& rows, int r, qint64 number) {
                table.append();
                for (int i = 0; i < count; ++i) {
                    const TTextPacket::TValue v = rows.value(r, i);
                    const bool bytes = v.kind == TTextPacket::Bytes;
                    // Bytes are no UTF-8, so they are read as Latin-1, one character per byte, for
                    // a column that does not take bytes.
                    put(i, bytes, [&] { return QByteArray(v.data, v.size); },
                        bytes ? QString::fromLatin1(v.data, v.size) : QString::fromUtf8(v.data, v.size),
                        number);
                }
                // Posted only after the last field is set, so a row with a refused value never
                // reaches this call.
                table.post();
            });
        } else {
            walkRows(result, source, stop, written, [&](const TRow& row, qint64 number) {
                table.append();
                for (int i = 0; i < count; ++i) {
                    // Indexed without a length check, so a row must hold a value for every column,
                    // unlike in the text, CSV and SQL lines.
                    const QVariant& value = row[i];
                    const bool bytes = value.metaType().id() == QMetaType::QByteArray;
                    // Bytes bound for a blob field skip FieldText, since put does not use the text
                    // then.
                    put(i, bytes, [&] { return value.toByteArray(); },
                        bytes && table.takesBytes(i) ? QString() : FieldText(value), number);
                }
                table.post();
            });
        }
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    try {
        // Runs after a failure as well. Closing here and not in the destructor lets its own error
        // be reported, but only when nothing failed before.
        table.close();
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = errorText(e);
    }
    return error;
}

} // namespace

void RunExport(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop,
               const TExportHooks& hooks, const TExportSource& source)
{
    const auto show = [&](const QString& text) {
        if (hooks.showError)
            hooks.showError(text);
    };
    // With mayOpen false an inactive result stays closed, and only the rows in the source are
    // exported; the statement is not run.
    if (!result.active() && source.mayOpen) {
        try {
            result.open();
        } catch (const std::exception& e) {
            show(boxText("Execute error:", errorText(e)));
            return;
        }
    }
    // A hook that returns false ends the export without a box and before the file is touched.
    // Without a hook the export goes on.
    if (hooks.storeResDir && !hooks.storeResDir(QFileInfo(request.fileName).absolutePath()))
        return;
    const TExportFormat format = ExportFormatOf(request.fileName);
    const QString error = format == TExportFormat::Dbf
                              ? exportDbf(result, request, stop, source, hooks.written)
                              : exportLines(result, request, format, stop, source, hooks.written);
    // A stopped export comes back with an empty text too, so no box appears for it.
    if (!error.isEmpty())
        show(boxText("Exporting error:", error));
}

} // namespace quillmark
