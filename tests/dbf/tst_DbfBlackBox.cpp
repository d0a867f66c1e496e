// Our files checked by independent DBF readers from Debian (python3-dbf, Perl's XBase), and
// files those write read by us. The tools are in scripts/packages-test.txt.
#include "DbfTestUtil.h"

#include <QProcess>

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

using Rows = std::vector<std::vector<QString>>;

// Runs a tool and gives its standard output; fails the test when it cannot run or fails.
QString run(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    // Lets the scripts name their tables without a path.
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        // ADD_FAILURE() rather than an ASSERT, which cannot be used in a function that returns a
        // value. The caller goes on with an empty text.
        ADD_FAILURE() << program.toStdString() << " could not be started (install scripts/packages-test.txt)";
        return {};
    }
    // QProcess buffers both channels while it waits, so they can be read after the tool has ended.
    p.waitForFinished(60000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The output is returned even after a failure, so the caller's comparison also shows how far
    // the tool got.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString python(const QString& script, const QString& dir)
{
    return run("/usr/bin/python3", {"-c", script}, dir);
}

// The module is loaded on the command line, so the scripts need no use line of their own.
QString perl(const QString& script, const QString& dir)
{
    return run("/usr/bin/perl", {"-MXBase", "-e", script}, dir);
}

struct DbfBlackBox : TTableFixture
{};

TEST_F(DbfBlackBox, PythonDbfReadsOurTable)
{
    TFieldDefs defs;
    defs.add("Name", dtString, 12);
    defs.add("Qty", dtInteger);
    defs.add("Price", dtFloat);
    defs.add("Amount", dtBCD, 0, false, 12, 2);
    defs.add("Ok", dtBoolean);
    defs.add("Born", dtDate);
    // The Cyrillic name checks the code page, since the script decodes the table as cp866. The row
    // of empty texts checks that blank fields count as missing values.
    write("t.dbf", defs, {{"Привет", "42", "3.7", "-1234.5", "True", "2024-02-29"},
                          {"plain", "-7", "100000000", "0.01", "False", "1999-12-31"},
                          {"", "", "", "", "", ""}});
    // strip() removes the padding of character fields, and repr() makes the Python type visible:
    // 100000000 from the float column prints as 100000000.0, a missing value as None.
    const QString out = python(
        "import dbf\n"
        "t = dbf.Table('t.dbf', codepage='cp866')\n"
        "t.open()\n"
        "print('|'.join(t.field_names))\n"
        "for r in t:\n"
        "    print('|'.join(repr(v.strip() if isinstance(v, str) else v) for v in r))\n",
        dir.path());
    EXPECT_EQ(out,
              "name|qty|price|amount|ok|born\n"
              "'Привет'|42|3.7|-1234.5|True|datetime.date(2024, 2, 29)\n"
              "'plain'|-7|100000000.0|0.01|False|datetime.date(1999, 12, 31)\n"
              "''|None|None|None|None|None\n");
}

TEST_F(DbfBlackBox, PerlXBaseReadsOurMemoTable)
{
    TFieldDefs defs;
    defs.add("ID", dtInteger);
    defs.add("NOTE", dtMemo);
    defs.add("STAMP", dtTimeStamp);
    // 18 characters repeated 60 times make 1080.
    const QString longMemo = QString("line of memo text ").repeated(60);
    write("m.dbf", defs, {{"1", longMemo, "2024-02-29 13:14:15"}, {"2", "", ""}, {"3", "short", ""}});
    // Version 0x8B marks a dBASE IV table with a memo file. Checking it first separates a wrong
    // file type from a reading problem.
    ASSERT_EQ(quint8(readAll(path("m.dbf"))[0]), 0x8B);
    // The script prints the length and the first 17 characters of a memo, which keeps the expected
    // text short. The doubled backslash leaves the line feed escape for Perl to resolve.
    const QString out = perl(
        "my $t = XBase->new('m.dbf') or die XBase->errstr;"
        "print join('|', $t->field_names), qq(\\n);"
        "for my $i (0 .. $t->last_record) { my ($del, $id, $note) = $t->get_record($i);"
        "  print $id, '|', (defined $note ? length($note) . ':' . substr($note, 0, 17) : 'undef'), qq(\\n); }",
        dir.path());
    EXPECT_EQ(out, QString("ID|NOTE|STAMP\n1|%1:line of memo text\n2|undef\n3|5:short\n")
                       .arg(longMemo.size()));
}

TEST_F(DbfBlackBox, WeReadWhatPythonDbfWritesWithMemos)
{
    // The third record is only marked as deleted and stays in the file, so three are appended and
    // two are expected back. The memo of 1500 characters needs more than one 512-byte block.
    python(
        "import dbf, datetime\n"
        "t = dbf.Table('p.dbf', 'name C(10); amount N(8,2); born D; ok L; notes M', dbf_type='db3', codepage='cp866')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('Ёлка', 12.5, datetime.date(2001, 2, 3), True, 'x' * 1500))\n"
        "t.append(('two', -0.25, None, False, ''))\n"
        "t.append(('gone', 1, None, None, 'deleted memo'))\n"
        "dbf.delete(t[2])\n"
        "t.close()\n",
        dir.path());
    // Version 0x83 is a dBASE III table with a memo file, a different memo format from the 0x8B
    // table above.
    ASSERT_EQ(quint8(readAll(path("p.dbf"))[0]), 0x83);
    // 12.5 from the N(8,2) column has to come back without a trailing zero, and the missing date
    // as empty text.
    EXPECT_EQ(rows("p.dbf"), (Rows{{"Ёлка", "12.5", "2001-02-03", "True", QString("x").repeated(1500)},
                                   {"two", "-0.25", "", "False", ""}}));
}

TEST_F(DbfBlackBox, WeReadWhatPerlXBaseWrites)
{
    // The four field lists match by position: QTY, for example, is of type N, 6 wide with 1
    // decimal. The second record leaves memo and date undefined.
    perl(
        "my $t = XBase->create(name => 'x.dbf', field_names => ['NAME', 'QTY', 'NOTE', 'OK', 'BORN'],"
        "  field_types => ['C', 'N', 'M', 'L', 'D'], field_lengths => [8, 6, 10, 1, 8],"
        "  field_decimals => [0, 1, 0, 0, 0]) or die XBase->errstr;"
        "$t->set_record(0, 'abc', 12.5, 'y' x 700, 'T', '20240229') or die $t->errstr;"
        "$t->set_record(1, 'def', -3, undef, 0, undef) or die $t->errstr;"
        "$t->close;",
        dir.path());
    // Undefined memo and date read as empty texts, the logical 0 as False, and -3 without its
    // decimal.
    EXPECT_EQ(rows("x.dbf"), (Rows{{"abc", "12.5", QString("y").repeated(700), "True", "2024-02-29"},
                                   {"def", "-3", "", "False", ""}}));
}

} // namespace
