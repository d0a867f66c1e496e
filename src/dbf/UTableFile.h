#pragma once

#include "dbf/UFieldDefs.h"
#include "dbf/TFileRegistry.h"
#include "dbf/UMemoFile.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillmark::dbf {

using TDbfMessageHandler = std::function<void(const QString&)>;

// The table file: header, field descriptors and fixed-size records. Used by one thread at a time.
class TTableFile {
public:
    explicit TTableFile(const QString& path);
    ~TTableFile();
    TTableFile(const TTableFile&) = delete;
    TTableFile& operator=(const TTableFile&) = delete;

    // Writes an empty table (header, descriptors, 0x0D, end marker), replacing any file there.
    static void create(const QString& path, const std::vector<TDbfField>& fields);

    // Reads the header and descriptors; the record-count and record-size findings go to onMessage.
    void open(const TDbfMessageHandler& onMessage);
    // Writes the date, record count, autoincrement values and end marker (when writable).
    void close();
    bool isOpen() const { return bool(m_file); }
    bool isWritable() const { return m_file && m_file->isWritable(); }

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; } // while closed
    quint8 version() const { return m_version; }
    bool hasWideDescriptors() const { return m_version == 0x04 || m_version == 0x8C; }
    TMemoFile::TLayout memoLayout() const;
    const std::vector<TDbfField>& fields() const { return m_fields; }
    std::vector<TDbfField>& fields() { return m_fields; }
    int headerSize() const { return m_headerSize; }
    int recordSize() const { return m_recordSize; }
    quint32 recordCount() const { return m_recordCount; }

    // Copies record index (from 0) into dst (recordSize bytes); false when the file is short.
    bool readRecord(quint32 index, char* dst);
    // Copies up to count records from index on into dst; returns how many whole ones there were.
    quint32 readRecords(quint32 index, quint32 count, char* dst);
    void appendRecord(const char* src);

private:
    void writeHeaderState();

    QString m_path;
    TFileLease m_file;
    quint8 m_version = 0;
    int m_headerSize = 0;
    int m_recordSize = 0;
    quint32 m_recordCount = 0;
    std::vector<TDbfField> m_fields;     // every descriptor, unknown types included
    std::vector<int> m_descriptorOffset; // where each descriptor starts in the header
};

} // namespace quillmark::dbf
