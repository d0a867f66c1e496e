#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace quillmark {

class TQuery;

struct TExportRequest {
    QString fileName;    // full path; its extension picks the format
    QString tableName;   // written after INSERT INTO in an SQL script
    bool dos = false;    // text and SQL lines in the OEM code page
};

struct TExportHooks {
    // Stores the file's folder as the next export folder; false: the settings could not be written.
    std::function<bool(const QString& folder)> storeResDir;
    // Shows the error box and returns once it has been dismissed.
    std::function<void(const QString& boxText)> showError;
};

// One export of the result into the file, on the calling thread (the thread that owns the
// result's session). stop is read before every row; a stopped export keeps what it wrote.
// Failures end in showError; nothing is thrown.
void RunExport(TQuery& result, const TExportRequest& request, const std::atomic_bool& stop,
               const TExportHooks& hooks);

} // namespace quillmark
