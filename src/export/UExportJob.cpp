#include "export/UExportJob.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/UFieldType.h"
#include "export/UCsvFormat.h"
#include "export/UDbfWriter.h"
#include "export/UExportFormat.h"

#include <QFile>
#include <QFileInfo>

namespace quillmark {

namespace {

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

// Walks the result from its first row, handing each row to write until the end or a stop.
template <typename Write>
void walkRows(TQuery& result, const std::atomic_bool& stop, Write&& write)
{
    result.first();
    while (!stop.load() && !result.eof()) {
        QString error;
        const TRowPacket rows = result.fetch(ExportPacket, &error);
        for (const TRow& row : rows) {
            if (stop.load())
                return;
            write(row);
        }
        if (!error.isEmpty())
            throw TError(error);
    }
}

// The result goes back to its first row whatever happened; the first failure is the one shown.
void rewind(TQuery& result, QString& error)
{
    try {
        result.first();
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = errorText(e);
    }
}

QString exportLines(TQuery& result, const TExportRequest& request, TExportFormat format,
                    const std::atomic_bool& stop)
{
    QString error;
    QFile file(request.fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fileError("Cannot create file", file);
    const auto writeLine = [&](const QString& line) {
        const QByteArray bytes = EncodeLine(line, request.dos);
        if (file.write(bytes) != bytes.size())
            throw TError(fileError("Cannot write file", file));
    };
    try {
        const QList<TFieldDef> fields = result.fields();
        const QList<int> widths = ColumnWidths(fields);
        const QString head = SqlHead(request.tableName, fields);
        const bool sql = format == TExportFormat::Sql;
        const bool csv = format == TExportFormat::Csv;
        if (csv) {
            const QByteArray bom = CsvPreamble(request.dos);
            if (file.write(bom) != bom.size())
                throw TError(fileError("Cannot write file", file));
            writeLine(CsvHeader(fields));
        } else if (!sql) {
            writeLine(HeaderLine(fields, widths) + QStringLiteral("END_HEAD"));
        }
        walkRows(result, stop, [&](const TRow& row) {
            writeLine(sql   ? SqlLine(head, row, fields)
                      : csv ? CsvLine(row, fields)
                            : TextLine(row, widths));
        });
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    rewind(result, error);
    if (!file.flush() && error.isEmpty())
        error = fileError("Cannot write file", file);
    file.close();
    return error;
}

QString exportDbf(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop)
{
    QString error;
    TDbfWriter table;
    try {
        QList<TDbfColumn> columns;
        for (const TFieldDef& f : result.fields()) {
            const bool decimal = f.DataType == ftBCD || f.DataType == ftFMTBcd;
            // A decimal's Size is its scale; the engine sizes the field from digits and scale.
            columns.append(TDbfColumn{f.Name, f.DataType, f.Size, f.Required, f.Precision,
                                      decimal ? f.Size : 0});
        }
        const int count = int(columns.size());
        table.create(request.fileName, columns);
        walkRows(result, stop, [&](const TRow& row) {
            table.append();
            for (int i = 0; i < count; ++i) {
                const QVariant& value = row[i];
                // Blob bytes go in as they are; their text form is only for display.
                if (value.metaType().id() == QMetaType::QByteArray && table.takesBytes(i))
                    table.setBytes(i, value.toByteArray());
                else
                    table.setText(i, FieldText(value));
            }
            table.post();
        });
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    rewind(result, error);
    try {
        table.close();
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = errorText(e);
    }
    return error;
}

} // namespace

void RunExport(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop,
               const TExportHooks& hooks)
{
    const auto show = [&](const QString& text) {
        if (hooks.showError)
            hooks.showError(text);
    };
    if (!result.active()) {
        try {
            result.open();
        } catch (const std::exception& e) {
            show(boxText("Execute error:", errorText(e)));
            return;
        }
    }
    if (hooks.storeResDir && !hooks.storeResDir(QFileInfo(request.fileName).absolutePath()))
        return;
    const TExportFormat format = ExportFormatOf(request.fileName);
    const QString error = format == TExportFormat::Dbf
                              ? exportDbf(result, request, stop)
                              : exportLines(result, request, format, stop);
    if (!error.isEmpty())
        show(boxText("Exporting error:", error));
}

} // namespace quillmark
