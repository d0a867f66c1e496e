// The INI store on fuzzed files. Input: file bytes, then NUL-separated section, key and value.
// Checked: the value written reads back; no other key changes; a write that fails part way (a
// file size limit) throws and leaves every byte of the file as it was.
#include "base/TError.h"
#include "base/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/resource.h>

using namespace quillmark;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "property broken: %s\n", what);
        abort();
    }
}

QString only(QString text, const QString& drop, const char* fallback)
{
    for (QChar c : drop)
        text.remove(c);
    text = text.trimmed();
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

using TAll = QMap<QPair<QString, QString>, QString>;

TAll everything(const TIniFile& ini)
{
    TAll all;
    for (const QString& section : ini.sections())
        for (const auto& [key, value] : ini.sectionValues(section))
            all.insert({section.toCaseFolded(), key.toCaseFolded()}, value);
    return all;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setFileSizeLimit(rlim_t limit)
{
    rlimit r{limit, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const bool once = [] {
        signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead of ending the process
        return true;
    }();
    (void)once;
    if (!dir.isValid())
        return 0;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString path = dir.filePath(QStringLiteral("f.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(parts.value(0));
    }
    // Names the format can hold: no brackets in a section, no "=" or comment marks in a key.
    const QString section = only(QString::fromUtf8(parts.value(1)), QStringLiteral("[]\r\n"), "S");
    const QString key = only(QString::fromUtf8(parts.value(2)), QStringLiteral("=[;#\r\n"), "K");
    const QString value = QString::fromUtf8(parts.value(3));

    TIniFile ini(path);
    const TAll before = everything(ini);
    try {
        ini.writeString(section, key, value);
    } catch (const TError&) {
        check(false, "a write in a writable folder failed");
    }
    QString expected = value;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    expected = expected.trimmed().left(TIniFile::MaxValueLength);
    check(ini.readString(section, key, QStringLiteral("\x01")) == expected, "value read back");

    TAll after = everything(ini);
    TAll others = before;
    const QPair<QString, QString> written{section.toCaseFolded(), key.toCaseFolded()};
    others.remove(written);
    after.remove(written);
    check(after == others, "other keys unchanged");

    // A longer file than the limit allows: the temporary file is cut off and must not win.
    const QByteArray kept = bytesOf(path);
    setFileSizeLimit(rlim_t(kept.size() / 2));
    bool threw = false;
    try {
        ini.writeString(section, key, value + QStringLiteral("x"));
    } catch (const TError&) {
        threw = true;
    }
    setFileSizeLimit(RLIM_INFINITY);
    check(threw, "a cut-off write reported no error");
    check(bytesOf(path) == kept, "a failed write changed the file");
    check(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1, "temporary file left");
    return 0;
}
