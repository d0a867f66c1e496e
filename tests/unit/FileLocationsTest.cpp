/*
 * These tests check the rule that picks the settings, connections and drivers files, from fixed
 * inputs up to the real file system. A table feeds hand-made inputs to resolve and compares the
 * paths it returns. Tests on a temporary XDG_CONFIG_HOME then check what the environment supplies
 * to those inputs, and what prepareUserFiles creates or leaves alone. The last test forks a child
 * that gives up root, because a writable folder is judged by the rights of the running process.
 */
#include "base/TFileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QtPrint.h"

using namespace quillmark;

namespace {

// One row of the rule table: the inputs, then the four results that resolve must give for them.
struct LocationCase {
    const char* name;
    TLocationInputs in;
    bool perUser;
    const char* settings;
    const char* connections;
    const char* drivers;
};

// Builds the inputs without asking the system. The defaults stand for no data folder, no user copy
// of the drivers file and no overrides, so a row spells out only what differs.
TLocationInputs inputs(const char* exe, bool writable, const char* data = "", bool userCopy = false,
                       const char* connOverride = "", const char* drvOverride = "")
{
    TLocationInputs in;
    in.exeFile = QString::fromUtf8(exe);
    in.exeFolderWritable = writable;
    in.dataFolder = QString::fromUtf8(data);
    // Must stay equal to the USER prefix below, or each per-user row of the table fails.
    in.userFolder = QStringLiteral("/home/ann/.config/quillmark");
    in.userDriverCopy = userCopy;
    in.connectionOverride = QString::fromUtf8(connOverride);
    in.driverOverride = QString::fromUtf8(drvOverride);
    return in;
}

// Ends in a slash because the rows join it to a file name as adjacent literals: USER
// "quillmark.ini" becomes /home/ann/.config/quillmark/quillmark.ini.
#define USER "/home/ann/.config/quillmark/"

// Files are per-user when the program's folder is read-only or a data folder is given; "run by
// root" shows that the data folder decides even if the program's folder is writable. The drivers
// file is the override if there is one, then the user's copy in per-user mode, then the one in the
// data folder, then the one beside the program. An override moves only its own file and leaves
// perUser as it was.
const LocationCase cases[] = {
    {"own writable folder", inputs("/opt/qm/bin/quillmark", true), false,
     "/opt/qm/bin/quillmark.ini", "/opt/qm/bin/dbxconnections.ini", "/opt/qm/bin/dbxdrivers.ini"},
    {"extension replaced", inputs("/opt/qm/quillmark.exe", true), false,
     "/opt/qm/quillmark.ini", "/opt/qm/dbxconnections.ini", "/opt/qm/dbxdrivers.ini"},
    {"own folder ignores a user copy", inputs("/opt/qm/quillmark", true, "", true), false,
     "/opt/qm/quillmark.ini", "/opt/qm/dbxconnections.ini", "/opt/qm/dbxdrivers.ini"},
    {"read-only folder", inputs("/opt/qm/quillmark", false), true,
     USER "quillmark.ini", USER "dbxconnections.ini", "/opt/qm/dbxdrivers.ini"},
    {"read-only folder, user copy", inputs("/opt/qm/quillmark", false, "", true), true,
     USER "quillmark.ini", USER "dbxconnections.ini", USER "dbxdrivers.ini"},
    {"installed", inputs("/usr/bin/quillmark", false, "/usr/share/quillmark"), true,
     USER "quillmark.ini", USER "dbxconnections.ini", "/usr/share/quillmark/dbxdrivers.ini"},
    {"installed, user copy", inputs("/usr/bin/quillmark", false, "/usr/share/quillmark", true), true,
     USER "quillmark.ini", USER "dbxconnections.ini", USER "dbxdrivers.ini"},
    {"installed, run by root", inputs("/usr/bin/quillmark", true, "/usr/share/quillmark"), true,
     USER "quillmark.ini", USER "dbxconnections.ini", "/usr/share/quillmark/dbxdrivers.ini"},
    {"installed, override wins", inputs("/usr/bin/quillmark", false, "/usr/share/quillmark", true, "/srv/c.ini", "/srv/d.ini"),
     true, USER "quillmark.ini", "/srv/c.ini", "/srv/d.ini"},
    {"own folder, connections overridden", inputs("/opt/qm/quillmark", true, "", false, "/srv/c.ini"), false,
     "/opt/qm/quillmark.ini", "/srv/c.ini", "/opt/qm/dbxdrivers.ini"},
    {"read-only folder, drivers overridden", inputs("/opt/qm/quillmark", false, "", true, "", "/srv/d.ini"), true,
     USER "quillmark.ini", USER "dbxconnections.ini", "/srv/d.ini"},
};

TEST(FileLocationsTest, RuleTable)
{
    for (const LocationCase& c : cases) {
        // Adds the row's name to a failure message, since every row fails on the same lines.
        SCOPED_TRACE(c.name);
        const TFileLocations f = TFileLocations::resolve(c.in);
        EXPECT_EQ(f.perUser, c.perUser);
        EXPECT_EQ(f.settingsFile, QString::fromUtf8(c.settings));
        EXPECT_EQ(f.connectionFile, QString::fromUtf8(c.connections));
        EXPECT_EQ(f.driverFile, QString::fromUtf8(c.drivers));
    }
}

void writeFile(const QString& path, const QByteArray& text)
{
    // QFile creates a file but not its folder, and the user's folder does not exist when a test
    // starts.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE needs a function returning void, and it leaves only this helper: the calling
    // test goes on after a failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The environment's part of the rule: the user's folder follows XDG_CONFIG_HOME, the override
// file and a user copy are found there.
struct UserFolderTest : ::testing::Test {
    QTemporaryDir dir;
    // Initialised before the constructor body runs, so it holds the value from before the change.
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    UserFolderTest() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    ~UserFolderTest() override { qputenv("XDG_CONFIG_HOME", saved); }
    QString user(const QString& name) const { return dir.path() + "/quillmark/" + name; }
};

TEST_F(UserFolderTest, CurrentReadsOverrideAndUserCopy)
{
    EXPECT_EQ(TFileLocations::userFolder(), dir.path() + "/quillmark");
    EXPECT_EQ(TFileLocations::overrideFile(), user("dbexpress.ini"));
    // A snapshot: files written later show up only in a new call to current(), which is why it is
    // taken again below.
    TLocationInputs in = TLocationInputs::current();
    EXPECT_FALSE(in.userDriverCopy);
    EXPECT_TRUE(in.connectionOverride.isEmpty());
    // The test executable's folder is a build folder: writable, not an install.
    EXPECT_TRUE(in.exeFolderWritable);
    EXPECT_TRUE(in.dataFolder.isEmpty());
    // Follows from the two checks above: a writable folder and no data folder mean that the files
    // stay beside the program.
    EXPECT_FALSE(TFileLocations::current().perUser);

    writeFile(user("dbxdrivers.ini"), "[Installed Drivers]\n");
    // The blanks around /srv/c.ini must be trimmed, and an entry with nothing after the equals
    // sign counts as no override.
    writeFile(user("dbexpress.ini"), "[DBExpress]\nConnection Registry File= /srv/c.ini \nDriver Registry File=\n");
    in = TLocationInputs::current();
    EXPECT_TRUE(in.userDriverCopy);
    EXPECT_EQ(in.connectionOverride, "/srv/c.ini");
    EXPECT_TRUE(in.driverOverride.isEmpty());
    EXPECT_EQ(TFileLocations::current().connectionFile, "/srv/c.ini");
}

TEST_F(UserFolderTest, PrepareMakesTheFolderAndAnEmptyConnectionsFile)
{
    TLocationInputs in = inputs("/usr/bin/quillmark", false, "/usr/share/quillmark");
    // Replaces the fixed folder from inputs(), so that files are created only under the temporary
    // folder.
    in.userFolder = dir.path() + "/quillmark";
    TFileLocations::resolve(in).prepareUserFiles();
    ASSERT_TRUE(QFileInfo(user("dbxconnections.ini")).isFile());
    EXPECT_EQ(QFileInfo(user("dbxconnections.ini")).size(), 0);

    // A second run over a file with content must keep it: prepareUserFiles creates what is absent
    // and never empties what is there.
    writeFile(user("dbxconnections.ini"), "[Kept]\nDriverName=SQLite\n");
    TFileLocations::resolve(in).prepareUserFiles();
    QFile kept(user("dbxconnections.ini"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "[Kept]\nDriverName=SQLite\n");

    // A path the override names is left alone, and so is an own folder.
    in.connectionOverride = dir.path() + "/elsewhere/c.ini";
    TFileLocations::resolve(in).prepareUserFiles();
    EXPECT_FALSE(QFileInfo::exists(in.connectionOverride));
    const QString own = dir.path() + "/own";
    QDir().mkpath(own);
    // The bytes behind constData() live until the end of this full expression, long enough for
    // inputs() to copy them into a QString.
    TFileLocations::resolve(inputs((own + "/quillmark").toUtf8().constData(), true)).prepareUserFiles();
    EXPECT_FALSE(QFileInfo::exists(own + "/dbxconnections.ini"));
}

// The real check, as an unprivileged user: the tests run as root, for whom modes stop nothing.
int writableAs(uid_t uid, gid_t gid, const QString& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (uid != getuid() && (setgid(gid) != 0 || setuid(uid) != 0))
            _exit(3);
        // _exit runs no destructors or exit handlers, so the child does not remove the temporary
        // folder its parent still uses.
        _exit(TFileLocations::folderWritable(folder) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLocationsTest, FolderWritableAsAnUnprivilegedUser)
{
    QTemporaryDir dir;
    const bool root = getuid() == 0;
    const uid_t uid = root ? 65534 : getuid();   // nobody
    const gid_t gid = root ? 65534 : getgid();
    // QTemporaryDir makes its folder for the owner alone, so another user could not even reach the
    // folders inside it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString open = dir.path() + "/open", closed = dir.path() + "/closed";
    ASSERT_TRUE(QDir().mkdir(open) && QDir().mkdir(closed));
    // Root-owned 0755 is closed to nobody; for an ordinary user, 0555 on its own folder is.
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), root ? 0777 : 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), root ? 0755 : 0555), 0);
    EXPECT_EQ(writableAs(uid, gid, open), 1);
    EXPECT_EQ(writableAs(uid, gid, closed), 0);
    // A folder that does not exist counts as not writable.
    EXPECT_EQ(writableAs(uid, gid, dir.path() + "/missing"), 0);
    // Gives the write permission back before dir removes the tree.
    chmod(QFile::encodeName(closed).constData(), 0755);
}

} // namespace
