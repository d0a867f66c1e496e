#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark {

class TSettings;

// The query file format and parameter lines; pure values, any thread.

// One row of a tab's parameter grid: all three are texts, the type as written.
struct TParamRow {
    QString Name;
    QString Type;
    QString Value;
    bool operator==(const TParamRow&) const = default;
};

// Removes blanks and control characters from both ends.
QString TrimBlanks(const QString& text);

// name ":" type "=" value, nothing added between.
QString ParameterLine(const TParamRow& row);
QStringList ParameterLines(const QList<TParamRow>& rows);

// Parses one parameter line; an empty line gives no row. The first ":" ends the name, the first
// "=" after it ends the type; without ":" the whole line is the name.
std::optional<TParamRow> ParseParameterLine(const QString& line);

// What a query file holds.
struct TQueryFileContent {
    QStringList Lines;          // the editor's lines
    QList<TParamRow> Params;    // in file order
};

// Writes the lines and, when there are parameters, the "[Parameters]" section, each line ended
// by CR LF, in UTF-8. The old file is replaced only by a complete new one. Throws TError.
void SaveQueryFile(const QString& path, const QStringList& lines, const QList<TParamRow>& params);

// Reads a query file into content, which keeps what was read when a read error throws TError.
// Line ends CR LF, LF or a lone CR; a file without a parameter section gains one empty last line.
void LoadQueryFile(const QString& path, TQueryFileContent& content);

// Options/QueryDir becomes the file's folder, without a trailing separator.
void RememberQueryDir(TSettings& settings, const QString& path);

} // namespace quillmark
