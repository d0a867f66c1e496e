#include "TMainWindowFixture.h"

#include <QFileInfo>

using namespace quillmark;

namespace {

using ExitWriteFailureTest = TMainWindowFixture;

// With a settings file that cannot be written, leaving the program once ended in terminate():
// the layout writes of Close All and of the window's end raised through the close request and
// out of a destructor. Each shows the default error box and the window still goes.
TEST_F(ExitWriteFailureTest, FailedLayoutWritesShowTheBoxAndTheWindowCloses)
{
    TfMain& w = openWindow();
    ASSERT_TRUE(w.runAction(action("acFileNew")));
    ASSERT_EQ(pages(), 3);
    ASSERT_TRUE(QFile::remove(defs.settingsFile()));
    ASSERT_TRUE(QFile::link("/dev/zero", defs.settingsFile()));
    const size_t before = prompts.asked.size();

    ASSERT_TRUE(w.runAction(action("acExit")));
    EXPECT_TRUE(w.isHidden());
    EXPECT_EQ(pages(), 2) << "the query tab went despite its failed layout write";
    window.reset();

    const QString text = "Unable to write to " + QFileInfo(defs.settingsFile()).absoluteFilePath() + '.';
    ASSERT_EQ(prompts.asked.size(), before + 2) << "one box for the tab, one for the window";
    for (size_t i = before; i < prompts.asked.size(); ++i) {
        EXPECT_EQ(prompts.asked[i].text, text);
        EXPECT_EQ(prompts.asked[i].caption, QApplication::applicationName());
        EXPECT_EQ(prompts.asked[i].icon, QMessageBox::Critical);
    }
    EXPECT_EQ(QFileInfo(defs.settingsFile()).symLinkTarget(), "/dev/zero");
}

} // namespace
