/*
 * Runs SearchReplace over a text in memory and compares the text, the selection and the match
 * count with a table of cases. TLinesTarget turns a marked string into lines, caret and anchor;
 * the engine reads and changes them through the TSearchTarget calls, and marked() writes the state
 * back in the same notation. One string comparison therefore checks both text and selection.
 * Prompt answers come from the row in order, and a row fails if the engine asks more or fewer
 * times than it has answers.
 */
#include "query/USearchEngine.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace quillmark {
namespace {

// Lines with a caret and an anchor; text is written with '\n' between lines, '|' for the caret
// and '{' for the anchor of a selection.
class TLinesTarget final : public TSearchTarget {
public:
    // A marker is removed without moving on, so columns count text characters only. In "ab {ab|
    // ab" the brace gives anchor column 3, the bar is then met at column 5, and the stored line is
    // "ab ab ab".
    explicit TLinesTarget(const QString& marked)
    {
        const QStringList rows = marked.split(u'\n');
        for (int l = 0; l < rows.size(); ++l) {
            QString row = rows[l];
            for (int c = 0; c < row.size();) {
                if (row[c] == u'|' || row[c] == u'{') {
                    (row[c] == u'|' ? m_caret : m_anchor) = {l, c};
                    row.remove(c, 1);
                } else {
                    ++c;
                }
            }
            m_lines.append(row);
        }
        // Without a brace nothing is selected, which the class expresses as anchor equal to caret.
        if (!marked.contains(u'{'))
            m_anchor = m_caret;
    }

    QString marked() const
    {
        QStringList rows = m_lines;
        // Insert the later marker first so the earlier position stays valid.
        const bool anchorFirst = m_anchor.line < m_caret.line
            || (m_anchor.line == m_caret.line && m_anchor.column < m_caret.column);
        auto put = [&rows](TTextPos p, QChar m) { rows[p.line].insert(p.column, m); };
        // An empty selection is written with the caret mark alone, so a string without a brace
        // comes back unchanged.
        if (m_anchor == m_caret) {
            put(m_caret, u'|');
        } else if (anchorFirst) {
            put(m_caret, u'|');
            put(m_anchor, u'{');
        } else {
            put(m_anchor, u'{');
            put(m_caret, u'|');
        }
        return rows.join(u'\n');
    }

