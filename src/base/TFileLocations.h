#pragma once

#include <QString>

namespace quillmark {

// What decides where the program's files are. current() gathers it from the running system;
// tests pass their own.
struct TLocationInputs {
    QString exeFile;              // canonical path of the running executable
    bool exeFolderWritable = false;
    QString dataFolder;           // the installed data folder; empty when not run from an install
    QString userFolder;           // $XDG_CONFIG_HOME/quillmark
    bool userDriverCopy = false;  // the user's folder holds its own dbxdrivers.ini
    QString connectionOverride;   // "Connection Registry File" of the override file, trimmed
    QString driverOverride;       // "Driver Registry File" of the override file, trimmed

    static TLocationInputs current();
};

// Where the settings and the two definitions files are. A copy run from its own writable folder
// keeps them beside the executable; an installed program, or one in a folder the user cannot
// write, keeps them in the user's config folder and reads the shipped driver definitions from
// the data folder unless the user keeps a copy. The override file wins over both.
struct TFileLocations {
    bool perUser = false;
    QString settingsFile;
    QString connectionFile;
    QString driverFile;

    static TFileLocations resolve(const TLocationInputs& in);
    static TFileLocations current() { return resolve(TLocationInputs::current()); }

    // $XDG_CONFIG_HOME/quillmark: the per-user files, the override file, the password key.
    static QString userFolder();
    // The per-user override of the two definitions paths, section [DBExpress].
    static QString overrideFile();
    // Whether the current user may create files in the folder (the system's own check, so root
    // may write almost anywhere).
    static bool folderWritable(const QString& folder);

    // For a per-user layout: makes the user's folder and an empty connection definitions file,
    // so a first start can add aliases. Best effort: a failure shows later as the write error.
    void prepareUserFiles() const;
};

} // namespace quillmark
