/*
 * Checks how table names are listed by LIKE pattern, merged into a case-insensitive sorted list,
 * and adjusted by options, without opening a database. Most tests fill an in-memory schema, call
 * load() with comma-separated patterns, and compare the returned names or the calls the schema
 * recorded. The remaining tests exercise ListTables, the settings reader, or TTableList on its own
 * for locale order and batch adding.
 */
#include "base/TError.h"
#include "app/TSettings.h"
#include "db/TSchema.h"
#include "schema/TTableList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillmark;

// Readable failure output; found by argument-dependent lookup for QString.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A schema listing over fixed names: records every call and filters with SQL LIKE.
struct FakeSchema {
    QStringList tables;
    QStringList systemTables;
    QStringList calls;   // "pattern" or "pattern (system)"
    QString failOn;      // a pattern whose listing fails

    // The returned function captures this, so it reads the tables as they are at call time and
    // must not outlive the fake.
    TTableLister lister()
    {
        return [this](const QString& pattern, bool system) {
            calls << (system ? pattern + " (system)" : pattern);
            // The null test keeps an unset failOn from matching the empty pattern, because a null
            // QString compares equal to an empty one. The call has already been recorded when this
            // throws.
            if (!failOn.isNull() && pattern == failOn)
                throw TError("listing failed");
            QStringList out;
            for (const QString& n : system ? systemTables : tables)
                if (pattern.isEmpty() || LikeMatch(n, pattern))
                    out << n;
            return out;
        };
    }
};

// GoogleTest builds a new fixture for each test, so names, calls and options never carry over. The
// fixed English locale keeps the expected order independent of the machine.
struct TableListTest : ::testing::Test {
    FakeSchema schema;
    TTableList list{QLocale(QLocale::English)};
    TTableTreeOptions options;

    // With clear false, the names from earlier loads in the same test stay in the list.
    QStringList load(const QString& patterns, bool clear = true)
    {
        return LoadTableNames(list, schema.lister(), options, patterns, clear);
    }
};

TEST_F(TableListTest, TwoPatternsGiveTheirUnionSortedEachNameOnce)
{
    schema.tables = {"beta", "Alpha", "gamma", "ab_both", "Bravo"};
    // Here "a%" yields Alpha and ab_both, while "%b%" yields beta, ab_both and Bravo; ab_both must
    // appear once.
    EXPECT_EQ(load("a%, %b%"), QStringList({"ab_both", "Alpha", "beta", "Bravo"}));
    EXPECT_EQ(schema.calls, QStringList({"a%", "%b%"}));
}

struct PatternCase {
    const char* text;
    QStringList listed;
};

class PatternTextTest : public TableListTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternTextTest, PatternsAreListedUpToTheFirstEmptyOne)
{
    load(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(schema.calls, GetParam().listed);
}

// Blanks, tabs and line ends around a pattern are dropped. Blank text gives one listing with an
// empty pattern, whereas "a%,,b%" stops at the gap and b% is never asked for.
INSTANTIATE_TEST_SUITE_P(
    TableListTest, PatternTextTest,
    ::testing::Values(PatternCase{"", {""}},
                      PatternCase{"   ", {""}},
                      PatternCase{"a%", {"a%"}},
                      PatternCase{" a% ,\tb%\r\n", {"a%", "b%"}},
                      PatternCase{"a%,,b%", {"a%"}},
                      PatternCase{"a%, ,b%", {"a%"}},
                      PatternCase{"a%,", {"a%"}},
                      // The loop always lists once, so a leading empty pattern lists all.
                      PatternCase{",b%", {"", "b%"}},
                      PatternCase{"a%,b%,c%", {"a%", "b%", "c%"}}));

TEST_F(TableListTest, LoadWithoutClearMergesIntoEarlierNames)
{
    schema.tables = {"apple", "Banana", "avocado", "cherry"};
    load("a%");
    EXPECT_EQ(load("b%, c%", false), QStringList({"apple", "avocado", "Banana", "cherry"}));
    EXPECT_EQ(load("c%", true), QStringList({"cherry"}));
}

TEST_F(TableListTest, NamesDifferingOnlyInCaseCountAsOneAndTheFirstStays)
{
    schema.tables = {"Orders", "ORDERS", "orders", "items"};
    EXPECT_EQ(load(""), QStringList({"items", "Orders"}));
    schema.tables = {"ITEMS"};
    // The list still holds "items", so the later "ITEMS" is a duplicate and doesn't replace the
    // spelling.
    EXPECT_EQ(load("", false), QStringList({"items", "Orders"}));
}

TEST_F(TableListTest, SystemTablesAreAppendedWhenAsked)
{
    schema.tables = {"users"};
    schema.systemTables = {"sqlite_master"};
    EXPECT_EQ(load("%s%"), QStringList({"users"}));
    options.ShowSystemTables = true;
    // Drops the call recorded by the first load, so the check below sees only the ordinary listing
    // followed by the system one.
    schema.calls.clear();
    EXPECT_EQ(load("%s%"), QStringList({"sqlite_master", "users"}));
    EXPECT_EQ(schema.calls, QStringList({"%s%", "%s% (system)"}));
}

TEST_F(TableListTest, ListTablesEmptiesItsTargetFirst)
{
    schema.tables = {"a", "b"};
    QStringList target = {"stale"};
    ListTables(target, schema.lister(), "b", false);
    EXPECT_EQ(target, QStringList({"b"}));
}

struct QuoteCase {
    bool deleteQuote;
    const char* quote;
    const char* listed;
    const char* shown;
};

class QuoteTest : public TableListTest, public ::testing::WithParamInterface<QuoteCase> {};

TEST_P(QuoteTest, QuoteTextIsRemovedOnlyWhenAsked)
{
    const QuoteCase& c = GetParam();
    options.DeleteQuote = c.deleteQuote;
    options.Quote = QString::fromUtf8(c.quote);
    schema.tables = {QString::fromUtf8(c.listed)};
    EXPECT_EQ(load(""), QStringList({QString::fromUtf8(c.shown)}));
}

// The quote is removed as a whole string, not character by character: with two backticks as the
// quote, "``a``b`" loses both pairs but keeps its single last backtick. An empty quote changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    TableListTest, QuoteTest,
    ::testing::Values(QuoteCase{true, "\"", "\"Sales\".\"Orders\"", "Sales.Orders"},
                      QuoteCase{false, "\"", "\"Sales\".\"Orders\"", "\"Sales\".\"Orders\""},
                      QuoteCase{true, "", "\"Sales\"", "\"Sales\""},
                      QuoteCase{true, "``", "``a``b`", "ab`"}));

