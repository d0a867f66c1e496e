#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <mutex>

namespace quillmark::dbf {

// A file read and written through one window buffer, so records and memo blocks cost a memcpy
// rather than a system call. One object may be shared by datasets on different threads (through
// TFileRegistry); every operation takes the object's lock.
class TBlockFile {
public:
    enum class TOpen { ExistingOnly, CreateIfMissing };

    TBlockFile(const QString& path, TOpen mode);
    ~TBlockFile();
    TBlockFile(const TBlockFile&) = delete;
    TBlockFile& operator=(const TBlockFile&) = delete;

    QString path() const { return m_path; }
    bool isWritable() const { return m_writable; }
    qint64 size();
    // Reads up to len bytes at pos; returns how many there were (fewer at the end of the file).
    qint64 read(qint64 pos, char* dst, qint64 len);
    void write(qint64 pos, const char* src, qint64 len);
    void truncate(qint64 newSize);
    void flush();

private:
    qint64 readLocked(qint64 pos, char* dst, qint64 len);
    void flushLocked();
    void moveWindowLocked(qint64 pos, bool load);
    [[noreturn]] void fail(const QString& what) const;

    // Small enough that a window the system just copied in is still in the cache when its
    // records are read: a 1 MB window read a quarter slower.
    static constexpr qint64 WindowSize = 1 << 16;

    std::mutex m_mutex;
    QString m_path;
    QFile m_file;
    bool m_writable = false;
    QByteArray m_buf; // window over the file at m_bufPos, m_bufLen bytes valid
    qint64 m_bufPos = 0;
    qint64 m_bufLen = 0;
    qint64 m_dirtyFrom = -1; // dirty range within the window, -1 when clean
    qint64 m_dirtyTo = -1;
    qint64 m_diskSize = 0; // size on disk
    qint64 m_size = 0;     // size including unflushed bytes
};

} // namespace quillmark::dbf
