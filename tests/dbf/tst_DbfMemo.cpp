/*
 * Exercises memo fields, whose text lives in a .dbt file beside the table and is reached through a
 * block number that the record holds as ten characters. Some tests write through the engine and
 * then inspect the raw memo bytes; others build both files by hand with memoFile, blockHeaderMemo
 * and memoRecord and read them through the engine. Two memo layouts appear: a marked header with a
 * length, and, for version 0x83, data ended by two 1A bytes. Table and memo file must share a base
 * name, and block n starts at n times the block size.
 */
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"
#include "dbf/UMemoFile.h"

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

using Rows = std::vector<std::vector<QString>>;

struct DbfMemo : TTableFixture
{
    TFieldDefs memoDefs()
    {
        TFieldDefs defs;
        defs.add("ID", dtInteger);
        defs.add("NOTE", dtMemo);
        return defs;
    }

    // A memo file: block 0 with next free block and block size, then the given blocks.
    static QByteArray memoFile(int blockSize, const std::vector<QByteArray>& blocks)
    {
        QByteArray m(blockSize, '\0');
        // Block 0 counts as a block, so with two memos the next free one is 3.
        qToLittleEndian<quint32>(quint32(blocks.size() + 1), m.data());
        qToLittleEndian<quint16>(quint16(blockSize), m.data() + 20);
        // The last argument cuts data longer than a block. A memo that spans several blocks
        // therefore can't be passed as one entry; the 0x83 test appends its long memo by hand.
        for (const QByteArray& b : blocks)
            m += b.leftJustified(blockSize, '\0', true);
        return m;
    }
    // The stored length includes the eight header bytes, so "hello" is written with 13. A nonzero
    // length replaces the computed one, to make headers that disagree with their data; 0 means
    // "compute it".
    static QByteArray blockHeaderMemo(const QByteArray& data, quint32 length = 0)
    {
        // The size is given because the mark contains a zero byte.
        QByteArray b("\xFF\xFF\x08\x00", 4);
        char len[4];
        qToLittleEndian<quint32>(length ? length : quint32(data.size() + 8), len);
        return b + QByteArray(len, 4) + data;
    }
    // Builds a live record whose only field is the memo reference. An empty string leaves the ten
    // characters blank, which is a null memo.
    static QByteArray memoRecord(const char* block)
    {
        return QByteArray(" ") + QByteArray(block).rightJustified(10, ' ');
    }
};

