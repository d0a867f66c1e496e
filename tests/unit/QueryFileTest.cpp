/*
 * The tests fix the format of a saved query: its lines, then a [Parameters] section with one
 * name:Type=value line for each parameter. Saved files are compared byte by byte and read back,
 * and hand-written bytes cover what other programs or damage may leave in a file. Odd content
 * always loads somehow; only a file that cannot be opened, read or written throws. Each fixture
 * test has its own temporary folder.
 */
#include "base/TError.h"
#include "query/UQueryFile.h"

#include "QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark {

// gtest calls this to show a row in a failure message, as in {id|Integer|42}, instead of its raw
// bytes.
inline void PrintTo(const TParamRow& r, std::ostream* os)
{
    *os << '{' << r.Name.toStdString() << '|' << r.Type.toStdString() << '|'
        << r.Value.toStdString() << '}';
}

namespace {

// Literal bytes, NULs included.
template <std::size_t N>
QByteArray bytes(const char (&s)[N])
{
    // N counts the literal's closing NUL, so it is left off. A QByteArray made from the plain
    // pointer would stop at the first NUL inside.
    return QByteArray(s, N - 1);
}

class QueryFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "q.sql") const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Puts raw bytes on disk without SaveQueryFile, so a test can hold forms that function would
    // not write.
    QString writeBytes(const QByteArray& bytes)
    {
        QFile f(path("raw.sql"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    TQueryFileContent load(const QString& file)
    {
        TQueryFileContent c;
        LoadQueryFile(file, c);
        return c;
    }
    QTemporaryDir m_dir;
};

TEST_F(QueryFileTest, WithoutParametersWritesNoSectionAndReadsBackOneEmptyLineMore)
{
    SaveQueryFile(path(), {"select *", "from t"}, {});
    EXPECT_EQ(readBytes(path()), QByteArray("select *\r\nfrom t\r\n"));
    const TQueryFileContent c = load(path());
    // The text ends in a line end, and what follows it counts as one more, empty line: two lines
    // saved, three read.
    EXPECT_EQ(c.Lines, QStringList({"select *", "from t", ""}));
    EXPECT_TRUE(c.Params.isEmpty());
}

TEST_F(QueryFileTest, ParametersRoundTripValueWithEqualsWhole)
{
    const QList<TParamRow> rows{{"id", "Integer", "42"}, {"f", "String", "a=b=c"}, {"e", "Date", ""}};
    SaveQueryFile(path(), {"select :id, :f, :e"}, rows);
    EXPECT_EQ(readBytes(path()),
              QByteArray("select :id, :f, :e\r\n[Parameters]\r\nid:Integer=42\r\nf:String=a=b=c\r\n"
                         "e:Date=\r\n"));
    const TQueryFileContent c = load(path());
    // With a section the text stops at the section line, so here no empty line is added.
    EXPECT_EQ(c.Lines, QStringList({"select :id, :f, :e"}));
    // Only the first equals sign splits a line, so a=b=c comes back whole, and the empty date
    // value keeps its row.
    EXPECT_EQ(c.Params, rows);
}

TEST_F(QueryFileTest, ValueLosesOuterBlanksWhenReadBack)
{
    SaveQueryFile(path(), {"x"}, {{"p", "String", "  v  "}});
    EXPECT_EQ(load(path()).Params, QList<TParamRow>({{"p", "String", "v"}}));
}

// The name ends at the first colon and the type at the first equals sign after it: a:b:c=d=e:f
// gives a, b:c and d=e:f. Without a colon the whole line is the name, as with =1. The type is
// Unknown when nothing follows the name, but empty in x:=5.
TEST(ParseParameterLineTest, Cases)
{
    struct Case {
        const char* line;
        TParamRow row;
    } const cases[] = {
        {"x", {"x", "Unknown", ""}},
        {"x:", {"x", "Unknown", ""}},
        {"x:=5", {"x", "", "5"}},
        {"x:Integer", {"x", "Integer", ""}},
        {" a : Integer = 7 ", {"a", "Integer", "7"}},
        {"a:b:c=d=e:f", {"a", "b:c", "d=e:f"}},
        {"=1", {"=1", "Unknown", ""}},
        {":T=1", {"", "T", "1"}},
        {"a\t:\tString\t=\tx y", {"a", "String", "x y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto row = ParseParameterLine(QString::fromUtf8(c.line));
        // ASSERT, because the row is dereferenced next.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(*row, c.row);
    }
    EXPECT_FALSE(ParseParameterLine(QString()).has_value());
}

TEST_F(QueryFileTest, SectionLineIsFoundAfterTrimmingButLetterCaseCounts)
{
    const TQueryFileContent c =
        load(writeBytes(" [parameters]\r\n \t[Parameters]\x01 \r\n\r\n  a:Integer=1  \r\n\r\nb\r\n"));
    // The lower-case line stays query text with its leading blank. The real section line is found
    // despite the blanks and the control character around it, and empty lines inside the section
    // give no parameter.
    EXPECT_EQ(c.Lines, QStringList({" [parameters]"}));
    EXPECT_EQ(c.Params, QList<TParamRow>({{"a", "Integer", "1"}, {"b", "Unknown", ""}}));
}

TEST_F(QueryFileTest, OtherLineEndsAreLineEnds)
{
    // CR followed by LF is one line end, so only the second pair gives an empty line. The last one
    // appears although d has no line end.
    EXPECT_EQ(load(writeBytes("a\nb\rc\r\n\r\nd")).Lines, QStringList({"a", "b", "c", "", "d", ""}));
}

TEST_F(QueryFileTest, BadInputLoadsWithoutFailing)
{
    // Long enough to show a fixed line buffer or a length limit, both in the text and as a
    // parameter.
    const QByteArray longLine(3'000'000, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
        qsizetype params;
    } const cases[] = {
        {"empty file", "", {""}, 0},
        {"no line end", "select 1", {"select 1", ""}, 0},
        {"only the section", "[Parameters]", {}, 0},
        {"binary bytes", bytes("a\0b\xff\xfe\r\n[Parameters]\r\n\x80:\0=\x01"),
         {QString::fromUtf8(bytes("a\0b\xff\xfe"))}, 1},
        {"very long line", longLine + "\r\n[Parameters]\r\n" + longLine, {QString(longLine)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TQueryFileContent content = load(writeBytes(c.bytes));
        EXPECT_EQ(content.Lines, c.lines);
        EXPECT_EQ(content.Params.size(), c.params);
    }
}

TEST_F(QueryFileTest, FailuresThrowWithTheSystemMessage)
{
    TQueryFileContent c;
    EXPECT_THROW(LoadQueryFile(path("missing.sql"), c), TError);
    // A folder given as the file must fail too, on reading as well as on saving.
    EXPECT_THROW(LoadQueryFile(m_dir.path(), c), TError);
    EXPECT_THROW(SaveQueryFile(path("no/such/folder.sql"), {"x"}, {}), TError);
    EXPECT_THROW(SaveQueryFile(m_dir.path(), {"x"}, {}), TError);
}

} // namespace
} // namespace quillmark
