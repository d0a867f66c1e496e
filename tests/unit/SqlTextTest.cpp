/*
 * Covers three helpers for SQL text: StripComments edits a list of lines in place, ScanParameters
 * collects the names after colons, and LinesToText joins lines. The first two run from tables
 * whose rows hold a name, an input and the expected result. StripComments carries an open block or
 * literal over to the next line and keeps the number of lines, so an emptied line stays as an
 * empty string.
 */
#include "query/USqlText.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

struct TStripCase {
    const char* name;
    QStringList input;
    QStringList expected;
};

const TStripCase stripCases[] = {
    {"EmptyListStaysEmpty", {}, {}},
    {"PlainLineUnchanged", {"select * from t"}, {"select * from t"}},
    {"BlockJoinsItsNeighbours", {"a/*x*/b"}, {"ab"}},
    {"SeveralBlocksOnOneLine", {"a/*1*/b/*2*/c"}, {"abc"}},
    {"BlockOnlyLineBecomesEmpty", {"/* all */", "next"}, {"", "next"}},
    {"SlashStarSlashDoesNotClose", {"a/*/b", "c*/d"}, {"a", "d"}},
    {"BlockRunsOverLines", {"a /* x", "dropped", "y */ b"}, {"a ", "", " b"}},
    {"DashDashCutsLine", {"select 1 -- note"}, {"select 1 "}},
    {"SlashSlashCutsLine", {"select 1 // note"}, {"select 1 "}},
    {"FirstLineMarkerWins", {"a // b -- c"}, {"a "}},
    {"MarkerJoinedAcrossBlock", {"a-/**/-b"}, {"a"}},
    {"LineCommentAfterClosedBlock", {"a /* x */ b -- c"}, {"a  b "}},
    {"BlockOpenedInsideLineCommentIsText", {"select 1 -- note /* x", "from t"},
     {"select 1 ", "from t"}},
    {"DeleteKeepsWhereAfterCommentWithSlashStar", {"delete from t -- old /* keep", "where id < 10"},
     {"delete from t ", "where id < 10"}},
    {"ApostropheInLineCommentOpensNothing", {"select 1 -- don't", "-- x", "from t"},
     {"select 1 ", "", "from t"}},
    {"UrlInLiteralStays", {"insert into links values ('https://example.com')"},
     {"insert into links values ('https://example.com')"}},
    {"DashesInLiteralStay", {"update t set s = '--' where id = 1"},
     {"update t set s = '--' where id = 1"}},
    {"SlashStarInLiteralStays", {"select '/*' from t -- c"}, {"select '/*' from t "}},
    {"SlashesInLiteralStay", {"select 'a//b'"}, {"select 'a//b'"}},
    {"MarkersInDoubleQuotedIdentifier", {"select \"a--b\" from t"}, {"select \"a--b\" from t"}},
    {"MarkersInBackQuotedIdentifier", {"select `a/*b` from t"}, {"select `a/*b` from t"}},
    {"DoubledQuoteStaysInsideLiteral", {"select 'it''s -- ok' -- c"}, {"select 'it''s -- ok' "}},
    {"OtherQuoteDoesNotCloseLiteral", {"select 'say \"hi' -- c"}, {"select 'say \"hi' "}},
    {"LiteralRunsOverLines", {"select 'a", "-- b' -- c"}, {"select 'a", "-- b' "}},
    {"QuoteInsideBlockIgnored", {"a /* don't */ b -- c"}, {"a  b "}},
};

class StripCommentsTest : public ::testing::TestWithParam<TStripCase> {};

TEST_P(StripCommentsTest, RewritesLines)
{
    // A copy is needed, as GetParam() is const and the list is changed in place.
    QStringList lines = GetParam().input;
    StripComments(lines);
    EXPECT_EQ(lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripCommentsTest, ::testing::ValuesIn(stripCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TScanCase {
    const char* name;
    QString text;
    QStringList expected;
};

// A name ends at a blank, comma, semicolon, closing bracket or line end, but not at an operator or
// tab. Both kinds of quote flip one flag: in "it's" it goes on, off and on again, so :p is
// skipped; the next apostrophe turns it off and :q is found. Two colons in a row give no name, a
// lone one an empty name.
const TScanCase scanCases[] = {
    {"TwoNamesInOrder", "select * from t where a = :a and b = :b", {"a", "b"}},
    {"EndOfTextEndsName", "where a=:a", {"a"}},
    {"OperatorDoesNotEndName", ":a+1 ", {"a+1"}},
    {"EqualsAndColonDoNotEndName", ":a=:b ", {"a=:b"}},
    {"TabDoesNotEndName", ":a\tb ", {"a\tb"}},
    {"DelimitersEndName", ":a,:b;:c):d\r\n:e f", {"a", "b", "c", "d", "e"}},
    {"EscapedColonGivesNone", "x::int", {}},
    {"ColonInLiteralGivesNone", "select '12:30'", {}},
    {"ColonInDoubleQuotesGivesNone", "select \"a:b\"", {}},
    {"LoneColonGivesEmptyName", "a : b", {""}},
    {"ColonAtEndGivesEmptyName", "a :", {""}},
    {"OddQuoteTakesRestOfText", ":a' b, c", {"a' b, c"}},
    {"DuplicatesKept", ":a :a", {"a", "a"}},
    {"QuotedNameKeepsBlank", "where x = :\"my name\" and y", {"my name"}},
    {"OneFlagForAllQuotes", "\"it's\" :p ' :q", {"q"}},
    {"EscapedPairSkippedThenNameFound", "a ::b :c", {"c"}},
    {"CrLfTextFromLines", "select :a\r\n", {"a"}},
};

class ScanParametersTest : public ::testing::TestWithParam<TScanCase> {};

TEST_P(ScanParametersTest, FindsNames)
{
    EXPECT_EQ(ScanParameters(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanParametersTest, ::testing::ValuesIn(scanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinesToTextTest, EveryLineEndsWithCrLf)
{
    // The last line gets its line end too, and the empty line in the middle becomes a bare one.
    EXPECT_EQ(LinesToText({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));
    EXPECT_EQ(LinesToText({}), QString());
}

} // namespace
} // namespace quillmark
