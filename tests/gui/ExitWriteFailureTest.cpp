#include "TMainWindowFixture.h"

#include "app/TApplication.h"
#include "base/TError.h"

#include <QFileInfo>
#include <QScopeGuard>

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

namespace {

class TThrowingObject : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw TError(QStringLiteral("Unable to write to /nowhere/quillmark.ini"));
        return QObject::event(e);
    }
};

// Errors that no command catches end their event with the application's default error box.
TEST(ApplicationErrorTest, ErrorLeavingAnEventShowsTheDefaultBox)
{
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    TScriptedPrompts prompts;
    app->setPrompts(&prompts);
    const auto unhook = qScopeGuard([app] { app->setPrompts(nullptr); });
    TThrowingObject target;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Unable to write to /nowhere/quillmark.ini.");
    EXPECT_EQ(prompts.asked[0].caption, QApplication::applicationName());
    EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
}

} // namespace
