/*
 * Exercises the sharing of open table files between engines and the OEM code page that text passes
 * through. Engines open tables in the fixture's folder, while TFileRegistry::useCount, asked by
 * path, shows how many of them hold a file at each step. One test runs two threads, each with
 * engines of its own, and looks at the results only after both have joined. The code page is state
 * kept outside the engines, so its tests have a separate fixture that sets it again after each
 * one.
 */
#include "DbfTestUtil.h"

#include "dbf/TDbfError.h"
#include "dbf/TFileRegistry.h"

#include <atomic>
#include <thread>

using namespace quillmark::dbf;
using namespace quillmark::test;

namespace {

using Rows = std::vector<std::vector<QString>>;

struct DbfRegistry : TTableFixture
{};

TEST_F(DbfRegistry, SecondOpenSharesTheFileAndTheLastCloseReleasesIt)
{
    TFieldDefs defs;
    defs.add("A", dtInteger);
    defs.add("M", dtMemo);
    write("t.dbf", defs, {{"1", "m"}});
    TTableEngine a, b;
    attach(a, "t.dbf");
    attach(b, "t.dbf");
    a.open();
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbf")), 1);
    // The memo file has an entry of its own, so one open engine counts once for the .dbf and once
    // for the .dbt.
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbt")), 1);
    b.open();
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbf")), 2);
    // A different spelling of the same path must give the same key, or two engines would hold the
    // file apart without knowing of each other.
    EXPECT_EQ(TFileRegistry::keyFor(dir.path() + "/./t.dbf"), TFileRegistry::keyFor(path("t.dbf")));
    a.close();
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbf")), 1);
    // Reading a memo here shows that the first close left the shared files usable for the engine
    // still open.
    EXPECT_EQ(b.fieldText(1), "m");
    b.close();
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbf")), 0);
    EXPECT_EQ(TFileRegistry::useCount(path("t.dbt")), 0);
}

// Needs a case-sensitive file system. Elsewhere the second write would replace the first table and
// both engines would read "upper".
TEST_F(DbfRegistry, NamesDifferingOnlyInCaseAreDifferentFiles)
{
    TFieldDefs defs;
    defs.add("A", dtString, 5);
    write("a.dbf", defs, {{"lower"}});
    write("A.DBF", defs, {{"upper"}});
    TTableEngine lower, upper;
    attach(lower, "a.dbf");
    attach(upper, "A.DBF");
    lower.open();
    upper.open();
    EXPECT_EQ(lower.fieldText(0), "lower");
    EXPECT_EQ(upper.fieldText(0), "upper");
}

TEST_F(DbfRegistry, ExportThreadAndLoadThreadWorkAtOnce)
{
    TFieldDefs defs;
    defs.add("ID", dtInteger);
    defs.add("NAME", dtString, 12);
    defs.add("NOTE", dtMemo);
    std::vector<std::vector<QString>> seed;
    for (int i = 0; i < 500; ++i)
        seed.push_back({QString::number(i), QString("name %1").arg(i), QString("memo %1").arg(i)});
    write("load.dbf", defs, seed);

    std::atomic<bool> failed{false};
    // An exception that leaves a thread's function ends the whole process, so it is turned into a
    // test failure here. The function is captured by value because guard's parameter is gone once
    // guard returns.
    auto guard = [&](auto fn) {
        return [&, fn] {
            try {
                fn();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                failed = true;
            }
        };
    };
    std::thread exporter(guard([&] {
        for (int round = 0; round < 5; ++round) {
            TTableEngine t;
            t.setFilePath(dir.path());
            t.setTableName("export.dbf");
            t.fieldDefs() = defs;
            t.createTable();
            t.open();
            for (int i = 0; i < 2000; ++i) {
                t.append();
                t.setFieldText(0, QString::number(i));
                t.setFieldText(1, "row");
                // Only multiples of 7 get a memo: 1995 is 7 * 285 and has one, 1996 leaves a
                // remainder of 1 and stays empty.
                t.setFieldText(2, i % 7 ? QString() : QString("memo of %1").arg(i));
                t.post();
            }
            t.close();
        }
    }));
    std::thread loader(guard([&] {
        for (int round = 0; round < 20; ++round) {
            // Neither engine is closed by a call, so the zero count checked after the joins
            // depends on their destruction releasing the file.
            TTableEngine a, b;   // two users of the same file on this thread as well
            for (TTableEngine* t : {&a, &b}) {
                t->setFilePath(dir.path());
                t->setTableName("load.dbf");
                t->open();
            }
            int n = 0;
            for (; !a.eof(); a.next(), ++n)
                if (a.fieldText(2) != QString("memo %1").arg(n))
                    throw TDbfError("wrong memo at " + QString::number(n));
            if (n != 500)
                throw TDbfError("wrong count");
        }
    }));
    exporter.join();
    loader.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(TFileRegistry::useCount(path("load.dbf")), 0);
    EXPECT_EQ(TFileRegistry::useCount(path("export.dbf")), 0);
    const Rows got = rows("export.dbf");
    ASSERT_EQ(got.size(), 2000u);
    EXPECT_EQ(got[1995][2], "memo of 1995");
    EXPECT_EQ(got[1996][2], "");
}

struct OemCodePage : ::testing::Test
{
    void TearDown() override { setOemCodePage(QByteArray()); }
};

TEST_F(OemCodePage, FollowsTheLocalesLanguageAsWindowsPairsThem)
{
    struct { QLocale::Language language; const char* page; } cases[] = {
        {QLocale::Russian, "CP866"}, {QLocale::Ukrainian, "CP866"}, {QLocale::Belarusian, "CP866"},
        {QLocale::English, "CP437"}, {QLocale::German, "CP850"}, {QLocale::French, "CP850"},
        {QLocale::Spanish, "CP850"}, {QLocale::Italian, "CP850"}, {QLocale::Portuguese, "CP850"},
        {QLocale::Dutch, "CP850"}, {QLocale::Japanese, "CP437"}, {QLocale::C, "CP437"}};
    for (const auto& c : cases)
        EXPECT_EQ(oemCodePageFor(QLocale(c.language)), QByteArray(c.page)) << c.page;
}

TEST_F(OemCodePage, ConvertsBothWaysAndReplacesWhatItCannotHold)
{
    setOemCodePage("CP866");
    EXPECT_EQ(oemCodePage(), "CP866");
    EXPECT_EQ(toOem("Ёж и ель"), QByteArray("\xf0\xa6 \xa8 \xa5\xab\xec"));
    EXPECT_EQ(fromOem(QByteArray("\xf0\xa6 \xa8 \xa5\xab\xec")), "Ёж и ель");
    EXPECT_EQ(toOemText("€ 😀 é ж"), "? ? ? ж");   // one "?" for a character outside the BMP too
    setOemCodePage("CP850");
    // The last "?" is a real question mark and passes unchanged; the one before it stands for ж,
    // which CP850 lacks.
    EXPECT_EQ(toOemText("é ж ?"), "é ? ?");
    EXPECT_EQ(toOem("é"), QByteArray("\x82"));
    EXPECT_THROW(setOemCodePage("NO-SUCH-PAGE"), TDbfError);
    // A refused name leaves the page set before it in force.
    EXPECT_EQ(oemCodePage(), "CP850");
}

} // namespace
