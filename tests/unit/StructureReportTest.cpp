/*
 * Compares the text report and the field details that BuildTableStructure makes from the field and
 * index definitions of a table. The report is a list of lines: a table line, an empty line, two
 * heading lines, one line per field and, if there are indexes, an empty line and an index block.
 * Columns are padded, so the size part starts at column 45 and the index options at 62, and some
 * tests cut lines at those places.
 */
#include "db/UFieldType.h"
#include "schema/UFieldTypes.h"
#include "schema/UStructure.h"

#include <gtest/gtest.h>

using namespace quillmark;

// Readable failure output; found by argument-dependent lookup for QString.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A size left at 0 is printed as 0 in the report but gives no size line in the details.
TFieldDef field(const QString& name, int type, int size = 0)
{
    TFieldDef f;
    f.Name = name;
    f.DataType = type;
    f.Size = size;
    return f;
}

TIndexDef index(const QString& name, const QString& fields)
{
    TIndexDef i;
    i.Name = name;
    i.Fields = fields;
    return i;
}

// 31 characters for the name, 14 for the type and 5 for the size make 50; the blank at the end
// belongs to the line.
const QString Header = QStringLiteral("Field name                     Type          Size ");
const QString Underline = QStringLiteral("----------                     ----          ---- ");

TEST(StructureReportTest, TableWithoutIndexesEndsAfterItsLastFieldLine)
{
    TTableDefs defs;
    defs.fields = {field("ID", ftInteger), field("NAME", ftString, 40)};
    const TTableStructure s = BuildTableStructure("PEOPLE", defs);
    EXPECT_EQ(s.Report, QStringList({
        "Table:   PEOPLE",
        "",
        Header,
        Underline,
        "ID                             Integer           0 ",
        "NAME                           String           40 ",
    }));
    EXPECT_EQ(Header.size(), 50);
}

TEST(StructureReportTest, IndexBlockFollowsTheFieldsAfterAnEmptyLine)
{
    TTableDefs defs;
    defs.fields = {field("ID", ftInteger)};
    TIndexDef pk = index("PK_PEOPLE", "ID");
    pk.Primary = pk.Unique = true;
    defs.indexes = {pk, index("IX_PLAIN", "A;B")};
    const QStringList r = BuildTableStructure("T", defs).Report;
    // 4 heading lines and 1 field, then an empty line, 2 index headings and 2 indexes make 10, so
    // the index block begins at 5.
    ASSERT_EQ(r.size(), 10);
    EXPECT_EQ(r.mid(5), QStringList({
        "",
        "Index name                     Index fields                   Options",
        "----------                     ------------                   -------",
        "PK_PEOPLE                      ID                             [Primary Unique Maintained]",
        "IX_PLAIN                       A;B                            [Maintained]",
    }));
}

struct OptionsCase {
    const char* what;
    // The last flag works the other way round: Maintained is printed when it is false. Expression
    // is printed before CaseInsensitive, unlike the order of these fields.
    bool primary, unique, descending, caseInsensitive, expression, notMaintained;
    const char* options;
};

class IndexOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(IndexOptionsTest, OptionsFollowTheFixedOrder)
{
    const OptionsCase& c = GetParam();
    TIndexDef i = index("I", "F");
    i.Primary = c.primary;
    i.Unique = c.unique;
    i.Descending = c.descending;
    i.CaseInsensitive = c.caseInsensitive;
    i.Expression = c.expression;
    i.NotMaintained = c.notMaintained;
    TTableDefs defs;
    defs.indexes = {i};
    // Without fields the one index line ends the report; its name and fields columns take 31
    // characters each, so the options start at 62.
    const QString line = BuildTableStructure("T", defs).Report.last();
    EXPECT_EQ(line.mid(62), QString::fromLatin1(c.options));
}

