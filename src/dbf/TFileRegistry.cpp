/*
 * Keeps one open TBlockFile per path key and counts its users. acquire opens the file or finds it
 * open and adds a use; the returned lease owns that use and gives it back through release when it
 * is reset, assigned over or destroyed. One mutex guards the map and the counts.
 */
#include "dbf/TFileRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace quillmark::dbf {

namespace {

struct TEntry {
    std::shared_ptr<TBlockFile> file;
    int uses = 0;
};

std::mutex g_mutex;
QHash<QString, TEntry>& entries() // guarded by g_mutex
{
    static QHash<QString, TEntry> map;
    return map;
}

} // namespace

TFileLease::TFileLease(QString key, std::shared_ptr<TBlockFile> file)
    : m_key(std::move(key))
    , m_file(std::move(file))
{}

TFileLease::TFileLease(TFileLease&& other) noexcept
    : m_key(std::move(other.m_key))
    , m_file(std::move(other.m_file))
{
    // A lease that still held the file would release the same use twice.
    other.m_file.reset();
}

TFileLease& TFileLease::operator=(TFileLease&& other) noexcept
{
    if (this != &other) {
        reset();
        m_key = std::move(other.m_key);
        m_file = std::move(other.m_file);
        other.m_file.reset();
    }
    return *this;
}

TFileLease::~TFileLease()
{
    reset();
}

void TFileLease::reset()
{
    if (m_file) {
        // The lease's pointer goes first, so that the registry's is the last one and the file
        // closes inside release, under the lock.
        m_file.reset();
        TFileRegistry::release(m_key);
    }
}

QString TFileRegistry::keyFor(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The canonical path is empty for a folder that does not exist; the absolute path then serves.
    const QString real = QFileInfo(folder).canonicalFilePath();
    return QDir::cleanPath((real.isEmpty() ? folder : real) + QLatin1Char('/') + info.fileName());
}

TFileLease TFileRegistry::acquire(const QString& path, TBlockFile::TOpen mode)
{
    const QString key = keyFor(path);
    std::lock_guard lock(g_mutex);
    TEntry& entry = entries()[key];
    // The mode counts only for the opening call; later users share the file as it was opened.
    if (!entry.file) {
        try {
            entry.file = std::make_shared<TBlockFile>(key, mode);
        } catch (...) {
            // The lookup above has already inserted an empty entry, which must not outlive a
            // failed open.
            entries().remove(key);
            throw;
        }
    }
    ++entry.uses;
    return TFileLease(key, entry.file);
}

void TFileRegistry::release(const QString& key)
{
    // Closed under the lock, so a new open of the same path sees every byte written.
    std::lock_guard lock(g_mutex);
    auto it = entries().find(key);
    if (it != entries().end() && --it->uses <= 0)
        entries().erase(it);
}

int TFileRegistry::useCount(const QString& path)
{
    std::lock_guard lock(g_mutex);
    auto it = entries().constFind(keyFor(path));
    return it == entries().constEnd() ? 0 : it->uses;
}

} // namespace quillmark::dbf
