/*
 * Checks how TSettings and TIniFile read and write a text file of sections and keys, and how
 * ReadDelimited and WriteDelimited keep a list in one string. Most cases put raw bytes into a
 * fresh temporary folder, open them through the classes and compare typed values or the exact file
 * content. Several cases first make the path unreadable, unwritable or no regular file, then
 * expect a TError from writes and the old content untouched. Changed permissions must be put back
 * before the file can be compared or the folder removed.
 */
#include "base/TError.h"
#include "app/TSettings.h"

#include "TFileFaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Gives a test its own folder, which QTemporaryDir deletes with its contents when the fixture
// goes.
struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("quillmark.ini"); }
    void writeFile(const QByteArray& text)
    {
        QFile f(path());
        // A failed ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray fileText() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

using SettingsTest = IniFixture;

TEST_F(SettingsTest, MissingFileGivesEveryDefault)
{
    TSettings s(path());
    EXPECT_TRUE(s.read(settings::LoadTableTree));
    EXPECT_FALSE(s.read(settings::ReadOnlyDataTab));
    EXPECT_EQ(s.read(settings::TreeViewWidth), 257);
    EXPECT_FALSE(s.read(settings::ShowDataMemoView));
    EXPECT_EQ(s.readKeyWords(),
              QStringList({"between", "count(*)", "delete from", "desc", "distinct", "exists",
                           "from", "group by", "having", "order by", "select", "union", "where",
                           "update"}));
    EXPECT_FALSE(QFile::exists(path())) << "reading never creates the file";
}

// Text that is not a whole number in int range falls back to the default: 99999999999 is too large
// and gives 7. "0x10" is read as hexadecimal 16, and a number other than 0 counts as true.
TEST_F(SettingsTest, ValuesAsStoredReadAsTheirType)
{
    struct Case {
        const char* stored;
        bool asBool;   // read with default false
        int asInt;     // read with default 7
    } cases[] = {
        {"1", true, 1},   {"0", false, 0},  {"2", true, 2},    {"-1", true, -1},
        {"yes", false, 7}, {"0x10", true, 16}, {"0X1f", true, 31}, {"0x", false, 7},
        {"", false, 7},   {" 12 ", true, 12}, {"99999999999", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writeFile(QByteArray("[Options]\nValue=") + c.stored + "\n");
        TIniFile ini(path());
        EXPECT_EQ(ini.readBool("Options", "Value", false), c.asBool);
        EXPECT_EQ(ini.readInteger("Options", "Value", 7), c.asInt);
    }
}

TEST_F(SettingsTest, HandWrittenFileWithOddSpacingAndCase)
{
    // Names match whatever their case, blanks around names and values are dropped, and quotation
    // marks stay part of the value.
    writeFile("; a comment\r\n\r\n  [ options ]  \r\nloadtabletree = 0\r\nQuote=  \"x\" \r\n"
              "LoadTableTree=1\r\n\r\n[States]\r\nTreeViewWidth=300\r\n");
    TSettings s(path());
    EXPECT_FALSE(s.read(settings::LoadTableTree)) << "first of duplicate keys wins";
    EXPECT_EQ(s.read(settings::Quote), "\"x\"");
    EXPECT_EQ(s.read(settings::TreeViewWidth), 300);
}

TEST_F(SettingsTest, WritesKeepOtherLinesAndApplyAtOnce)
{
    writeFile("; keep me\n[Options]\nQuote=a\n\n[Other]\nx=1\n");
    TIniFile ini(path());
    // The existing line is found whatever the case and takes the key spelling of the call, while
    // the [Options] header keeps its own. The new key goes below the last one, before the empty
    // line.
    ini.writeString("OPTIONS", "quote", "b");
    ini.writeString("Options", "New", "c");
    ini.writeString("Fresh", "k", "v");
    EXPECT_EQ(fileText(), QByteArray("; keep me\n[Options]\nquote=b\nNew=c\n\n[Other]\nx=1\n\n"
                                     "[Fresh]\nk=v\n"));
    ini.deleteKey("options", "NEW");
    ini.eraseSection("other");
    EXPECT_EQ(ini.sections(), QStringList({"Options", "Fresh"}));
    EXPECT_EQ(ini.readString("Options", "New", "gone"), "gone");
}

TEST_F(SettingsTest, LongValueReadsBackCutTo2047)
{
    TIniFile ini(path());
    ini.writeString("Options", "Quote", QString(5000, 'q'));
    EXPECT_EQ(ini.readString("Options", "Quote", {}).size(), 2047);
}

TEST_F(SettingsTest, UnwritableFolderRaisesWithFullPath)
{
    writeFile("x");   // a file where the folder should be: refused even to root
    const QString bad = path() + "/sub/quillmark.ini";
    TIniFile ini(bad);
    try {
        ini.writeString("Login", "Alias", "a");
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + bad);
    }
}

// The expected message holds the absolute path, so it fits an object that was given a relative
// name too.
void expectUnableToWrite(TIniFile& ini)
{
    try {
        ini.writeString("Login", "Alias", "new");
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + QFileInfo(ini.fileName()).absoluteFilePath());
    }
}

