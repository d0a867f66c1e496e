/*
 * Locates the driver and connection ini files and reads the installed driver names. The user's
 * settings file may name either path; a missing or blank entry falls back to a fixed file name
 * beside the executable. The settings are read again on each lookup, so an edited path takes
 * effect at the next call.
 */
#include "db/TDbxRegistry.h"

#include "base/TError.h"
#include "base/TIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillmark::dbx {

namespace {
QString exeFolder()
{
    // The link resolves to the real binary, so the result does not depend on the working
    // directory.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString configured(const char* key, const char* fallback)
{
    const QString value = TIniFile(userSettingsFile())
                              .readString(QStringLiteral("DBExpress"), QString::fromUtf8(key), {})
                              .trimmed();
    return value.isEmpty() ? exeFolder() + u'/' + QString::fromUtf8(fallback) : value;
}
} // namespace

QString userSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/quillmark/dbexpress.ini");
}

QString connectionFile()
{
    return configured("Connection Registry File", "dbxconnections.ini");
}

QString driverFile()
{
    return configured("Driver Registry File", "dbxdrivers.ini");
}

QStringList driverNames()
{
    for (const QString& path : {driverFile(), connectionFile()}) {
        // Both files must exist, though the names come from the driver file alone.
        if (!QFileInfo(path).isFile())
            throw TError(QStringLiteral("Driver/Connection Registry File '%1' not found").arg(path));
    }
    return TIniFile(driverFile()).sectionKeys(QString::fromUtf8(InstalledDrivers));
}

bool isLoadingKey(const QString& key)
{
    for (const char* k : {"GetDriverFunc", "LibraryName", "VendorLib"}) {
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace quillmark::dbx
