#pragma once

#include "db/TSession.h"

#include <QString>

// Opens the session on an SQLite file (made when missing).
inline void OpenSqliteFile(quillmark::TSession& session, const QString& path)
{
    quillmark::TSessionConfig c;
    c.LibraryName = QStringLiteral("QSQLITE");
    c.Params.set(QStringLiteral("Database"), path);
    session.setConfig(c);
    session.open();
}
