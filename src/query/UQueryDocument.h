#pragma once

#include "query/TScriptHistory.h"

#include <QString>

namespace quillmark {

class TParamPage;
class TPrompts;
class TSettings;
class TSynEdit;

// A query tab's text and parameters as a document: file save and load and the history steps,
// on the tab's own editor and parameter page (GUI thread). The tab sets its file name to the path
// before a save or load; Options/QueryDir is written here. After a history call or a load the tab
// sets btnHistPrev enabled to history.canGoPrevious().

// What the editor shows now, as a history entry.
TScriptEntry CurrentScript(const TSynEdit& editor, const TParamPage& params);

// False after the "Write error:" box; the modified flag is cleared only on success.
bool SaveQueryTab(const QString& path, TSynEdit& editor, const TParamPage& params,
                  TSettings& settings, TPrompts& prompts);
// A read error shows the "Read error:" box and keeps what was read. Always ends with the modified
// flag clear and the text-changed flag set.
void LoadQueryTab(const QString& path, TSynEdit& editor, TParamPage& params,
                  TScriptHistory& history, TSettings& settings, TPrompts& prompts);

// btnHistPrev and btnHistNext.
void HistoryPrevious(TScriptHistory& history, TSynEdit& editor, TParamPage& params);
void HistoryNext(TScriptHistory& history, TSynEdit& editor, TParamPage& params);

} // namespace quillmark
