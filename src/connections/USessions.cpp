/*
 * Builds a session's configuration in layers, where a later layer overrides an earlier one.
 */
#include "connections/USessions.h"

#include "base/TIniFile.h"
#include "db/UDbxRegistry.h"

namespace quillmark {

TSessionConfig MergedConfig(const QString& alias, const QString& user, const QString& password,
                            const TIniFile& connections, const TIniFile& drivers)
{
    TSessionConfig c;
    c.ConnectionName = alias;
    c.DriverName = connections.readString(alias, QString::fromUtf8(dbx::DriverNameKey), {});
    for (const auto& [key, value] : drivers.sectionValues(c.DriverName))
        c.Params.append(key, value);
    for (const auto& [key, value] : connections.sectionValues(alias))
        c.Params.set(key, value);
    // Taken after both layers are in, so an alias's own value wins over the driver's.
    c.GetDriverFunc = c.Params.value(QStringLiteral("GetDriverFunc"));
    c.LibraryName = c.Params.value(QStringLiteral("LibraryName"));
    c.VendorLib = c.Params.value(QStringLiteral("VendorLib"));
    // The typed values go in last, so a sealed password copied from the alias's section is not
    // what the session gets.
    c.Params.set(QString::fromUtf8(dbx::UserNameKey), user);
    c.Params.set(QString::fromUtf8(dbx::PasswordKey), password);
    return c;
}

} // namespace quillmark
