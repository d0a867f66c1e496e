#include "base/USafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <sys/stat.h>

namespace quillmark {

namespace {

QString notRegular()
{
    return QStringLiteral("Not a regular file");
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool OpenRegularFile(QFile& file, QString* error)
{
    // Checked before the open, which would already block on a FIFO.
    if (QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isFile())
        return fail(error, notRegular());
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    // The name may have been swapped for something else in between.
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.close();
        return fail(error, notRegular());
    }
    return true;
}

TReadStatus ReadWholeFile(const QString& path, qint64 maxSize, QByteArray& data)
{
    data.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return TReadStatus::Missing;
    QFile file(path);
    if (!OpenRegularFile(file))
        return TReadStatus::Failed;
    // Up to one byte more than allowed, which tells a file past the limit from one just at it;
    // in pieces, as a buffer of the whole limit for every small file would be wasted.
    char piece[64 * 1024];
    while (data.size() <= maxSize) {
        const qint64 n = file.read(piece, std::min<qint64>(sizeof piece, maxSize + 1 - data.size()));
        if (n < 0) {
            data.clear();
            return TReadStatus::Failed;
        }
        if (n == 0)
            break;
        data.append(piece, n);
    }
    if (data.size() > maxSize) {
        data.clear();
        return TReadStatus::Failed;
    }
    return TReadStatus::Ok;
}

bool SaveWholeFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    // No direct-write fallback: a write in place that fails half way cuts the file off.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a full disk shows in write() and not in the flush inside commit(),
    // whose failure commit() may not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(error, file.errorString());
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(error, reason);
        }
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace quillmark
