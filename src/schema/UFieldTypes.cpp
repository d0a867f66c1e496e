/*
 * Translates field type codes to names and back through one table in which a name's position is
 * its code, so inserting or reordering names would change the codes.
 */
#include "schema/UFieldTypes.h"

#include <QStringList>

namespace quillmark {

const QStringList& FieldTypeNames()
{
    static const QStringList names = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency",
        "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo",
        "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar",
        "WideString", "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob",
        "Variant", "Interface", "IDispatch", "Guid"};
    return names;
}

QString FieldTypeName(int code)
{
    return code >= 0 && code < FieldTypeNames().size() ? FieldTypeNames()[code] : QString();
}

int FieldTypeByName(const QString& name)
{
    const qsizetype i = FieldTypeNames().indexOf(name);
    // An unknown name gives the same code as "Unknown", so callers cannot tell the two apart.
    return i < 0 ? 0 : int(i);
}

} // namespace quillmark
