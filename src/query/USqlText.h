#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// Pure text routines run over a query before parameter analysis and execution (any thread).

// Removes "/* */" block comments and "--" / "//" line comments from the lines in place; the
// number of lines never changes. Markers inside '...' literals and "..." or `...` identifiers are
// text; a block comment and a literal may run over several lines.
void StripComments(QStringList& lines);

// Names of the ":name" parameters of the text in order of appearance, duplicates kept.
QStringList ScanParameters(const QString& text);

// The lines as one text, each line followed by CR LF (the form ScanParameters expects).
QString LinesToText(const QStringList& lines);

} // namespace quillmark
