#pragma once

#include <QString>
#include <QStringList>

namespace quillmark {

// Where the connection and driver definitions files are (TFileLocations: beside the executable,
// or in the user's folder for an installed program) unless the user's own setting names other
// paths ($XDG_CONFIG_HOME/quillmark/dbexpress.ini, section [DBExpress], keys
// "Connection Registry File" and "Driver Registry File").
namespace dbx {

QString userSettingsFile();
QString connectionFile();
QString driverFile();

// Keys of "Installed Drivers" in file order. Throws TError naming a definitions file that is
// missing.
QStringList driverNames();

inline constexpr char InstalledDrivers[] = "Installed Drivers";
inline constexpr char DriverNameKey[] = "DriverName";
inline constexpr char UserNameKey[] = "User_Name";
inline constexpr char PasswordKey[] = "Password";
// Entries that say how a driver is loaded; never shown in or written into an alias.
bool isLoadingKey(const QString& key);

} // namespace dbx
} // namespace quillmark
