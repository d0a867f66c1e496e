#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quillmark {

// The Data page's statement as it is sent: "select * from", the table as one reference, the
// sort clause and an empty line; and beside it the table as the tree shows it and the sort state.
struct TDataStatement {
    // A name as the server must read it: one identifier, never SQL of its own.
    using TQuote = std::function<QString(const QString& name)>;

    QStringList lines{QStringLiteral("select * from"), QString(), QString(), QString()};
    QString table;   // the table node's text
    QString sortField;
    bool descending = false;

    const QString& tableName() const { return table; }
    const QString& sortClause() const { return lines[2]; }

    // Moves to the rows of the table (and the sort field clicked, empty for none); false when
    // they are the rows already asked for, so nothing is queried again. quoteTable and
    // quoteField may throw; nothing has changed then.
    bool moveTo(const QString& newTable, const QString& field, const TQuote& quoteTable,
                const TQuote& quoteField)
    {
        if (newTable == table && field.isEmpty())
            return false;
        if (newTable != table || field.isEmpty()) {
            const QString reference = quoteTable(newTable);
            table = newTable;
            lines[1] = reference;
            sortField.clear();
            descending = false;
            lines[2].clear();
            return true;
        }
        // The same table again: a new sort field, or the same one the other way round.
        const QString name = quoteField(field);
        if (sortField != field) {
            sortField = field;
            descending = false;
        } else {
            descending = !descending;
        }
        lines[2] = QStringLiteral("ORDER BY ") + name;
        if (descending)
            lines[2] += QStringLiteral(" DESC");
        return true;
    }
};

} // namespace quillmark
