/*
 * Formats a table's fields and indexes as fixed-width text lines, with a short separate report for
 * each field. ReadTableStructure fetches the definitions and hands them to BuildTableStructure,
 * which does the formatting without using the session; ReportText joins the finished lines into
 * one text.
 */
#include "schema/UStructure.h"

#include "schema/UFieldTypes.h"

namespace quillmark {

namespace {
// "%-Ns": padded on the right, never cut.
QString left(const QString& text, qsizetype width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString fieldColumns(const QString& a, const QString& b, const QString& c)
{
    // The type starts at offset 31 and the size at offset 45. The field rows in
    // BuildTableStructure repeat these widths and must change with them. A name longer than 30
    // characters pushes the rest of its row to the right.
    return left(a, 30) + u' ' + left(b, 13) + u' ' + left(c, 5);
}

QString indexColumns(const QString& a, const QString& b, const QString& c)
{
    return left(a, 30) + u' ' + left(b, 30) + u' ' + c;
}

QString indexOptions(const TIndexDef& index)
{
    QString options;
    if (index.Primary)
        options += QStringLiteral(" Primary");
    if (index.Unique)
        options += QStringLiteral(" Unique");
    if (index.Descending)
        options += QStringLiteral(" Descending");
    if (index.Expression)
        options += QStringLiteral(" Expression");
    if (index.CaseInsensitive)
        options += QStringLiteral(" CaseInsensitive");
    // The flag is stored the other way round, so an index with no flag set shows "Maintained".
    if (!index.NotMaintained)
        options += QStringLiteral(" Maintained");
    // Each option brings a leading blank and the first one is dropped here. With no options the
    // text stays empty and the report shows "[]".
    return options.mid(1);
}
} // namespace

TFieldDetails FieldDetails(const TFieldDef& field)
{
    TFieldDetails d;
    d.Lines << QStringLiteral("Field:   ") + field.Name
            << QStringLiteral("Type:    ") + FieldTypeName(field.DataType);
    // A size of 0 gets no line here, although the table's own report prints it.
    if (field.Size > 0)
        d.Lines << QStringLiteral("Size:    ") + QString::number(field.Size);
    return d;
}

TTableStructure BuildTableStructure(const QString& tableName, const TTableDefs& defs)
{
    TTableStructure s;
    QStringList& r = s.Report;
    r << QStringLiteral("Table:   ") + tableName << QString()
      << fieldColumns(QStringLiteral("Field name"), QStringLiteral("Type"), QStringLiteral("Size"))
      << fieldColumns(QStringLiteral("----------"), QStringLiteral("----"), QStringLiteral("----"));
    for (const TFieldDef& f : defs.fields) {
        TFieldNode node{f.Name, FieldDetails(f)};
        r << left(f.Name, 30) + u' ' + left(FieldTypeName(f.DataType), 13) + u' '
                + QString::number(f.Size).rightJustified(5, u' ') + u' ' + node.Details.Comment;
        // Moved only after the row above has read the comment from it.
        s.Fields.append(std::move(node));
    }
    // Without indexes the blank line and the headings are left out too.
    if (!defs.indexes.isEmpty()) {
        r << QString()
          << indexColumns(QStringLiteral("Index name"), QStringLiteral("Index fields"),
                          QStringLiteral("Options"))
          << indexColumns(QStringLiteral("----------"), QStringLiteral("------------"),
                          QStringLiteral("-------"));
        for (const TIndexDef& i : defs.indexes)
            r << indexColumns(i.Name, i.Fields, u'[' + indexOptions(i) + u']');
    }
    return s;
}

TTableStructure ReadTableStructure(TSession& session, const QString& tableName)
{
    return BuildTableStructure(tableName, schema::ReadTable(session, tableName));
}

QString ReportText(const QStringList& lines)
{
    return lines.join(u'\n');
}

} // namespace quillmark
