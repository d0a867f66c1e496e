/*
 * Stores memo values in blocks of a side file and fetches them back by block number. open()
 * settles the layout and the block size, which read() and write() then use to turn a block number
 * into a file offset. write() adds each memo at the end of the file and only remembers the next
 * free block; flush(), which close() also calls, puts that number into block 0.
 */
#include "dbf/UMemoFile.h"

#include "dbf/TDbfError.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace quillmark::dbf {

// CLIENTS.DBF prefers CLIENTS.DBT and clients.dbf prefers clients.dbt. The other letter case is
// returned only when it exists and the preferred one does not, so a memo file still to be created
// gets the preferred name.
QString TMemoFile::memoPathFor(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    const QString suffix = info.suffix();
    QString base = tablePath;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    // A suffix of digits alone equals both its upper-case and its lower-case form; the last test
    // makes it count as lower case.
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    const QString preferred = base + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt"));
    const QString other = base + (upper ? QStringLiteral(".dbt") : QStringLiteral(".DBT"));
    if (!QFileInfo::exists(preferred) && QFileInfo::exists(other))
        return other;
    return preferred;
}

void TMemoFile::open(const QString& path, TLayout layout)
{
    close();
    // A flush that failed in an earlier close() can leave a number pending, and it must not end up
    // in the file opened now.
    m_nextFree = 0;
    m_layout = layout;
    m_file = TFileRegistry::acquire(path, TBlockFile::TOpen::CreateIfMissing);
    char head[22] = {};
    const qint64 got = m_file->read(0, head, sizeof head);
    // Only an empty, writable file gets a header: next free block 1, and the block size 512 at
    // byte 20.
    if (got == 0 && m_file->isWritable()) {
        QByteArray block0(512, '\0');
        qToLittleEndian<quint32>(1, block0.data());
        qToLittleEndian<quint16>(512, block0.data() + 20);
        m_file->write(0, block0.constData(), block0.size());
        m_file->flush();
        std::memcpy(head, block0.constData(), sizeof head);
    }
    m_blockSize = 512;
    if (layout == TLayout::BlockHeader && got >= 22) {
        const quint16 size = qFromLittleEndian<quint16>(head + 20);
        // Zero, or a size that is no multiple of 128, leaves the 512 set above, so write() never
        // divides by zero.
        if (size != 0 && size % 128 == 0)
            m_blockSize = size;
    }
}

void TMemoFile::close()
{
    if (m_file) {
        try {
            flush();
        } catch (...) {
            // The file is let go even when the flush fails: isOpen() is false afterwards, and the
            // caller still gets the error.
            m_file.reset();
            throw;
        }
    }
    m_file.reset();
}

void TMemoFile::flush()
{
    if (!m_file)
        return;
    if (m_nextFree != 0) {
        char next[4];
        qToLittleEndian<quint32>(m_nextFree, next);
        m_file->write(0, next, 4);
        // Cleared only once the write has succeeded; after a failure the number stays pending.
        m_nextFree = 0;
    }
    m_file->flush();
}

QByteArray TMemoFile::read(quint32 block)
{
    if (!m_file || block == 0)
        return {};
    const qint64 fileSize = m_file->size();
    const qint64 start = qint64(block) * m_blockSize;
    if (start >= fileSize)
        return {}; // block number past the end of the memo file
    if (m_layout == TLayout::BlockHeader) {
        char head[8];
        if (m_file->read(start, head, 8) != 8)
            return {};
        if (quint8(head[0]) != 0xFF || quint8(head[1]) != 0xFF || head[2] != 0x08 || head[3] != 0)
            return {};
        // The stored length counts the 8-byte head too: 108 means 100 bytes of data.
        const quint32 length = qFromLittleEndian<quint32>(head + 4);
        if (length <= 8)
            return {};
        // A length the file cannot hold is cut to what is there.
        const qint64 dataLen = std::min<qint64>(qint64(length) - 8, fileSize - start - 8);
        QByteArray data(dataLen, Qt::Uninitialized);
        data.truncate(m_file->read(start + 8, data.data(), dataLen));
        return data;
    }
    // Terminator memo: read on to 1A 1A, a zero byte or the end of the file.
    QByteArray data;
    char chunk[4096];
    qint64 pos = start;
    bool pendingEof = false; // the previous chunk ended with a lone 1A
    while (pos < fileSize) {
        const qint64 got = m_file->read(pos, chunk, sizeof chunk);
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (pendingEof) {
                // The first 1A is already in data, so the second one takes it out again: A, B, 1A,
                // 1A gives AB. A lone 1A stays as data. The flag outlives the chunk, so a pair
                // split between two reads is still found.
                if (c == 0x1A) {
                    data.chop(1);
                    return data;
                }
                pendingEof = false;
            }
            if (c == 0)
                return data;
            data.append(c);
            if (c == 0x1A)
                pendingEof = true;
        }
        pos += got;
    }
    return data;
}

quint32 TMemoFile::write(const QByteArray& data)
{
    if (!m_file)
        throw TDbfError(QStringLiteral("Memo file not open"));
    if (data.isEmpty())
        return 0;
    // New memos go after everything in the file, whatever block 0 claims: a stale next-free
    // number must not overwrite memos, and a huge one must not grow the file for nothing.
    const qint64 fileSize = m_file->size();
    // Rounds up to a block boundary: 1300 bytes in 512-byte blocks give block 3, at offset 1536.
    // The minimum of 1 keeps block 0 for the header.
    const qint64 first = std::max<qint64>(1, (fileSize + m_blockSize - 1) / m_blockSize);
    QByteArray out;
    if (m_layout == TLayout::BlockHeader) {
        const qint64 total = qint64(data.size()) + 8;
        if (total > 0xFFFFFFFFLL)
            throw TDbfError(QStringLiteral("Memo too long"));
        out.reserve(total + m_blockSize);
        out.append("\xFF\xFF\x08\x00", 4);
        char len[4];
        qToLittleEndian<quint32>(quint32(total), len);
        out.append(len, 4);
        out.append(data);
    } else {
        out.reserve(data.size() + 2 + m_blockSize);
        out.append(data);
        out.append("\x1A\x1A", 2);
    }
    // With the 8-byte head, 1000 bytes of data make 1008 and take 2 blocks; the zero padding below
    // fills them to 1024.
    const qint64 blocks = (out.size() + m_blockSize - 1) / m_blockSize;
    // The number after the last block must fit the 32-bit field in block 0 as well.
    if (first + blocks > 0xFFFFFFFFLL)
        throw TDbfError(QStringLiteral("Memo file full"));
    out.resize(blocks * m_blockSize, '\0');
    m_file->write(first * m_blockSize, out.constData(), out.size());
    m_nextFree = quint32(first + blocks); // block 0 is written on flush, not per memo
    return quint32(first);
}

} // namespace quillmark::dbf
