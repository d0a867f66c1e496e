#include "TDataPageFixture.h"

#include <QFileInfo>
#include <QToolBar>
#include <QToolButton>

using namespace quillmark;

namespace {

constexpr int BigRows = 200000;

// Export jobs of the Data page and of a query tab, stopped by the user, by closing the window
// and by signing in again while they run.
class DataPageJobsTest : public TDataPageFixture {
protected:
    DataPageJobsTest()
    {
        exec({"create table big (id integer primary key, v varchar(20))",
              QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c "
                             "where i < %1) insert into big select i, 'value ' || i from c")
                  .arg(BigRows)});
    }
    // The tab's stop button is on its toolbar while its action is visible.
    static bool stopShown(TfQuery& tab)
    {
        for (QAction* a : tab.ToolBar1->actions())
            if (tab.ToolBar1->widgetForAction(a) == tab.btnStopSave)
                return a->isVisible();
        return false;
    }
    bool stopVisible()
    {
        window->UpdateActions();
        return action("acStopSaveRes")->isVisible();
    }
    void startDataExport(const QString& file)
    {
        prompts.answerFile(file);
        answerFormat(false);
        ASSERT_TRUE(window->runAction(action("acSaveResult")));
        ASSERT_TRUE(window->PageData->dataExportRunning());
    }
    TfQuery& startTabExport(const QString& file)
    {
        EXPECT_TRUE(window->CreateQueryTab());
        TfQuery& tab = *window->activeQueryTab();
        EXPECT_TRUE(runQuery(tab, "select * from big"));
        tab.Editor->setModified(false);
        EXPECT_FALSE(stopShown(tab));
        prompts.answerFile(file);
        answerFormat(false);
        tab.btnSaveRes->click();
        EXPECT_TRUE(tab.isExporting());
        EXPECT_TRUE(stopShown(tab)) << "shown while the export runs";
        return tab;
    }
    // The file of an export of big that stopped: its header, then whole rows from the first on,
    // fewer than all.
    void expectStoppedExport(const QString& file)
    {
        QStringList lines = fileText(file).split("\r\n");
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.takeLast(), "") << "the last row is whole";
        EXPECT_EQ(lines.takeFirst(), "<" + QString("id").leftJustified(23) + "><"
                                         + QString("v").leftJustified(18) + ">END_HEAD");
        EXPECT_LT(lines.size(), BigRows) << "stopped before the end";
        for (int i = 0; i < lines.size(); ++i) {
            const QString id = QString::number(i + 1);
            if (lines[i] != id.leftJustified(25) + QString("value " + id).leftJustified(20)) {
                ADD_FAILURE() << "line " << i + 2 << ": " << lines[i].toStdString();
                break;
            }
        }
    }
};

TEST_F(DataPageJobsTest, StopEndsAnExportKeepingTheRowsWrittenAndTheButtonShowsOnlyMeanwhile)
{
    showData("big");
    EXPECT_FALSE(stopVisible());
    const QString file = defs.path("big.txt");
    startDataExport(file);
    EXPECT_TRUE(stopVisible());
    ASSERT_TRUE(window->runAction(action("acStopSaveRes")));
    ASSERT_TRUE(waitUntil([&] { return !window->PageData->dataExportRunning(); }));
    EXPECT_FALSE(stopVisible());
    expectStoppedExport(file);

    const QString tabFile = defs.path("tab.txt");
    TfQuery& tab = startTabExport(tabFile);
    tab.btnStopSave->click();
    ASSERT_TRUE(waitUntil([&] { return !tab.isExporting(); }));
    EXPECT_FALSE(stopShown(tab));
    expectStoppedExport(tabFile);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DataPageJobsTest, ClosingTheWindowStopsTheRunningExports)
{
    showData("big");
    // The tab's export first: it starts only once its query has shown rows.
    startTabExport(defs.path("tab.txt"));
    startDataExport(defs.path("big.txt"));
    // On a loaded machine a job may not have written its first line yet; a close then leaves an
    // empty file, which says nothing about rows cut in half.
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(defs.path("tab.txt")).size() > 0 && QFileInfo(defs.path("big.txt")).size() > 0;
    }));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pages(), 2) << "the query tab is closed";
    window.reset();
    WaitForSaveJobs();
    expectStoppedExport(defs.path("big.txt"));
    expectStoppedExport(defs.path("tab.txt"));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DataPageJobsTest, SigningInAgainStopsTheRunningExports)
{
    showData("big");
    TfQuery& tab = startTabExport(defs.path("tab.txt"));
    startDataExport(defs.path("big.txt"));
    answerLogin();
    ASSERT_TRUE(window->runAction(action("acConnect")));
    EXPECT_TRUE(dm->MainSession.connected());
    EXPECT_FALSE(rows().isOpen());
    ASSERT_TRUE(waitUntil([&] { return !window->PageData->dataExportRunning() && !tab.isExporting(); }));
    EXPECT_FALSE(stopVisible());
    EXPECT_FALSE(stopShown(tab));
    EXPECT_EQ(pages(), 3) << "the query tab stays";
    EXPECT_FALSE(tab.session().connected());
    expectStoppedExport(defs.path("big.txt"));
    expectStoppedExport(defs.path("tab.txt"));
    EXPECT_TRUE(boxes().empty());

    // The tab works on after it.
    ASSERT_TRUE(runQuery(tab, "select count(*) from big"));
    EXPECT_EQ(tab.result().value(0, 0).toString(), QString::number(BigRows));
    tab.Editor->setModified(false);
}

} // namespace
