#include "query/TScriptHistory.h"

namespace quillmark {

void TScriptHistory::RecordHistory(const TScriptEntry& current)
{
    m_entries.append(current);
    m_position = count() - 1;
    m_textChanged = false;
}

bool TScriptHistory::recordIfChanged(const TScriptEntry& current)
{
    if (!m_textChanged)
        return false;
    RecordHistory(current);
    return true;
}

// An edited text is filed before moving away from it: appended when new, else in its own entry.
void TScriptHistory::keep(const TScriptEntry& current)
{
    if (!m_textChanged)
        return;
    if (m_position >= count())
        RecordHistory(current);
    else
        m_entries[m_position] = current;
}

THistoryStep TScriptHistory::previous(const TScriptEntry& current)
{
    if (!canGoPrevious())
        return {};
    keep(current);
    --m_position;
    return {THistoryStep::ShowEntry, m_entries.at(m_position)};
}

THistoryStep TScriptHistory::next(const TScriptEntry& current)
{
    keep(current);
    if (m_position < count() - 1) {
        ++m_position;
        return {THistoryStep::ShowEntry, m_entries.at(m_position)};
    }
    // Our editor has no lines when empty, where the original had one empty line.
    if (current.Script.isEmpty() || current.Script == QStringList{QString()})
        return {};
    if (m_position == count() - 1)
        m_position = count();
    return {THistoryStep::ClearText, {}};
}

} // namespace quillmark