TEST_F(TableListTest, FailedListingThrowsAndKeepsEarlierPatternsNames)
{
    schema.tables = {"alpha", "beta"};
    schema.failOn = "b%";
    EXPECT_THROW(load("a%, b%"), TError);
    // The list is read directly because the throwing load returned nothing; "alpha" was merged
    // before b% failed.
    EXPECT_EQ(list.names(), QStringList({"alpha"}));
}

TEST_F(TableListTest, SettingsAreReadAtEachLoad)
{
    QTemporaryDir dir;
    TSettings settings(dir.filePath("q.ini"));
    TTableTreeOptions o = TTableTreeOptions::read(settings);
    EXPECT_FALSE(o.ShowSystemTables);
    EXPECT_FALSE(o.DeleteQuote);
    EXPECT_TRUE(o.Quote.isEmpty());
    settings.write(settings::ShowSystemTables, true);
    settings.write(settings::DeleteQuote, true);
    settings.write(settings::Quote, "\"");
    // The options are a snapshot, so the written values show up only after another read.
    o = TTableTreeOptions::read(settings);
    EXPECT_TRUE(o.ShowSystemTables);
    EXPECT_TRUE(o.DeleteQuote);
    EXPECT_EQ(o.Quote, "\"");
}

TEST(TableListOrderTest, SortsInTheLocaleOrderWithoutRegardToCase)
{
    TTableList german{QLocale(QLocale::German, QLocale::Germany)};
    german.addAll({"Zebra", "äpfel", "Apfel", "birne", "Ähre", "aal"});
    // Ä sorts with A, giving aal, Ähre, Apfel by second letter. An accent, unlike case, keeps two
    // names distinct.
    EXPECT_EQ(german.names(), QStringList({"aal", "Ähre", "Apfel", "äpfel", "birne", "Zebra"}));
}

TEST(TableListOrderTest, CLocaleStillIgnoresCase)
{
    TTableList c{QLocale::c()};
    c.addAll({"b", "A", "a", "B"});
    EXPECT_EQ(c.names(), QStringList({"A", "b"}));
}

TEST(TableListOrderTest, BatchAddEqualsAddingOneByOne)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 1000, so v takes each value from 0 to 999 once per 1000
        // steps, three times in all. As 1000 % 3 is 1, exactly one of the three repeats is upper
        // case.
        const int v = (i * 7919) % 1000;
        QString n = QStringLiteral("t%1_%2").arg(v % 37).arg(v);
        names << (i % 3 == 0 ? n.toUpper() : n);
    }
    TTableList oneByOne, batch;
    // This seed collides with the generated t5_5, so the total stays 1000 and the seed's spelling
    // must survive.
    oneByOne.add("T5_5");
    batch.add("T5_5");
    for (const QString& n : names)
        oneByOne.add(n);
    batch.addAll(names);
    EXPECT_EQ(batch.names(), oneByOne.names());
    EXPECT_EQ(batch.count(), 1000);
    EXPECT_TRUE(batch.contains("t5_5"));
    EXPECT_FALSE(batch.add("t5_5"));
    EXPECT_EQ(batch.names()[batch.names().indexOf("T5_5")], "T5_5");
}

} // namespace
