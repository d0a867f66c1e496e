// Query files and files picked for loading under odd file kinds, modes and a full disk.
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TSession.h"
#include "query/UQueryFile.h"

#include "TFileFaults.h"
#include "TSqliteFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Names that are not regular files: a read of each once blocked (FIFO) or never ended.
struct TOddName {
    const char* what;
    // Creates the odd name at the path and returns whether that worked. A plain function pointer
    // is enough because the lambdas capture nothing.
    bool (*make)(const QString& path);
};
const TOddName oddNames[] = {
    {"symlink to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }},
    {"FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; }},
    {"folder", [](const QString& p) { return QDir().mkdir(p); }},
};

struct FileFaultsTest : ::testing::Test {
    QTemporaryDir dir;
    QStringList entries() const
    {
        // Hidden and system entries are included so that a temporary file left behind by a save
        // would show up in the list.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                          | QDir::NoDotAndDotDot);
    }
};

TEST_F(FileFaultsTest, QueryFileThatIsNoRegularFileFailsAtOnce)
{
    int n = 0;
    for (const TOddName& odd : oddNames) {
        SCOPED_TRACE(odd.what);
        // A new name for each kind, since the earlier entries stay in the folder until the test
        // ends.
        const QString path = dir.filePath(QString("q%1.sql").arg(++n));
        ASSERT_TRUE(odd.make(path));
        QElapsedTimer clock;
        clock.start();
        TQueryFileContent content;
        EXPECT_THROW(LoadQueryFile(path, content), TError);
        // Catches a read that is slow but ends. One that blocks for good would hang the test
        // before this line.
        EXPECT_LT(clock.elapsed(), 1000);
    }
}

TEST_F(FileFaultsTest, QuerySaveIntoAFolderWithoutWritePermissionKeepsTheFile)
{
    const QString path = dir.filePath("q.sql");
    const QByteArray before = "select 1\r\n";
    WriteBytes(path, before);
    // Without write permission on the folder no new file can be created in it, yet the existing
    // file stays writable. A save that wrote in place would therefore succeed and change the
    // content.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    WithModesEnforced([&] {
        EXPECT_THROW(SaveQueryFile(path, {"select 2"}, {{"a", "Integer", "1"}}), TError);
    });
    // Gives the permission back so that the temporary folder can be emptied and removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FileBytes(path), before) << "never written in place";
    EXPECT_EQ(entries(), QStringList{"q.sql"});
}

TEST(QueryFileFullDiskTest, SaveOnAFullDiskFailsAndKeepsTheFile)
{
    TTinyDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "full disk case not run: " << disk.reason();
    const QString path = disk.filePath("q.sql");
    const QByteArray before = "select 1\r\n";
    // Must come before the disk is filled, or there would be no room for the old content that has
    // to survive.
    WriteBytes(path, before);
    disk.fill();
    QStringList lines;
    // Makes about 8,500 characters of text, far more than the old file's content, so the save
    // needs new space.
    for (int i = 0; i < 200; ++i)
        lines << QString("select %1 from some_table_with_a_long_name").arg(i);
    try {
        SaveQueryFile(path, lines, {{"a", "Integer", "1"}});
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(FileBytes(path), before);
    // No partly written file may remain beside the old one.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({".filler", "q.sql"}));
}

// The rows of an empty table on an SQLite file, for the loader.
struct LoadFaultsTest : FileFaultsTest {
    TSession session;
    // Holds on to the session, so it must be declared after it; it is then also destroyed first.
    TClientDataSet rows{session};
    void SetUp() override
    {
        // The session must be open and the table must exist before the rows are opened on it.
        OpenSqliteFile(session, dir.filePath(QStringLiteral("t.db")));
        QSqlQuery(session.db()).exec("create table tree (ID integer, NAME varchar(10))");
        rows.setStatement({QStringLiteral("select * from"), QStringLiteral("tree"), QString(), QString()});
        rows.open();
    }
};

TEST_F(LoadFaultsTest, PickedFileThatIsNoRegularFileFailsAtOnce)
{
    int n = 0;
    for (const char* suffix : {".txt", ".dbf"}) {
        for (const TOddName& odd : oddNames) {
            SCOPED_TRACE(std::string(odd.what) + suffix);
            // The counter runs on across both suffixes, giving six distinct names from load1.txt
            // to load6.dbf.
            const QString path = dir.filePath(QString("load%1").arg(++n) + suffix);
            ASSERT_TRUE(odd.make(path));
            QElapsedTimer clock;
            clock.start();
            try {
                LoadDataFromFile(rows, path, false);
                // Records the failure but stays in the loop, so the remaining kinds are still
                // tried; FAIL would leave the test.
                ADD_FAILURE() << "no error";
            } catch (const TError& e) {
                EXPECT_EQ(e.message(), "Can`t open file " + path);
            }
            EXPECT_LT(clock.elapsed(), 1000);
            // A refused file must not leave rows behind, as the same data set is used for the next
            // one.
            EXPECT_EQ(rows.rowCount(), 0);
        }
    }
}

} // namespace
