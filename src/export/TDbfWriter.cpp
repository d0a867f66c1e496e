/*
 * Writes one export into a new table by passing each call on to a table engine it owns. create()
 * comes first, then append(), the setters and post() for each row, and close() at the end.
 */
#include "export/TDbfWriter.h"

#include "dbf/UTableEngine.h"

#include <QFileInfo>

namespace quillmark {

TDbfWriter::TDbfWriter() = default;

// The engine's own destructor swallows errors, so a caller that must know whether the last writes
// succeeded calls close().
TDbfWriter::~TDbfWriter() = default;

void TDbfWriter::create(const QString& fileName, const QList<dbf::TDbfFieldDef>& columns)
{
    close();
    m_table = std::make_unique<dbf::TTableEngine>();
    const QFileInfo info(fileName);
    m_table->setTableName(info.fileName());
    m_table->setFilePath(info.absolutePath());
    for (const dbf::TDbfFieldDef& c : columns)
        m_table->fieldDefs().add(c);
    // open() alone would create the table only when it is missing; this call replaces an existing
    // file.
    m_table->createTable();
    m_table->open();
}

void TDbfWriter::append()
{
    m_table->append();
}

bool TDbfWriter::takesBytes(int index) const
{
    const int type = m_table->fieldType(index);
    return type == dbf::dtMemo || type == dbf::dtBlob || type == dbf::dtGraphic;
}

bool TDbfWriter::hasType(int dataType)
{
    dbf::TDbfFieldDef def;
    def.dataType = dataType;
    return dbf::TFieldDefs::descriptorFor(def).type != 0;
}

void TDbfWriter::setText(int index, const QString& text)
{
    m_table->setFieldText(index, text);
}

void TDbfWriter::setBytes(int index, const QByteArray& data)
{
    m_table->setFieldBytes(index, data);
}

void TDbfWriter::post()
{
    m_table->post();
}

void TDbfWriter::close()
{
    if (!m_table)
        return;
    // Moved out first, so m_table is empty even when close() throws, and a second call does
    // nothing.
    const std::unique_ptr<dbf::TTableEngine> table = std::move(m_table);
    table->close();
}

} // namespace quillmark
