#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// The Data page's statement: "select * from", the table as the tree shows it, the sort clause
// and an empty line; and the sort state kept beside it.
struct TDataStatement {
    QStringList lines{QStringLiteral("select * from"), QString(), QString(), QString()};
    QString sortField;
    bool descending = false;

    const QString& tableName() const { return lines[1]; }
    const QString& sortClause() const { return lines[2]; }

    // Moves to the rows of the table (and the sort field clicked, empty for none); false when
    // they are the rows already asked for, so nothing is queried again.
    bool moveTo(const QString& table, const QString& field)
    {
        if (table == lines[1] && field.isEmpty())
            return false;
        QString clause;
        if (table == lines[1]) {
            // The same table again: a new sort field, or the same one the other way round.
            if (sortField != field) {
                sortField = field;
                descending = false;
            } else {
                descending = !descending;
            }
            clause = QStringLiteral("ORDER BY ") + sortField;
            if (descending)
                clause += QStringLiteral(" DESC");
        }
        if (field.isEmpty()) {
            lines[1] = table;
            sortField.clear();
            descending = false;
        }
        lines[2] = clause;
        return true;
    }
};

} // namespace quillmark
