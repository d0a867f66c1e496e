#pragma once

#include "dbf/UBlockFile.h"

#include <QString>

#include <memory>

namespace quillmark::dbf {

class TFileRegistry;

// One user's share of an open file; the file closes when the last lease ends.
class TFileLease {
public:
    TFileLease() = default;
    TFileLease(TFileLease&& other) noexcept;
    TFileLease& operator=(TFileLease&& other) noexcept;
    ~TFileLease();

    explicit operator bool() const { return bool(m_file); }
    TBlockFile* operator->() const { return m_file.get(); }
    TBlockFile& operator*() const { return *m_file; }
    void reset();

private:
    friend class TFileRegistry;
    TFileLease(QString key, std::shared_ptr<TBlockFile> file);
    QString m_key;
    std::shared_ptr<TBlockFile> m_file;
};

// Process-wide registry of open table and memo files with a use count per file, shared by the
// export's worker thread and the GUI thread.
class TFileRegistry {
public:
    static TFileLease acquire(const QString& path, TBlockFile::TOpen mode);
    static int useCount(const QString& path);
    // The key: the absolute path through the real folder. Letter case is kept, because on this
    // system two names that differ only in case are two files.
    static QString keyFor(const QString& path);

private:
    friend class TFileLease;
    static void release(const QString& key);
};

} // namespace quillmark::dbf
