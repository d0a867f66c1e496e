#pragma once

#include <QByteArray>
#include <QString>

class QSqlDriver;

namespace quillmark {

// How a driver's SQL writes the names and bytes the program puts into statements it builds.
// Every statement built from a name or a blob takes them from here.

// The name as one identifier: as it stands when it is a plain identifier that the server reads
// as that very name, otherwise in the driver's quote characters with each closing quote
// character inside doubled. Without a driver, double quotes.
QString QuoteName(const QSqlDriver* driver, const QString& name);

// Text as a string literal: in single quotes, each single quote doubled, and on MySQL (which
// reads a backslash inside a literal as an escape) each backslash doubled too.
QString StringLiteral(const QSqlDriver* driver, const QString& text);

// Bytes as a literal the server reads back as the same bytes: X'..', and '\x..'::bytea on
// PostgreSQL, which reads X'..' as a bit string.
QString BlobLiteral(const QSqlDriver* driver, const QByteArray& bytes);

} // namespace quillmark
