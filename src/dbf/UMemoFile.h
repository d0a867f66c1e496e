#pragma once

#include "dbf/TFileRegistry.h"

#include <QByteArray>
#include <QString>

namespace quillmark::dbf {

// The .dbt file of a table: block 0 is the header, memos start on block boundaries.
class TMemoFile {
public:
    enum class TLayout {
        BlockHeader, // FF FF 08 00, 4-byte length, data (dBase IV and our own tables)
        Terminator   // data ended by 1A 1A (dBase III)
    };

    TMemoFile() = default;
    // Opens the memo file, creating it with an empty header when it is missing.
    void open(const QString& path, TLayout layout);
    ~TMemoFile()
    {
        try {
            close();
        } catch (...) {
        }
    }
    TMemoFile(const TMemoFile&) = delete;
    TMemoFile& operator=(const TMemoFile&) = delete;
    void close();
    bool isOpen() const { return bool(m_file); }

    int blockSize() const { return m_blockSize; }
    QByteArray read(quint32 block);
    // Appends a memo and returns its first block; an empty value takes no block and gives 0.
    quint32 write(const QByteArray& data);
    void flush();

    // The memo path of a table: its extension replaced by .dbt (or .DBT beside an upper-case name).
    static QString memoPathFor(const QString& tablePath);

private:
    TFileLease m_file;
    TLayout m_layout = TLayout::BlockHeader;
    int m_blockSize = 512;
    quint32 m_nextFree = 0; // not yet written into block 0; 0 when nothing is pending
};

} // namespace quillmark::dbf