// Each of these once read without end (a device), blocked (a FIFO) or was rewritten.
TEST_F(SettingsTest, NameThatIsNoRegularFileReadsAsEmptyAndIsNeverWritten)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        // Looks at the object itself, not at what it leads to, so a link replaced by a plain file
        // is noticed.
        std::function<bool(const QString&)> unchanged;
    } cases[] = {
        {"symlink to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); },
         [](const QString& p) { return QFileInfo(p).symLinkTarget() == "/dev/zero"; }},
        {"symlink to /dev/null", [](const QString& p) { return QFile::link("/dev/null", p); },
         [](const QString& p) { return QFileInfo(p).symLinkTarget() == "/dev/null"; }},
        {"FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         [](const QString& p) {
             struct stat st {};
             return ::lstat(QFile::encodeName(p), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"folder", [](const QString& p) { return QDir().mkdir(p); },
         [](const QString& p) { return QFileInfo(p).isDir(); }},
        {"dangling symlink", [](const QString& p) { return QFile::link(p + ".gone", p); },
         [](const QString& p) { return QFileInfo(p).isSymLink() && !QFile::exists(p + ".gone"); }},
    };
    // Without System, QDir leaves out FIFOs and dangling links, and a lost one would go unseen.
    const auto entries = [this] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own name because the objects of earlier cases stay in the folder.
        const QString file = dir.filePath(QString("bad%1.ini").arg(++n));
        ASSERT_TRUE(c.make(file));
        const QStringList was = entries();
        TSettings s(file);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(s.read(settings::TreeViewWidth), 257);
        EXPECT_TRUE(s.ini().sections().isEmpty());
        EXPECT_FALSE(s.ini().exists());
        // A slow read fails here; a read that never returns would hang the test instead.
        EXPECT_LT(clock.elapsed(), 1000);
        expectUnableToWrite(s.ini());
        EXPECT_THROW(s.ini().eraseSection("Login"), TError);
        EXPECT_TRUE(c.unchanged(file));
        EXPECT_EQ(entries(), was) << "no temporary file left";
    }
}

// Root reads any file whatever its mode, so the read runs without the override (TFileFaults.h).
TEST_F(SettingsTest, FileThatCannotBeReadIsNeverRewritten)
{
    const QByteArray before = "[Login]\nAlias=Demo\n\n[Options]\nQuote=\"\n";
    writeFile(before);
    // Write permission alone: code that took the failed read for an empty file could still save
    // over it and lose the Login section.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::WriteOwner));
    WithModesEnforced([&] {
        QFile probe(path());
        // This return ends only the lambda, so the permissions below are still restored.
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the mode does not bind this test";
        TSettings s(path());
        // The stored value is a single quotation mark, so an empty result shows that nothing was
        // read.
        EXPECT_EQ(s.read(settings::Quote), QString());
        TIniFile ini(path());
        expectUnableToWrite(ini);
        EXPECT_THROW(ini.deleteKey("Login", "Alias"), TError);
        EXPECT_THROW(ini.renameSection("Login", "LOGIN"), TError);
    });
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(fileText(), before);
}

TEST_F(SettingsTest, FolderWithoutWritePermissionKeepsTheFileAsItWas)
{
    const QByteArray before = "[Login]\nAlias=Demo\n";
    writeFile(before);
    // The file itself stays writable; only creating, renaming or removing entries in the folder is
    // refused.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    WithModesEnforced([&] {
        TIniFile ini(path());
        expectUnableToWrite(ini);
    });
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(fileText(), before) << "never written in place";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quillmark.ini"});
}

TEST(SettingsFullDiskTest, WriteOnAFullDiskFailsAndKeepsTheFile)
{
    TTinyDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "full disk case not run: " << disk.reason();
    const QString file = disk.filePath("quillmark.ini");
    QByteArray before = "[Login]\nAlias=Demo\n\n[Keys]\n";
    for (int i = 0; i < 100; ++i)
        before += "Key" + QByteArray::number(i) + "=some value to make the file longer\n";
    WriteBytes(file, before);
    ASSERT_EQ(FileBytes(file), before);
    // Filling comes after the check above, since the file itself needs room.
    disk.fill();
    TIniFile ini(file);
    expectUnableToWrite(ini);
    EXPECT_THROW(ini.deleteKey("Keys", "Key1"), TError);
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(ini.readString("Login", "Alias", {}), "Demo");
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({".filler", "quillmark.ini"}));
}

