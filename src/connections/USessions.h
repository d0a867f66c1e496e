#pragma once

#include "db/TSession.h"

namespace quillmark {

class TIniFile;

// The main session's configuration for an alias: the driver's defaults in file order, the
// alias's own entries applied over them by the set-key rule, the loading values taken from the
// result, then the user name and password (an empty one removes the entry).
TSessionConfig MergedConfig(const QString& alias, const QString& user, const QString& password,
                            const TIniFile& connections, const TIniFile& drivers);

} // namespace quillmark
