/*
 * Opens damaged table files and checks that the engine either refuses them with a fitting
 * TDbfError or reads them to the end. Apart from the empty file, each parameterized case starts
 * from the small table of good() and cuts it or overwrites a few bytes.
 */
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

struct TBadTable
{
    const char* label;
    QByteArray (*make)();
    const char* error;   // nullptr: opens, and every record reads without harm
};

// The header takes 97 bytes and each record 1 + 3 + 5 = 9, so with the end mark the file has 97 +
// 18 + 1 = 116. The descriptors start at 32 and 64, which the offsets in the cases rely on.
QByteArray good()
{
    return rawTable(0x03, {{"A", 'C', 3}, {"B", 'N', 5}}, {" abc   12", " def   34"});
}

// Offset 8 holds the header size and offset 10 the record size.
QByteArray withHeader(int offset, quint16 value)
{
    QByteArray f = good();
    qToLittleEndian<quint16>(value, f.data() + offset);
    return f;
}

class DbfBadInput : public TTableFixture, public ::testing::WithParamInterface<TBadTable>
{};

TEST_P(DbfBadInput, FailsClearlyOrReadsSafely)
{
    const TBadTable& c = GetParam();
    writeAll(path("t.dbf"), c.make());
    TTableEngine t;
    attach(t, "t.dbf");
    if (c.error) {
        try {
            t.open();
            FAIL() << "opened";
        } catch (const TDbfError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.what();
        }
        // A failed open must not leave the table half open.
        EXPECT_FALSE(t.isOpen());
        return;
    }
    t.open();
    // The limit ends a loop that never reaches eof, and the check below then fails instead of the
    // test hanging.
    int n = 0;
    for (; !t.eof() && n < 1000; t.next(), ++n)
        for (int i = 0; i < t.fieldCount(); ++i)
            t.fieldText(i);
    EXPECT_LT(n, 1000);
}

// Cut to 20 bytes, even the fixed header is incomplete; 70 bytes keep the first descriptor and 6
// bytes of the second.
INSTANTIATE_TEST_SUITE_P(Files, DbfBadInput, ::testing::Values(
    TBadTable{"EmptyFile", [] { return QByteArray(); }, "header is truncated"},
    TBadTable{"TruncatedHeader", [] { return good().left(20); }, "header is truncated"},
    TBadTable{"HeaderSizeBeyondTheFile", [] { return withHeader(8, 60000); }, "beyond the end of the file"},
    TBadTable{"HeaderSizeZero", [] { return withHeader(8, 0); }, "Invalid field count : 0"},
    TBadTable{"RecordSizeZero", [] { return withHeader(10, 0); }, "record size 0"},
    TBadTable{"DescriptorsCutShort", [] { return good().left(70); }, "beyond the end of the file"},
    TBadTable{"RecordSizeBeyondTheFile", [] { return withHeader(10, 60000); }, nullptr},
    TBadTable{"RecordSizeSmallerThanTheFields", [] { return withHeader(10, 2); }, nullptr},
    TBadTable{"FieldLengthZero", [] {
        QByteArray f = good();
        // Offset 16 of a descriptor is the field length; the record size in the header stays 9.
        f[32 + 16] = 0;
        f[64 + 16] = 0;
        return f;
    }, nullptr},
    TBadTable{"RecordCountHuge", [] {
        QByteArray f = good();
        // The header now claims 4294967295 records, while the file holds two.
        qToLittleEndian<quint32>(0xFFFFFFFF, f.data() + 4);
        return f;
    }, nullptr},
    TBadTable{"EveryDescriptorUnknown", [] {
        QByteArray f = good();
        // Offset 11 of a descriptor is the field type.
        f[32 + 11] = 'Q';
        f[64 + 11] = 0;
        return f;
    }, nullptr},
    TBadTable{"TerminatorInsteadOfFirstDescriptor", [] {
        QByteArray f = good();
        // The terminator stands where the first descriptor would begin, so the list ends before
        // any field.
        f[32] = 0x0D;
        return f;
    }, "Invalid field count : 0"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DbfOpen : TTableFixture
{};

TEST_F(DbfOpen, MissingTableWithoutDefinitionsFailsWithTheFieldCount)
{
    TTableEngine t;
    attach(t, "none.dbf");
    EXPECT_THROW(t.open(), TDbfError);
}

} // namespace