INSTANTIATE_TEST_SUITE_P(
    StructureReportTest, IndexOptionsTest,
    ::testing::Values(
        OptionsCase{"none", false, false, false, false, false, false, "[Maintained]"},
        OptionsCase{"not maintained only", false, false, false, false, false, true, "[]"},
        OptionsCase{"all", true, true, true, true, true, false,
                    "[Primary Unique Descending Expression CaseInsensitive Maintained]"},
        OptionsCase{"expression before case", false, false, false, true, true, true,
                    "[Expression CaseInsensitive]"},
        OptionsCase{"descending unique", false, true, true, false, false, false,
                    "[Unique Descending Maintained]"}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest names may hold only letters, digits and underscores, so "not maintained only"
        // becomes not_maintained_only.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(StructureReportTest, TimestampColumnHasBlankTypeAndEmptyTypeDetail)
{
    TTableDefs defs;
    defs.fields = {field("CREATED", ftTimeStamp)};
    const TTableStructure s = BuildTableStructure("T", defs);
    // This type has no name, so 13 blanks fill its column and the size still stands in its place.
    EXPECT_EQ(s.Report.last(), "CREATED" + QString(23, ' ') + ' ' + QString(13, ' ') + "     0 ");
    EXPECT_EQ(s.Fields[0].Details.Lines, QStringList({"Field:   CREATED", "Type:    "}));
}

TEST(StructureReportTest, IntegerColumnShowsZeroSizeAndNoSizeDetail)
{
    TTableDefs defs;
    defs.fields = {field("N", ftInteger)};
    const TTableStructure s = BuildTableStructure("T", defs);
    EXPECT_EQ(s.Report.last().mid(45), "    0 ");
    EXPECT_EQ(s.Fields[0].Details.Lines, QStringList({"Field:   N", "Type:    Integer"}));
}

TEST(StructureReportTest, SizedFieldHasSizeDetail)
{
    const TFieldDetails d = FieldDetails(field("NAME", ftString, 40));
    EXPECT_EQ(d.Lines, QStringList({"Field:   NAME", "Type:    String", "Size:    40"}));
    EXPECT_TRUE(d.Comment.isEmpty());
}

TEST(StructureReportTest, LongFieldNamePushesTheTypeColumnRight)
{
    // 30 just fills the name column, 31 and 45 go beyond it. The name is not cut, one blank still
    // follows it, and 123456 likewise widens the size column of 5 characters.
    for (int length : {30, 31, 45}) {
        SCOPED_TRACE(length);
        const QString name(length, 'F');
        TTableDefs defs;
        defs.fields = {field(name, ftSmallint, 123456)};
        const QString line = BuildTableStructure("T", defs).Report.last();
        EXPECT_EQ(line, name + " Smallint      123456 ");
    }
}

TEST(StructureReportTest, FieldNodesFollowTheTableFieldOrder)
{
    TTableDefs defs;
    defs.fields = {field("B", ftDate), field("A", ftMemo)};
    const TTableStructure s = BuildTableStructure("T", defs);
    ASSERT_EQ(s.Fields.size(), 2);
    EXPECT_EQ(s.Fields[0].Name, "B");
    EXPECT_EQ(s.Fields[1].Name, "A");
    EXPECT_EQ(s.Fields[1].Details.Lines[1], "Type:    Memo");
}

TEST(StructureReportTest, TableWithoutFieldsStillHasItsHeader)
{
    EXPECT_EQ(BuildTableStructure("T", {}).Report,
              QStringList({"Table:   T", "", Header, Underline}));
}

TEST(StructureReportTest, FieldTypeNamesMatchExactlyOnly)
{
    // 0 is the answer for an unknown name, and a difference in case is enough to make a name
    // unknown.
    EXPECT_EQ(FieldTypeByName("integer"), 0);
    EXPECT_EQ(FieldTypeByName("Integer"), int(ftInteger));
    EXPECT_EQ(FieldTypeByName("Guid"), int(ftGuid));
    // These two types exist but have no name; like the number -1 they give an empty string.
    EXPECT_EQ(FieldTypeName(ftTimeStamp), QString());
    EXPECT_EQ(FieldTypeName(ftFMTBcd), QString());
    EXPECT_EQ(FieldTypeName(-1), QString());
}

} // namespace
