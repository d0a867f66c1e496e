#pragma once

#include "dbf/UFieldDefs.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace quillmark {

namespace dbf { class TTableEngine; }

// The export's side of the DBF engine.
class TDbfWriter {
public:
    TDbfWriter();
    ~TDbfWriter();   // closes; a failure of that close is lost, so call close() first
    TDbfWriter(const TDbfWriter&) = delete;
    TDbfWriter& operator=(const TDbfWriter&) = delete;

    // Creates the table (replacing any file of that name) from the engine's field definitions
    // (data types are the layer's TFieldType codes) and opens it. Throws.
    void create(const QString& fileName, const QList<dbf::TDbfFieldDef>& columns);
    void append();
    bool takesBytes(int index) const;   // memo, blob and picture fields
    static bool hasType(int dataType);   // whether a DBF field type is made from the data type
    void setText(int index, const QString& text);
    void setBytes(int index, const QByteArray& data);
    void post();
    void close();

private:
    std::unique_ptr<dbf::TTableEngine> m_table;
};

} // namespace quillmark
