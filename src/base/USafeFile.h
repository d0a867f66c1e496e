#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace quillmark {

// Reading and replacing the small text files we own (settings, definitions, query files).

// Opens file for reading when its name is a regular file. Anything else is refused: the open of
// a FIFO blocks until a writer comes, and a device such as /dev/zero never ends.
bool OpenRegularFile(QFile& file, QString* error = nullptr);

enum class TReadStatus { Ok, Missing, Failed };

// The whole file, of at most maxSize bytes. Missing: nothing at that name. Failed: it exists
// but could not be read whole (not a regular file, no permission, too large, read error).
TReadStatus ReadWholeFile(const QString& path, qint64 maxSize, QByteArray& data);

// Replaces the file by data through a temporary file beside it, never in place: every write is
// checked and flushed before the rename, so a full disk or a folder without write permission
// leaves the old file as it was. Gives false with the reason on any failure.
bool SaveWholeFile(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace quillmark
