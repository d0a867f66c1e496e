/*
 * Decides where the settings, connection definitions and driver definitions are kept.
 * TLocationInputs::current() gathers the facts from the running system, and resolve() turns them
 * into paths without looking at the disk, so the same inputs give the same layout.
 * prepareUserFiles() comes after that and creates what a per-user layout needs before its first
 * write.
 */
#include "base/TFileLocations.h"

#include "base/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#ifndef QM_DATA_FROM_BIN
#define QM_DATA_FROM_BIN "../share/quillmark"
#endif

namespace quillmark {

namespace {
const QString driversName = QStringLiteral("dbxdrivers.ini");
const QString connectionsName = QStringLiteral("dbxconnections.ini");

// The executable's path with its extension replaced by ".ini".
QString besideExe(const QString& exeFile)
{
    // For example, /opt/q/tool.bin gives /opt/q/tool.ini, and a name without a dot just gains
    // ".ini".
    const QFileInfo exe(exeFile);
    const QString base = exe.completeSuffix().isEmpty() ? exe.absoluteFilePath()
                                                         : exe.absolutePath() + u'/' + exe.completeBaseName();
    return base + QStringLiteral(".ini");
}
} // namespace

TLocationInputs TLocationInputs::current()
{
    TLocationInputs in;
    // The canonical path follows symbolic links, so a start through a link still finds the files
    // beside the real executable.
    in.exeFile = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString exeFolder = QFileInfo(in.exeFile).absolutePath();
    in.exeFolderWritable = TFileLocations::folderWritable(exeFolder);
    // Installed means the shipped driver definitions sit in the data folder beside bin/.
    const QString data = QDir::cleanPath(exeFolder + u'/' + QStringLiteral(QM_DATA_FROM_BIN));
    // With the default path, /usr/bin leads to /usr/share/quillmark. The folder counts only if the
    // driver definitions are in it; otherwise dataFolder stays empty, which resolve() takes as not
    // installed.
    if (QFileInfo(data + u'/' + driversName).isFile())
        in.dataFolder = data;
    in.userFolder = TFileLocations::userFolder();
    in.userDriverCopy = QFileInfo(in.userFolder + u'/' + driversName).isFile();
    const TIniFile overrides(TFileLocations::overrideFile());
    const QString section = QStringLiteral("DBExpress");
    // A missing key and a blank value both end up empty, which means no override.
    in.connectionOverride = overrides.readString(section, QStringLiteral("Connection Registry File"), {}).trimmed();
    in.driverOverride = overrides.readString(section, QStringLiteral("Driver Registry File"), {}).trimmed();
    return in;
}

TFileLocations TFileLocations::resolve(const TLocationInputs& in)
{
    TFileLocations f;
    const QString exeFolder = QFileInfo(in.exeFile).absolutePath();
    // An installed program never writes into its installation, even for root.
    f.perUser = !in.exeFolderWritable || !in.dataFolder.isEmpty();
    if (f.perUser) {
        const QString shipped = in.dataFolder.isEmpty() ? exeFolder : in.dataFolder;
        f.settingsFile = in.userFolder + QStringLiteral("/quillmark.ini");
        f.connectionFile = in.userFolder + u'/' + connectionsName;
        // Only the driver file may come from the shipped folder, as the program's own writes go to
        // the other two. Without a user copy, an installed program reads
        // /usr/share/quillmark/dbxdrivers.ini.
        f.driverFile = (in.userDriverCopy ? in.userFolder : shipped) + u'/' + driversName;
    } else {
        f.settingsFile = besideExe(in.exeFile);
        f.connectionFile = exeFolder + u'/' + connectionsName;
        f.driverFile = exeFolder + u'/' + driversName;
    }
    // Applied last and separately, so either path can be overridden alone, in both layouts.
    if (!in.connectionOverride.isEmpty())
        f.connectionFile = in.connectionOverride;
    if (!in.driverOverride.isEmpty())
        f.driverFile = in.driverOverride;
    return f;
}

QString TFileLocations::userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quillmark");
}

QString TFileLocations::overrideFile()
{
    return userFolder() + QStringLiteral("/dbexpress.ini");
}

bool TFileLocations::folderWritable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Creating a file in a folder takes both write and search permission on it.
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

void TFileLocations::prepareUserFiles() const
{
    if (!perUser)
        return;
    // The settings path is never overridden, so its folder is always the user's folder here.
    const QString folder = QFileInfo(settingsFile).absolutePath();
    QDir().mkpath(folder);
    // A connections file that the override names elsewhere is the user's business.
    if (QFileInfo(connectionFile).absolutePath() == folder && !QFileInfo::exists(connectionFile)) {
        QFile empty(connectionFile);
        // NewOnly makes the open fail if the file has appeared since the check, so existing
        // definitions are never emptied.
        empty.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
}

} // namespace quillmark