TEST_F(DbfMemo, MemoLongerThanOneBlockRoundTripsWithoutCodePageConversion)
{
    const QString longText = QString("Строка памяти %1 ").repeated(100).arg(7);
    write("t.dbf", memoDefs(), {{"1", longText}, {"2", ""}, {"3", "short"}});
    EXPECT_EQ(rows("t.dbf"), (Rows{{"1", longText}, {"2", ""}, {"3", "short"}}));

    const QByteArray m = readAll(path("t.dbt"));
    const QByteArray utf8 = longText.toUtf8();
    EXPECT_EQ(qFromLittleEndian<quint16>(m.constData() + 20), 512);
    EXPECT_EQ(m.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(qFromLittleEndian<quint32>(m.constData() + 516), quint32(utf8.size() + 8));
    EXPECT_EQ(m.mid(520, utf8.size()), utf8);   // stored as it came
    // Rounds up to whole blocks. Each repeat takes 28 bytes in UTF-8, so the text has 2800 and
    // with its header 2808, which needs 6 blocks.
    const int blocks = (utf8.size() + 8 + 511) / 512;
    // Block 0, the 6 long blocks and one for "short" make 8 blocks, and the next free one is 8.
    // The empty memo adds nothing.
    EXPECT_EQ(qFromLittleEndian<quint32>(m.constData()), quint32(1 + blocks + 1));
    EXPECT_EQ(m.size(), 512 * (1 + blocks + 1));
}

TEST_F(DbfMemo, MemoTableWrittenTwiceReusesTheMemoFileWhichGrows)
{
    write("t.dbf", memoDefs(), {{"1", "first export"}});
    const qint64 before = readAll(path("t.dbt")).size();
    write("t.dbf", memoDefs(), {{"1", "second export"}});
    EXPECT_GT(readAll(path("t.dbt")).size(), before);
    EXPECT_EQ(rows("t.dbf"), (Rows{{"1", "second export"}}));
}

TEST_F(DbfMemo, EmptyMemoTakesNoBlock)
{
    write("t.dbf", memoDefs(), {{"1", ""}});
    EXPECT_EQ(readAll(path("t.dbt")).size(), 512);
    const QByteArray f = readAll(path("t.dbf"));
    // Byte 97 is the first record, after 32 bytes of header, two descriptors of 32 and the
    // terminator. The further 21 skip the deletion flag and the ID column, and the reference found
    // there is 0, not blank.
    EXPECT_EQ(f.mid(97 + 21, 10), QByteArray("         0"));
}

TEST_F(DbfMemo, BlockSizeComesFromBlockZeroWhenItIsAMultipleOf128)
{
    // field is the number written in block 0 and used is the size the blocks are really laid out
    // with. Neither 100 nor 0 is accepted, and both fall back to 512.
    struct { quint16 field; int used; } cases[] = {{1024, 1024}, {128, 128}, {100, 512}, {0, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        writeAll(path("t.dbf"), rawTable(0x8B, {{"N", 'M', 10}}, {memoRecord("1")}));
        QByteArray m = memoFile(c.used, {blockHeaderMemo("hello")});
        // Replaces the size memoFile stored, so that the header can disagree with the layout.
        qToLittleEndian<quint16>(c.field, m.data() + 20);
        writeAll(path("t.dbt"), m);
        EXPECT_EQ(rows("t.dbf"), (Rows{{"hello"}}));
    }
}

TEST_F(DbfMemo, UpperCaseTableFindsItsUpperCaseMemoFile)
{
    writeAll(path("T.DBF"), rawTable(0x8B, {{"N", 'M', 10}}, {memoRecord("1")}));
    writeAll(path("T.DBT"), memoFile(512, {blockHeaderMemo("found")}));
    EXPECT_EQ(rows("T.DBF"), (Rows{{"found"}}));
    EXPECT_FALSE(QFile::exists(path("T.dbt")));
}

TEST_F(DbfMemo, TerminatorMemosOfVersion0x83ReadAndWrite)
{
    const QByteArray longData = QByteArray("x").repeated(700) + "\x1Ay";   // a lone 1A is data
    writeAll(path("t.dbf"), rawTable(0x83, {{"N", 'M', 10}},
                                     {memoRecord("1"), memoRecord("2"), memoRecord("5"), memoRecord("")}));
    // Block 1 holds the short memo and blocks 2 and 3 the long one, 702 bytes plus its two end
    // marks. Block 0 says 1 is the next free block, yet the memo added below must land in block 4,
    // at the end of the file.
    writeAll(path("t.dbt"), memoFile(512, {}) + QByteArray("short\x1A\x1A").leftJustified(512, '\0')
                                + QByteArray(longData + "\x1A\x1A").leftJustified(1024, '\0'));
    TTableEngine t;
    attach(t, "t.dbf");
    t.open();
    EXPECT_EQ(t.fieldText(0), "short");
    t.next();
    EXPECT_EQ(t.fieldBytes(0), longData);   // runs on through the next block
    t.next();
    EXPECT_EQ(t.fieldText(0), "");          // block 5 is past the end of the file
    t.next();
    EXPECT_TRUE(t.fieldIsNull(0));

    t.append();
    t.setFieldText(0, "new");
    t.post();
    t.close();
    const QByteArray after = readAll(path("t.dbt"));
    ASSERT_EQ(after.size(), 5 * 512);
    EXPECT_TRUE(after.mid(4 * 512).startsWith("new\x1A\x1A"));
    EXPECT_EQ(qFromLittleEndian<quint32>(after.constData()), 5u);
    EXPECT_EQ(rows("t.dbf").back(), (std::vector<QString>{"new"}));
}

TEST_F(DbfMemo, BrokenMemoReferencesGiveEmptyOrWhatTheFileHolds)
{
    const QByteArray data("real data");
    // The four blocks are a good memo, one without the mark, one claiming almost 4 GB, and one
    // whose length of 3 is smaller than the header it should include.
    QByteArray memo = memoFile(512, {blockHeaderMemo(data), QByteArray("no mark here"),
                                     blockHeaderMemo(data, 0xFFFFFFF0u), blockHeaderMemo(data, 3)});
    writeAll(path("t.dbt"), memo);
    // The later references are past the end of the file, the largest 32-bit number, a number too
    // big for 32 bits, no number at all, and block 0, which is the header.
    writeAll(path("t.dbf"), rawTable(0x8B, {{"N", 'M', 10}},
                                     {memoRecord("1"), memoRecord("2"), memoRecord("3"), memoRecord("4"),
                                      memoRecord("99999"), memoRecord("4294967295"), memoRecord("9999999999"),
                                      memoRecord("abc"), memoRecord("0")}));
    const Rows got = rows("t.dbf");
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0][0], "real data");
    EXPECT_EQ(got[1][0], "");                       // no FF FF 08 00 mark
    EXPECT_TRUE(got[2][0].startsWith("real data"));  // a length of 4 GB is cut to the file
    EXPECT_LE(got[2][0].size(), 1024);
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(got[size_t(i)][0], "") << i;
}

// Writing must trust the file's size above the header's counter. The file has two blocks, so
// "added" has to go after them even though block 0 offers block 1.
TEST_F(DbfMemo, StaleNextFreeBlockNeverOverwritesMemos)
{
    QByteArray memo = memoFile(512, {blockHeaderMemo("keep me")});
    qToLittleEndian<quint32>(1, memo.data());   // claims block 1 is free
    writeAll(path("t.dbt"), memo);
    // The scope ends the engine's life before rows opens the same table again.
    writeAll(path("t.dbf"), rawTable(0x8B, {{"N", 'M', 10}}, {memoRecord("1")}));
    {
        TTableEngine t;
        attach(t, "t.dbf");
        t.open();
        t.append();
        t.setFieldText(0, "added");
        t.post();
    }
    EXPECT_EQ(rows("t.dbf"), (Rows{{"keep me"}, {"added"}}));
}

} // namespace
