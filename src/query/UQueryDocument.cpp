/*
 * Moves a script and its parameters between a tab's widgets and either a query file or the script
 * history. Changing the widgets can itself set the modified and text-changed flags, so each
 * function settles the flags after the content is in place.
 */
#include "query/UQueryDocument.h"

#include "base/TError.h"
#include "app/TPrompts.h"
#include "query/TParamPage.h"
#include "query/TSynEdit.h"
#include "query/UQueryFile.h"

namespace quillmark {
namespace {

void applyStep(const THistoryStep& step, TScriptHistory& history, TSynEdit& editor,
               TParamPage& params)
{
    switch (step.action) {
    case THistoryStep::None:
        // Returns instead of breaking, so that without a step the flags below stay untouched.
        return;
    case THistoryStep::ShowEntry:
        editor.setLines(step.entry.Script);
        params.setParameterLines(step.entry.Params);
        editor.setModified(true);
        break;
    case THistoryStep::ClearText:
        editor.clear();
        break;
    }
    // Replacing the text is not a step the user can undo into the other script.
    editor.clearUndo();
    // The editor's change notifications set it while the step was applied.
    history.setTextChanged(false);
}

} // namespace

TScriptEntry CurrentScript(const TSynEdit& editor, const TParamPage& params)
{
    return {editor.lines(), params.parameterLines()};
}

bool SaveQueryTab(const QString& path, TSynEdit& editor, const TParamPage& params,
                  TSettings& settings, TPrompts& prompts)
{
    // Written before the attempt, so the folder is remembered even when saving fails.
    RememberQueryDir(settings, path);
    try {
        SaveQueryFile(path, editor.lines(), params.parameterRows());
    } catch (const TError& e) {
        prompts.error(errorBoxText(QStringLiteral("Write error:"), e.message()));
        return false;
    }
    editor.setModified(false);
    return true;
}

void LoadQueryTab(const QString& path, TSynEdit& editor, TParamPage& params,
                  TScriptHistory& history, TSettings& settings, TPrompts& prompts)
{
    RememberQueryDir(settings, path);
    // The former script and rows go before the read, so a failed load can't leave them mixed with
    // the new content.
    params.ClearParameters();
    editor.clear();
    TQueryFileContent content;
    QString failure;
    try {
        LoadQueryFile(path, content);
    } catch (const TError& e) {
        // The message is held back until the partial content is on screen; the box opens after
        // that.
        failure = e.message();
    }
    editor.setLines(content.Lines);
    for (const TParamRow& row : content.Params)
        params.AddParameterRow(row.Name, row.Type, row.Value);
    if (!failure.isNull())
        prompts.error(errorBoxText(QStringLiteral("Read error:"), failure));
    editor.setModified(false);
    history.setTextChanged(true);
}

void HistoryPrevious(TScriptHistory& history, TSynEdit& editor, TParamPage& params)
{
    if (!history.canGoPrevious())
        return;
    editor.clearUndo();
    // The current script is read while the editor still shows it, before applyStep replaces it.
    applyStep(history.previous(CurrentScript(editor, params)), history, editor, params);
}

void HistoryNext(TScriptHistory& history, TSynEdit& editor, TParamPage& params)
{
    editor.clearUndo();
    applyStep(history.next(CurrentScript(editor, params)), history, editor, params);
}

} // namespace quillmark
