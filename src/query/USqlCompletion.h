#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmark {

// What fits at the caret of a query text: the analysis behind the editor's completion list
// (any thread, no widgets).

enum class TCompletionKind {
    None,     // inside a string literal, a comment, a quoted name or a number: no list
    Any,      // tables and key words
    Tables,   // after FROM, JOIN, INTO, UPDATE, TABLE or a comma of a FROM list
    Fields,   // after "name." or "alias."
};

struct TCompletionContext {
    TCompletionKind kind = TCompletionKind::None;
    qsizetype prefixStart = 0;   // where the word being typed starts
    QString prefix;              // what of it stands before the caret
    QString qualifier;           // Fields: the name before the dot, unquoted ("a.b" for a.b.)
    QString table;               // Fields: the table it names, an alias of FROM/JOIN resolved
};

// Letters, digits, "_", "$" and every character outside ASCII make up names.
bool IsNameChar(QChar c);

// The text with "\n" (or CR LF) line ends; caret is an index into it.
TCompletionContext CompletionContextAt(const QString& text, qsizetype caret);

// Where the list's names come from: the tree's tables (sorted), the tab's key words, and the
// fields of a table when its structure is known (nullopt: not known yet).
struct TCompletionSources {
    const QStringList* tables = nullptr;
    const QStringList* keyWords = nullptr;
    std::function<std::optional<QStringList>(const QString& table)> fields;
    // At most this many tables go into one list (0: all): with tens of thousands a list is
    // too slow to open and too long to read; typing narrows it to the rest.
    int tableLimit = 0;
};

// The names that fit the context and start with its prefix (case ignored), sorted without
// regard to case, each once.
QStringList CompletionList(const TCompletionContext& context, const TCompletionSources& sources);

} // namespace quillmark
