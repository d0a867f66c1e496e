/*
 * Reads a DBF table through the engine and reports the engine's TDbfError as TError. The calls go
 * in order: open(), then startReading() with the wanted fields, then nextRecord() until it gives
 * false. findField(), dateFormat() and startReading() use m_table without a test, so they need an
 * open table, as nextRecord() needs a started pass.
 */
#include "data/TDbfReader.h"

#include "base/TError.h"
#include "dbf/TDbfError.h"
#include "dbf/UTableEngine.h"

#include <QFileInfo>

namespace quillmark {

namespace {

template<typename F>
auto engine(F&& f)
{
    try {
        return f();
    } catch (const dbf::TDbfError& e) {
        throw TError(e.message());
    }
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// TTableEngine, and unique_ptr needs the complete type to delete it.
TDbfReader::TDbfReader() = default;

TDbfReader::~TDbfReader() = default;

void TDbfReader::open(const QString& fileName, const TMessageHandler& onMessage)
{
    m_records.reset();
    m_table.reset();
    const QFileInfo info(fileName);
    if (!info.isFile())
        throw TError(QStringLiteral("Can`t open file ") + fileName);
    auto table = std::make_unique<dbf::TTableEngine>();
    table->setTableName(info.fileName());
    table->setFilePath(info.absolutePath());
    table->setMessageHandler(onMessage);
    engine([&] { table->open(); });
    // The table is kept only once it has opened, so a failed open leaves the reader without one
    // and eof() true.
    m_table = std::move(table);
}

void TDbfReader::close()
{
    m_records.reset();
    if (m_table)
        engine([&] { m_table->close(); });
    m_table.reset();
}

bool TDbfReader::eof() const
{
    return !m_table || m_table->eof();
}

int TDbfReader::findField(const QString& name) const
{
    return m_table->findField(name);
}

QString TDbfReader::dateFormat() const
{
    return m_table->dateFormat();
}

void TDbfReader::startReading(const std::vector<TWanted>& fields)
{
    m_records.reset();
    m_records = engine([&] { return std::make_unique<dbf::TRecordReader>(*m_table, fields); });
}

bool TDbfReader::nextRecord()
{
    return engine([&] { return m_records->next(); });
}

} // namespace quillmark
