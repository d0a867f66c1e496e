#pragma once

#include "db/TSchema.h"
#include "db/UResultReader.h"

#include <QByteArray>
#include <QList>

namespace quillmark {

// The lines of the text and CSV exports straight from the values' UTF-8 text, byte for byte
// what TextLine and CsvLine make of the same values, each followed by CR LF.
class TTextLines {
public:
    TTextLines(const QList<TFieldDef>& fields, const QList<int>& widths);
    // Throws TError as TextLine does for a number wider than its column; rowNumber counts from 1.
    void appendText(const TTextPacket& rows, int row, qint64 rowNumber, QByteArray& out);
    void appendCsv(const TTextPacket& rows, int row, QByteArray& out);

private:
    // The value's UTF-8 text; a blob's bytes read as Latin-1, as its text form does.
    QByteArrayView textOf(const TTextPacket::TValue& v);

    QList<TFieldDef> m_fields;
    QList<int> m_widths;
    std::vector<bool> m_numeric;
    std::vector<bool> m_binary;
    QByteArray m_latin;
};

} // namespace quillmark