    int lineCount() const override { return int(m_lines.size()); }
    QString lineText(int line) const override { return m_lines.at(line); }
    TTextPos caretPos() const override { return m_caret; }
    void setCaretPos(TTextPos pos) override { m_anchor = m_caret = pos; }
    void selectFound(TTextPos anchor, TTextPos caret) override
    {
        m_anchor = anchor;
        m_caret = caret;
    }
    // Leaves the caret right after the new text, so a forward replace-all goes on behind it: "a"
    // replaced by "aa" ends as "aa|" with one match. A backward run is expected to end with the
    // caret before its last replacement, so there the engine has to move it itself.
    void replaceSelection(const QString& text) override
    {
        // Matches never span lines, so a selection here is always within one line.
        const TTextPos from = m_anchor.column < m_caret.column ? m_anchor : m_caret;
        // A backward match has its caret left of the anchor, so the difference can be negative.
        const int length = std::abs(m_caret.column - m_anchor.column);
        m_lines[from.line].replace(from.column, length, text);
        m_anchor = m_caret = {from.line, from.column + int(text.size())};
    }

private:
    QStringList m_lines;
    TTextPos m_caret;
    TTextPos m_anchor;
};

struct TSearchCase {
    const char* name;
    const char* before;
    const char* search;
    const char* replacement;
    TSearchOptions options;
    std::vector<TReplaceAction> answers; // prompt answers in order
    const char* after;
    // Counts matches, not changes: a skipped or cancelled match is included.
    int found;
};

// A forward match puts the caret at its end, a backward one at its start. In
// WholeWordRetriesInsideRejectedMatch the "ab" at column 1 has a letter before it, so the search
// goes on to the one at column 4. In PromptReplaceAllStopsAsking one answer replaces all three
// matches although soReplaceAll is not among the options.
const TSearchCase searchCases[] = {
    {"FindSelectsFirstMatchAfterCaret", "ab |ab ab", "ab", "", {}, {}, "ab {ab| ab", 1},
    {"FindNeverWraps", "ab ab|", "ab", "", {}, {}, "ab ab|", 0},
    {"FindGoesOnToLaterLines", "x|\nno\nyes x", "x", "", {}, {}, "x\nno\nyes {x|", 1},
    {"EmptySearchFindsNone", "|abc", "", "z", soReplaceAll, {}, "|abc", 0},
    {"IgnoresCaseByDefault", "|Select", "select", "", {}, {}, "{Select|", 1},
    {"MatchCaseSkipsOtherCase", "|Select select", "select", "", soMatchCase, {}, "Select {select|", 1},
    {"MatchNeverSpansLines", "|ab\ncd", "b\nc", "", {}, {}, "|ab\ncd", 0},
    {"WholeWordSkipsPartsOfWords", "|xa ax a_ a1 a", "a", "", soWholeWord, {}, "xa ax a_ a1 {a|", 1},
    {"WholeWordAcceptsNeighbourPunctuation", "|t.a=1", "a", "", soWholeWord, {}, "t.{a|=1", 1},
    {"WholeWordRejectsLetterOfOtherScript", "|яa a", "a", "", soWholeWord, {}, "яa {a|", 1},
    {"WholeWordRetriesInsideRejectedMatch", "|aab ab", "ab", "", soWholeWord, {}, "aab {ab|", 1},
    {"BackwardsPutsCaretAtStart", "ab ab ab|", "ab", "", soBackwards, {}, "ab ab |ab{", 1},
    {"BackwardsSearchesBeforeCaretOnly", "ab a|b", "ab", "", soBackwards, {}, "|ab{ ab", 1},
    {"BackwardsGoesToEarlierLines", "x\n|y", "x", "", soBackwards, {}, "|x{\ny", 1},
    {"BackwardsFromStartFindsNone", "|ab", "ab", "", soBackwards, {}, "|ab", 0},
    {"ReplaceStopsAfterOne", "|a a", "a", "bb", soReplace, {}, "bb| a", 1},
    {"ReplaceAllRunsToEnd", "a |a a\na", "a", "b", soReplace | soReplaceAll, {}, "a b b\nb|", 3},
    {"ReplaceAllDoesNotSearchTheReplacement", "|a", "a", "aa", soReplace | soReplaceAll, {}, "aa|", 1},
    {"ReplaceAllBackwardsRunsToStart", "a a\na |a", "a", "b", soReplace | soReplaceAll | soBackwards,
     {}, "|b b\nb a", 3},
    {"PromptSkipLeavesTextAndCounts", "|a a", "a", "b", soReplace | soPrompt, {raSkip}, "{a| a", 1},
    {"PromptSkipThenReplaceInReplaceAll", "|a a", "a", "b", soReplace | soReplaceAll | soPrompt,
     {raSkip, raReplace}, "a b|", 2},
    {"PromptCancelStops", "|a a", "a", "b", soReplace | soReplaceAll | soPrompt, {raCancel}, "{a| a", 1},
    {"PromptReplaceAllStopsAsking", "|a a a", "a", "b", soReplace | soPrompt, {raReplaceAll},
     "b b b|", 3},
};

class SearchReplaceTest : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(SearchReplaceTest, Behaves)
{
    const TSearchCase& c = GetParam();
    TLinesTarget target(QString::fromUtf8(c.before));
    std::size_t asked = 0;
    const TReplaceTextHandler answer = [&](const QString& search) {
        EXPECT_EQ(search, QString::fromUtf8(c.search));
        EXPECT_LT(asked, c.answers.size()) << "asked once too often";
        // Cancelling once the answers run out ends the search instead of reading past the vector.
        return asked < c.answers.size() ? c.answers[asked++] : raCancel;
    };
    const int found = SearchReplace(target, QString::fromUtf8(c.search),
                                    QString::fromUtf8(c.replacement), c.options, answer);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(target.marked(), QString::fromUtf8(c.after));
    // Catches prompts that were expected but not made.
    EXPECT_EQ(asked, c.answers.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchReplaceTest, ::testing::ValuesIn(searchCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
