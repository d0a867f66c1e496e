#pragma once

#include "db/TSchema.h"

#include <QString>
#include <QVariant>

namespace quillmark {

// The value a field takes from text, as a user types it or a file holds it. Empty text is NULL.
// Throws TError with the reason when the text does not fit the field's type or size.
QVariant FieldValueFromText(const TFieldDef& field, const QString& text);

bool IsNullValue(const QVariant& v); // invalid or null
// The same value, or two values that show as the same text.
bool SameFieldValue(const QVariant& a, const QVariant& b);

} // namespace quillmark
