/*
 * Checks which names are offered at a caret in a statement. CompletionContextAt takes the text and
 * the caret and works out a kind, a typed prefix and, after a dot, the table behind the qualifier;
 * CompletionList then turns that context and the TCompletionSources into a list. The sources hold
 * pointers to the table and keyword lists, so those lists have to outlive the calls. The tests
 * send statements through both steps or look at the context alone.
 */
#include "QtPrint.h"

#include "query/USqlCompletion.h"

#include <gtest/gtest.h>

#include <map>

namespace quillmark {
namespace {

// "|" marks the caret in each statement.
TEST(SqlCompletion, ListFitsWhatStandsAtTheCaret)
{
    const QStringList tables{"customers", "orders", "order_items", "sales.orders", "Заказы"};
    const QStringList keyWords{"from", "group by", "order by", "select", "where"};
    const std::map<QString, QStringList> known{
        {"orders", {"id", "customer_id", "ordered_at", "total"}},
        {"customers", {"id", "name"}},
    };
    TCompletionSources sources;
    sources.tables = &tables;
    sources.keyWords = &keyWords;
    // nullopt stands for a table whose fields are not known, such as order_items, and the list
    // then stays empty. The name is lowered first because the keys of the map are in lower case.
    sources.fields = [&](const QString& table) -> std::optional<QStringList> {
        const auto it = known.find(table.toLower());
        if (it == known.end())
            return std::nullopt;
        return it->second;
    };
    const struct {
        const char* name;
        const char* statement;
        // In sorted order, not that of the source lists. The prefix is matched without regard to
        // case, and a dot narrows the list to fields or to the tables of a schema. An alias counts
        // if it is declared in the same statement, even after the caret.
        QStringList expected;
    } cases[] = {
        {"AfterFrom", "select * from |",
         {"customers", "order_items", "orders", "sales.orders", "Заказы"}},
        {"AfterFromTyped", "select * from ORD|", {"order_items", "orders"}},
        {"AfterJoin", "select * from orders o join cu|", {"customers"}},
        {"FromListComma", "select * from orders o, cu|", {"customers"}},
        {"SelectListCommaIsNotAFromList", "select a, cu| from orders", {"customers"}},
        {"AliasDot", "select o.| from orders o", {"customer_id", "id", "ordered_at", "total"}},
        {"AliasDotTyped", "select o.ORD| from orders o", {"ordered_at"}},
        {"AliasWithAs", "select x.n| from customers as x", {"name"}},
        {"AliasOfAJoin", "select * from orders o join customers c on c.| = o.customer_id",
         {"id", "name"}},
        {"TableNameDot", "select orders.t| from orders", {"total"}},
        {"AliasDeclaredLater", "select o.i|\nfrom orders o\nwhere 1 = 1", {"id"}},
        {"OtherStatementsAliasesDoNotCount", "select * from customers o; select o.| from orders o",
         {"customer_id", "id", "ordered_at", "total"}},
        {"SchemaDot", "select * from sales.|", {"orders"}},
        {"UnknownFieldsGiveNothing", "select i.| from order_items i", {}},
        {"SubqueryAlias", "select s.| from (select 1) s", {}},
        {"KeyWordsAndTables", "sel|", {"select"}},
        {"MixedList", "select * from orders or|", {"order by", "order_items", "orders"}},
        {"Cyrillic", "select * from зак|", {"Заказы"}},
        {"InsideStringLiteral", "select * from orders where name = 'ord|'", {}},
        {"InsideComment", "select * from -- ord|\norders", {}},
        {"InsideBlockComment", "select /* o.| */ * from orders o", {}},
        {"AfterComment", "select * from /* x */ ord|", {"order_items", "orders"}},
        {"AfterClosedLiteral", "select 'x' fr|", {"from"}},
        {"InsideQuotedName", "select * from \"ord|\"", {}},
        {"Number", "select 12|", {}},
        {"NumberDot", "select 1.|", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QString::fromUtf8(c.statement);
        // Once the mark is removed, its index is the number of characters before the caret.
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        const TCompletionContext context = CompletionContextAt(text, caret);
        EXPECT_EQ(CompletionList(context, sources), c.expected);
    }
}

TEST(SqlCompletion, ALongTableListIsCutAfterTheLimitAndKeyWordsStay)
{
    const QStringList tables{"t1", "t2", "t3", "t4"};
    const QStringList keyWords{"table"};
    TCompletionSources sources;
    sources.tables = &tables;
    sources.keyWords = &keyWords;
    // Tables are filtered before they are cut: "t" keeps the first 2 of 4, yet "t3" is still found
    // although it is third. The keyword does not count towards the limit.
    sources.tableLimit = 2;
    EXPECT_EQ(CompletionList(CompletionContextAt("t", 1), sources), QStringList({"t1", "t2", "table"}));
    EXPECT_EQ(CompletionList(CompletionContextAt("t3", 2), sources), QStringList({"t3"}));
}

TEST(SqlCompletion, ContextNamesThePrefixAndTheTable)
{
    const QString text = "select o.cus from orders o";
    // 12 is the end of "select o.cus"; the prefix starts at 9, just after the dot.
    const TCompletionContext c = CompletionContextAt(text, 12);
    EXPECT_EQ(c.kind, TCompletionKind::Fields);
    EXPECT_EQ(c.prefix, "cus");
    EXPECT_EQ(c.prefixStart, 9);
    EXPECT_EQ(c.qualifier, "o");
    EXPECT_EQ(c.table, "orders");

    // 35 is the end of the text. The quotes are dropped from the table name, while the schema
    // stays in sales.orders below.
    const TCompletionContext q = CompletionContextAt("select * from \"my table\" t where t.", 35);
    EXPECT_EQ(q.table, "my table");
    EXPECT_EQ(CompletionContextAt("select * from sales.orders s where s.", 37).table, "sales.orders");
}

} // namespace
} // namespace quillmark
