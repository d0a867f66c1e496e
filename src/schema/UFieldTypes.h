#pragma once

#include <QString>

namespace quillmark {

// Names of the field data type codes 0 to 35; codes outside the table have no name.
QString FieldTypeName(int code);
// The code whose name equals the text exactly (letter case counts); anything else is 0.
int FieldTypeByName(const QString& name);
// The 36 names in code order.
const QStringList& FieldTypeNames();

} // namespace quillmark
