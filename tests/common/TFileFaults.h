#pragma once

// File system faults for tests: a full disk, modes that bind root too, odd file kinds.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmark::test {

// Runs f on a thread of its own whose capabilities no longer override file modes, so that a
// mode 0200 file or a folder without write permission refuses root as it refuses a user.
// Capabilities belong to a thread on Linux: the rest of the process keeps its own.
inline void WithModesEnforced(const std::function<void()>& f)
{
    std::exception_ptr failure;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            syscall(SYS_capset, &header, data);
        }
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A tmpfs of a few kilobytes mounted on a fresh folder, for full disk cases. Needs the right to
// mount (root in most test machines); reason() says why not otherwise.
class TTinyDisk {
public:
    explicit TTinyDisk(int kilobytes = 16)
    {
        if (!m_dir.isValid()) {
            m_reason = "no temporary folder";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_reason = std::string("cannot mount a tmpfs here: ") + strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~TTinyDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TTinyDisk(const TTinyDisk&) = delete;
    TTinyDisk& operator=(const TTinyDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes every block left, so that the next write fails with "no space".
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_reason;
};

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace quillmark::test