TEST_F(SettingsTest, GarbageAndHugeFilesGiveDefaults)
{
    QByteArray garbage;
    // 7919 is odd, so 256 steps in a row give every byte value once, zero bytes and line ends
    // included. The product stays below 2^31 for i up to 199999.
    for (int i = 0; i < 200000; ++i)
        garbage.append(char((i * 7919) % 256));
    garbage.append(QByteArray(3 * 1024 * 1024, 'x'));   // one line of megabytes
    writeFile(garbage);
    TSettings s(path());
    EXPECT_EQ(s.read(settings::TreeViewWidth), 257);
    s.write(settings::TreeViewWidth, 300);
    EXPECT_EQ(s.read(settings::TreeViewWidth), 300);

    writeFile(QByteArray(TIniFile::MaxFileSize + 1, '\n'));
    // The same object sees the file that was just replaced and does not answer with the 300 it
    // read before. One byte over MaxFileSize counts as unreadable, so the default comes back.
    EXPECT_EQ(s.read(settings::TreeViewWidth), 257);
    EXPECT_THROW(s.write(settings::TreeViewWidth, 1), TError) << "never truncates a file it cannot read";
}

TEST_F(SettingsTest, FontRecordWithOnlyNameTakesTheReferenceRest)
{
    // Size, CharSet and Color are missing and come from the reference; the empty Bold gives false.
    writeFile("[EditorFont]\nName=DejaVu Serif\nBold=\n");
    TSettings s(path());
    TFontRecord ref;
    ref.Name = "Courier New";
    ref.Size = 10;
    ref.Italic = true;
    ref.CharSet = 204;
    ref.Color = 0x0000FF;
    TFontRecord f;
    s.loadFont("EditorFont", f, ref);
    EXPECT_EQ(f.Name, "DejaVu Serif");
    EXPECT_EQ(f.Size, 10);
    EXPECT_EQ(f.CharSet, 204);
    EXPECT_EQ(f.Color, 0x0000FF);
    EXPECT_FALSE(f.Italic) << "styles never come from the reference";
    EXPECT_FALSE(f.Bold);

    f.Bold = true;
    s.saveFont("DataFont", f);
    TFontRecord back;
    s.loadFont("DataFont", back, back);   // target and reference the same object
    EXPECT_EQ(back, f);
    EXPECT_EQ(s.ini().sectionKeys("DataFont"),
              QStringList({"Name", "CharSet", "Size", "Color", "Bold", "Italic", "Underline", "StrikeOut"}));
}

TEST_F(SettingsTest, WritesFromTwoThreadsNeverLoseAKey)
{
    TIniFile ini(path());
    // Both threads change the same file through one object. If a write read the file, changed it
    // and saved it without keeping the other thread out, one save could wipe out the other's key
    // and a count would fall below 100.
    auto work = [&](const QString& section) {
        for (int i = 0; i < 100; ++i)
            ini.writeInteger(section, QString("k%1").arg(i), i);
    };
    QThread* t = QThread::create(work, QString("A"));
    t->start();
    work("B");
    // Must come before the counts and the delete, and it keeps ini, which is captured by
    // reference, alive while the thread runs.
    t->wait();
    delete t;
    EXPECT_EQ(ini.sectionKeys("A").size(), 100);
    EXPECT_EQ(ini.sectionKeys("B").size(), 100);
}

// Blanks separate items as semicolons do, unless quoted, so a bare "group by" is two items. A
// semicolon at the very end adds an empty item, but one followed by a blank does not.
TEST(DelimitedList, ReadsAndWritesItems)
{
    struct Case {
        QString text;
        QStringList items;
    } reads[] = {
        {"a;b", {"a", "b"}},
        {"  a ; \"b c\" ;d", {"a", "b c", "d"}},
        {"group by", {"group", "by"}},
        {"\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
        {"a;", {"a", ""}},
        {"a; ", {"a"}},
        {"", {}},
        {"\"\"", {""}},
        {"\"unclosed", {"unclosed"}},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReadDelimited(c.text), c.items);
    }
    EXPECT_EQ(WriteDelimited({"from", "group by", "a;b", "q\"t"}),
              "from;\"group by\";\"a;b\";\"q\"\"t\"");
    // A bare empty string would read back as no items at all, so a lone empty item is quoted.
    EXPECT_EQ(WriteDelimited({""}), "\"\"");
    const QStringList words = {"select", "order by", "", "x"};
    EXPECT_EQ(ReadDelimited(WriteDelimited(words)), words);
}

} // namespace
