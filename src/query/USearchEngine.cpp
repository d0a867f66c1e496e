/*
 * Searches a target line by line from the caret, in either direction, and optionally replaces what
 * it finds. Each match is selected in the target first, then the handler may be asked, and a
 * replacement acts on that selection. Matches don't span lines, and the search stops at the first
 * or last line without wrapping round.
 */
#include "query/USearchEngine.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetter() || c.isDigit() || c == u'_';
}

// The start and end of the text count as word borders.
bool standsAlone(const QString& text, qsizetype at, qsizetype length)
{
    if (at > 0 && isWordChar(text.at(at - 1)))
        return false;
    const qsizetype end = at + length;
    return end >= text.size() || !isWordChar(text.at(end));
}

qsizetype findForward(const QString& text, const QString& search, qsizetype from,
                      Qt::CaseSensitivity cs, bool wholeWord)
{
    qsizetype at = text.indexOf(search, from, cs);
    // Moves on by one character rather than the match's length, so an overlapping candidate isn't
    // missed.
    while (at >= 0 && wholeWord && !standsAlone(text, at, search.size()))
        at = text.indexOf(search, at + 1, cs);
    return at;
}

// The last match that ends at or before limit.
qsizetype findBackward(const QString& text, const QString& search, qsizetype limit,
                       Qt::CaseSensitivity cs, bool wholeWord)
{
    // Turns the limit on the match's end into one on its start: limit 5 and a search of 3
    // characters allow a start of 2 at most.
    qsizetype start = limit - search.size();
    while (start >= 0) { // lastIndexOf reads a negative start as "from the end"
        const qsizetype at = text.lastIndexOf(search, start, cs);
        if (at < 0)
            return -1;
        if (!wholeWord || standsAlone(text, at, search.size()))
            return at;
        start = at - 1;
    }
    return -1;
}

} // namespace

// Returns the number of matches found, including those skipped or cancelled at the prompt.
int SearchReplace(TSearchTarget& target, const QString& search, const QString& replacement,
                  TSearchOptions options, const TReplaceTextHandler& onReplaceText)
{
    if (search.isEmpty() || target.lineCount() == 0)
        return 0;
    const Qt::CaseSensitivity cs = options.testFlag(soMatchCase) ? Qt::CaseSensitive
                                                                  : Qt::CaseInsensitive;
    const bool wholeWord = options.testFlag(soWholeWord);
    const bool backwards = options.testFlag(soBackwards);
    const bool replace = options & (soReplace | soReplaceAll);
    bool replaceAll = options.testFlag(soReplaceAll);
    // Without a handler there is nobody to ask, and replacements go ahead unprompted.
    bool prompt = options.testFlag(soPrompt) && onReplaceText;
    const int length = int(search.size());

    const TTextPos caret = target.caretPos();
    // A caret below the last line starts at that line's end, one above the first line at column 0.
    int line = std::clamp(caret.line, 0, target.lineCount() - 1);
    // Forwards: the first column a match may start at; backwards: the last one it may end at.
    qsizetype column = caret.line < target.lineCount() ? caret.column : target.lineText(line).size();
    if (caret.line < 0)
        column = 0;
    column = std::clamp<qsizetype>(column, 0, target.lineText(line).size());

    int found = 0;
    while (line >= 0 && line < target.lineCount()) {
        const QString text = target.lineText(line);
        const qsizetype at = backwards ? findBackward(text, search, column, cs, wholeWord)
                                       : findForward(text, search, column, cs, wholeWord);
        if (at < 0) {
            line += backwards ? -1 : 1;
            if (line >= 0 && line < target.lineCount())
                column = backwards ? target.lineText(line).size() : 0;
            continue;
        }
        ++found;
        const TTextPos start{line, int(at)};
        const TTextPos end{line, int(at) + length};
        if (backwards)
            target.selectFound(end, start);
        else
            target.selectFound(start, end);
        if (!replace)
            break;

        TReplaceAction action = raReplace;
        if (prompt)
            action = onReplaceText(search);
        if (action == raCancel)
            break;
        if (action == raReplaceAll) {
            replaceAll = true;
            prompt = false;
        }
        if (action == raSkip) {
            // Backwards, the next match must end where this one starts; forwards, it may start
            // right after it.
            column = backwards ? at : at + length;
        } else {
            target.replaceSelection(replacement);
            if (backwards) {
                target.setCaretPos(start);
                column = at; // the text before the match is unchanged
            } else {
                // From the caret, so a replacement holding a line break is also stepped over.
                const TTextPos after = target.caretPos();
                // Going on behind the inserted text keeps it from being searched again: replacing
                // "a" by "aa" would otherwise never end. This relies on replaceSelection leaving
                // the caret there.
                line = after.line;
                column = after.column;
            }
        }
        // A single replace ends here after its first match, even if that was skipped.
        if (!replaceAll)
            break;
    }
    return found;
}

} // namespace quillmark
