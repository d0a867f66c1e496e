/*
 * Answers where the driver and connection definitions are and which drivers they list, asking
 * TFileLocations anew on each call.
 */
#include "db/UDbxRegistry.h"

#include "base/TError.h"
#include "base/TFileLocations.h"
#include "base/TIniFile.h"

#include <QFileInfo>

namespace quillmark::dbx {

QString userSettingsFile()
{
    return TFileLocations::overrideFile();
}

QString connectionFile()
{
    return TFileLocations::current().connectionFile;
}

QString driverFile()
{
    return TFileLocations::current().driverFile;
}

QStringList driverNames()
{
    // The driver file is tested first: with both missing, the error names that one.
    for (const QString& path : {driverFile(), connectionFile()}) {
        if (!QFileInfo(path).isFile())
            throw TError(QStringLiteral("Driver/Connection Registry File '%1' not found").arg(path));
    }
    return TIniFile(driverFile()).sectionKeys(QString::fromUtf8(InstalledDrivers));
}

bool isLoadingKey(const QString& key)
{
    for (const char* k : {"GetDriverFunc", "LibraryName", "VendorLib"}) {
        // The whole key must match, in whatever case: "libraryname" does, "LibraryName2" does not.
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace quillmark::dbx
