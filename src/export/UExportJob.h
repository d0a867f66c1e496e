#pragma once

#include "db/TQuery.h"

#include <QString>

#include <atomic>
#include <functional>

namespace quillmark {

struct TExportRequest {
    QString fileName;    // full path; its extension picks the format
    QString tableName;   // the table written after INSERT INTO
    bool dos = false;    // text and SQL lines in the OEM code page
    bool tableQuoted = false;   // tableName is a reference as the server reads it, not a name
};

struct TExportHooks {
    // Stores the file's folder as the next export folder; false: the settings could not be written.
    std::function<bool(const QString& folder)> storeResDir;
    // Shows the error box and returns once it has been dismissed.
    std::function<void(const QString& boxText)> showError;
    // Counts the rows written, for a progress display that reads it from another thread.
    std::atomic<qint64>* written = nullptr;
};

// What a query tab hands over: its result has been read from, and running its statement again
// could change data (an INSERT ... RETURNING), so the export writes the rows already fetched
// and then reads on from the same cursor.
struct TExportSource {
    TRowPacket fetched;   // written first, in order
    QList<TFieldDef> fields;   // the fields of those rows, for a result no longer open
    bool mayOpen = true;  // false: a result that is not open is not run again
    // Each packet read from the result, once it has been written.
    std::function<void(const TRowPacket& rows)> rowsRead;
};

// One export of the result into the file, on the calling thread (the thread that owns the
// result's session). The result is read forward from where it stands and never rewound.
// stop is read before every row; a stopped export keeps what it wrote. Failures end in
// showError; nothing is thrown.
void RunExport(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop,
               const TExportHooks& hooks, const TExportSource& source = {});

} // namespace quillmark
