#pragma once

#include "db/TSession.h"

namespace quillmark {

// The database components of the data module, all on the GUI thread except SSess, which a
// Data page export opens and uses on the export's own thread.
class TDM_DBX {
public:
    TSession MainSession;
    TSessionConfig SSessConfig;   // what the Data page export clones into its own SSess
};

} // namespace quillmark
