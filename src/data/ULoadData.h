#pragma once

#include <QString>

#include <functional>

namespace quillmark {

class TClientDataSet;

// Adds the rows of a text file in the export's fixed-width layout, of a CSV file (".csv", any
// case) or of a DBF table (".dbf"),
// to the open rows as cached new rows; does nothing when the rows are not open. The DOS flag
// reads a text file in the OEM code page, otherwise UTF-8 (a file that is not valid UTF-8 is
// refused whole). Throws TError; rows posted before a failure stay, the row being built is
// removed. onMessage gets the DBF engine's warnings about a damaged file. Main thread; the
// caller shows the busy cursor.
void LoadDataFromFile(TClientDataSet& rows, const QString& fileName, bool dos,
                      const std::function<void(const QString&)>& onMessage = {});

} // namespace quillmark
