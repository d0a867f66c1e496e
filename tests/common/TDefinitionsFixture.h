/*
 * Points the config location at a temporary folder and fills it with a main ini file and a list of
 * drivers. The main file names the connections file, but that one does not exist until a test
 * writes it. The folder is deleted together with the fixture, so the object has to outlive
 * whatever still uses its paths.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "QtPrint.h"

// A private config folder with its own connection and driver definitions files, so tests never
// touch the user's. Set before anything reads the paths.
class TDefinitionsFixture {
public:
    TDefinitionsFixture()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // write() creates files but no folders, so the subfolder has to be there first.
        QDir(dir.path()).mkpath("quillmark");
        write("quillmark/dbexpress.ini",
              "[DBExpress]\nConnection Registry File=" + connections() + "\nDriver Registry File="
                  + drivers() + "\n");
        // Broken is listed as installed but, unlike the other drivers, has no LibraryName, which
        // gives tests an incomplete entry.
        write("dbxdrivers.ini",
              "[Installed Drivers]\nSQLite=1\nPostgreSQL=1\nMySQL=1\nFirebird=1\nODBC=1\nBroken=1\n\n"
              "[SQLite]\nGetDriverFunc=getSQLDriverSQLITE\nLibraryName=QSQLITE\nVendorLib=libsqlite3.so.0\n"
              "Database=\nUser_Name=\nPassword=\n\n"
              "[PostgreSQL]\nGetDriverFunc=getSQLDriverPOSTGRESQL\nLibraryName=QPSQL\nVendorLib=libpq.so.5\n"
              "HostName=localhost\nPort=5432\nDatabase=postgres\nUser_Name=postgres\nPassword=\n"
              "ConnectOptions=connect_timeout=5\n\n"
              "[MySQL]\nLibraryName=QMYSQL\nHostName=localhost\nPort=3306\nDatabase=mysql\nUser_Name=root\nPassword=\n\n"
              "[Firebird]\nLibraryName=QIBASE\nDatabase=\nUser_Name=SYSDBA\nPassword=\n\n"
              "[ODBC]\nLibraryName=QODBC\nDatabase=\nUser_Name=\nPassword=\n\n"
              "[Broken]\nDatabase=x\n");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString connections() const { return dir.filePath("dbxconnections.ini"); }
    QString drivers() const { return dir.filePath("dbxdrivers.ini"); }
    QString settingsFile() const { return dir.filePath("quillmark.ini"); }
    // Replaces the whole file, so a test that changes one key has to write the full text again.
    void write(const QString& name, const QString& text) const
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    QString read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
};
