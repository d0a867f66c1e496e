#pragma once

#include <QList>
#include <QStringList>

namespace quillmark {

// One history entry: a script and the parameter lines it ran with.
struct TScriptEntry {
    QStringList Script;
    QStringList Params;
    bool operator==(const TScriptEntry&) const = default;
};

// What the editor has to do after a history step.
struct THistoryStep {
    enum Action {
        None,       // nothing changes, the text-changed flag included
        ShowEntry,  // show entry: its script and parameters; set the modified flag
        ClearText,  // clear the editor's text, parameters stay
    };
    Action action = None;
    TScriptEntry entry;
};

// A query tab's scripts executed or stepped away from, oldest first, in memory only (GUI thread,
// owned by the tab). The editor itself is driven by the caller from the returned steps.
class TScriptHistory {
public:
    int count() const { return int(m_entries.size()); }
    const TScriptEntry& entry(int index) const { return m_entries.at(index); }
    // Equal to count() while the editor shows a text that is not in the history.
    int position() const { return m_position; }
    // The enabled state of "Previous script".
    bool canGoPrevious() const { return m_position > 0; }

    // Set by every change of the editor's text and by loading a file.
    bool textChanged() const { return m_textChanged; }
    void setTextChanged(bool changed) { m_textChanged = changed; }

    // Appends the current text and parameter lines and makes it the position.
    void RecordHistory(const TScriptEntry& current);
    // At the start of an execution: records only a text that changed since the last entry.
    bool recordIfChanged(const TScriptEntry& current);

    // "Previous script" and "Next script", given what the editor shows now. The caller applies
    // the step and then, unless the step is None, clears the text-changed flag (the editor's
    // own change notifications set it again while the step is applied).
    THistoryStep previous(const TScriptEntry& current);
    THistoryStep next(const TScriptEntry& current);

private:
    void keep(const TScriptEntry& current);

    QList<TScriptEntry> m_entries;
    int m_position = 0;
    bool m_textChanged = false;
};

} // namespace quillmark
