/*
 * Serves reads and writes at any file position from one buffered window that moves to wherever the
 * next access falls. Written bytes wait there as a dirty range and go to the file when the window
 * moves, on a flush, truncate or large read, and at destruction. Public methods take the mutex and
 * leave the work to the Locked helpers, which expect it held, since one thread can't lock a
 * std::mutex twice.
 */
#include "dbf/UBlockFile.h"

#include "dbf/TDbfError.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace quillmark::dbf {

TBlockFile::TBlockFile(const QString& path, TOpen mode)
    : m_path(path)
    , m_file(path)
{
    // Checked before the open, because opening for ReadWrite creates a missing file.
    if (mode == TOpen::ExistingOnly && !m_file.exists())
        fail(QStringLiteral("Cannot open file"));
    // The open of a FIFO blocks, and a device has neither a size nor an end.
    if (m_file.exists() && !QFileInfo(path).isFile())
        throw TDbfError(QStringLiteral("Cannot open file \"") + m_path + QStringLiteral("\": Not a regular file"));
    if (m_file.open(QIODevice::ReadWrite)) {
        m_writable = true;
    } else if (m_file.exists() && m_file.open(QIODevice::ReadOnly)) {
        m_writable = false; // a table on read-only media can still be loaded
    } else {
        fail(QStringLiteral("Cannot open file"));
    }
    // The two sizes part when a write extends the file and meet again in flushLocked.
    m_diskSize = m_size = m_file.size();
    m_buf.resize(WindowSize);
}

TBlockFile::~TBlockFile()
{
    try {
        std::lock_guard lock(m_mutex);
        flushLocked();
    } catch (...) {
        // nothing more can be done for a file whose last write failed in a destructor
    }
}

void TBlockFile::fail(const QString& what) const
{
    QString reason = m_file.errorString();
    throw TDbfError(what + QStringLiteral(" \"") + m_path + QStringLiteral("\": ") + reason);
}

qint64 TBlockFile::size()
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

qint64 TBlockFile::read(qint64 pos, char* dst, qint64 len)
{
    std::lock_guard lock(m_mutex);
    return readLocked(pos, dst, len);
}

qint64 TBlockFile::readLocked(qint64 pos, char* dst, qint64 len)
{
    if (pos < 0 || len <= 0)
        return 0;
    // A window or more at once goes straight from the file to the caller: one copy, not two.
    if (len >= WindowSize) {
        flushLocked(); // the file then holds every byte the window does
        if (pos >= m_size)
            return 0;
        if (!m_file.seek(pos))
            fail(QStringLiteral("Cannot read file"));
        const qint64 got = m_file.read(dst, std::min(len, m_size - pos));
        if (got < 0)
            fail(QStringLiteral("Cannot read file"));
        return got;
    }
    qint64 done = 0;
    while (done < len && pos < m_size) {
        if (pos >= m_bufPos && pos < m_bufPos + m_bufLen) {
            const qint64 n = std::min(len - done, m_bufPos + m_bufLen - pos);
            std::memcpy(dst + done, m_buf.constData() + (pos - m_bufPos), size_t(n));
            done += n;
            pos += n;
        } else {
            moveWindowLocked(pos, true);
            // The file can turn out shorter than its recorded size; without this the loop would
            // never end.
            if (m_bufLen == 0)
                break;
        }
    }
    return done;
}

void TBlockFile::write(qint64 pos, const char* src, qint64 len)
{
    std::lock_guard lock(m_mutex);
    if (!m_writable)
        throw TDbfError(QStringLiteral("Cannot write file \"") + m_path
                        + QStringLiteral("\": the file is read-only"));
    if (pos < 0 || len <= 0)
        return;
    qint64 done = 0;
    while (done < len) {
        // Writable here: inside the window's valid bytes or straight after them.
        if (pos >= m_bufPos && pos <= m_bufPos + m_bufLen && pos < m_bufPos + WindowSize) {
            const qint64 at = pos - m_bufPos;
            // A write that crosses the window's end is split: with a full window at 0, ten bytes
            // at 65530 put six here, then the window moves to 65536 and takes the other four.
            const qint64 n = std::min(len - done, WindowSize - at);
            std::memcpy(m_buf.data() + at, src + done, size_t(n));
            m_bufLen = std::max(m_bufLen, at + n);
            // One range covers the pending writes, so bytes 100 to 110 and 300 to 320 flush as 100
            // to 320; the bytes between are valid window content and go back unchanged.
            m_dirtyFrom = m_dirtyFrom < 0 ? at : std::min(m_dirtyFrom, at);
            m_dirtyTo = std::max(m_dirtyTo, at + n);
            done += n;
            pos += n;
            m_size = std::max(m_size, pos);
        } else {
            moveWindowLocked(pos, true);
        }
    }
}

void TBlockFile::moveWindowLocked(qint64 pos, bool load)
{
    // Pending bytes go out first: their file position depends on m_bufPos, and m_diskSize must
    // count them before it is compared with pos.
    flushLocked();
    m_bufPos = pos;
    m_bufLen = 0;
    if (!load || pos >= m_diskSize)
        return;
    if (!m_file.seek(pos))
        fail(QStringLiteral("Cannot read file"));
    const qint64 want = std::min(WindowSize, m_diskSize - pos);
    const qint64 got = m_file.read(m_buf.data(), want);
    if (got < 0)
        fail(QStringLiteral("Cannot read file"));
    m_bufLen = got;
}

void TBlockFile::flushLocked()
{
    if (m_dirtyFrom < 0)
        return;
    const qint64 from = m_dirtyFrom;
    const qint64 to = m_dirtyTo;
    // Cleared before the write, so a failed flush throws once and later calls, the destructor's
    // included, do not try the same bytes again.
    m_dirtyFrom = m_dirtyTo = -1;
    if (!m_file.seek(m_bufPos + from))
        fail(QStringLiteral("Cannot write file"));
    const qint64 n = to - from;
    if (m_file.write(m_buf.constData() + from, n) != n)
        fail(QStringLiteral("Cannot write file"));
    if (!m_file.flush())
        fail(QStringLiteral("Cannot write file"));
    m_diskSize = std::max(m_diskSize, m_bufPos + to);
}

void TBlockFile::flush()
{
    std::lock_guard lock(m_mutex);
    flushLocked();
}

void TBlockFile::truncate(qint64 newSize)
{
    std::lock_guard lock(m_mutex);
    flushLocked();
    if (!m_file.resize(newSize))
        fail(QStringLiteral("Cannot write file"));
    m_diskSize = m_size = newSize;
    // The window may hold bytes past the new end, so it is dropped and later reads load afresh.
    m_bufPos = 0;
    m_bufLen = 0;
}

} // namespace quillmark::dbf
