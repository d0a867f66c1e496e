/*
 * Gives each test its own signed-in program state on fresh files, since the test framework builds
 * a new fixture object per test. The constructor writes the database and the alias file and then
 * signs in; a window exists once the test calls openWindow. Settings, data module and window are
 * built one from another in that order and are taken down in reverse.
 */
#pragma once

#include "TDefinitionsFixture.h"
#include "TTestWait.h"

#include "TScriptedPrompts.h"
#include "app/TSettings.h"
#include "app/uDM.h"
#include "connections/uLogin.h"
#include "export/TSaveThread.h"
#include "mainwindow/uMain.h"
#include "query/TResultModel.h"
#include "query/TSynEdit.h"
#include "query/uQuery.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A signed-in data module on a small SQLite file, with the definitions and settings files in
// a temporary folder, and the scripted prompter.
class TMainWindowFixture : public ::testing::Test {
protected:
    TMainWindowFixture()
    {
        const QString db = defs.path("shop.db");
        {
            // The inner block ends the query and the connection object before removeDatabase,
            // which Qt requires to drop a connection that is no longer in use.
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            c.setDatabaseName(db);
            c.open();
            QSqlQuery q(c);
            q.exec("create table customers (id integer primary key, name varchar(40), note text)");
            q.exec("insert into customers values (1, 'Ann', null), (2, 'Bob', 'long note')");
            q.exec("create table orders (id integer primary key, customer integer, total numeric(12,2))");
        }
        QSqlDatabase::removeDatabase("fixture");
        defs.write("dbxconnections.ini", "[Shop]\nDriverName=SQLite\nDatabase=" + db + "\n");
        startSettings();
    }
    // The window goes before the data module it was built on, and running exports are waited for
    // in between. The temporary folder belongs to defs, a member, so it outlasts this body.
    ~TMainWindowFixture() override
    {
        window.reset();
        quillmark::WaitForSaveJobs();
        dm.reset();
        quillmark::WaitForDetachedSessions();
    }

    // A new settings object and data module on the same files, as at a program start.
    void startSettings()
    {
        window.reset();
        dm.reset();
        settings = std::make_unique<quillmark::TSettings>(defs.settingsFile());
        dm = std::make_unique<quillmark::TDM>(*settings);
        // A fatal failure here, reached from the constructor, makes the framework skip the test's
        // body.
        ASSERT_TRUE(quillmark::ConnectMainSession(*dm, prompts, "Shop", "ann", ""));
    }
    // Replaces an earlier window, so a reference from a previous call is no longer valid.
    quillmark::TfMain& openWindow()
    {
        window = std::make_unique<quillmark::TfMain>(*dm, prompts);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        return *window;
    }
    // Needs an open window; null if it has no action of that name.
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    int pages() const { return window->PageControl->count(); }

    static bool waitUntil(const std::function<bool()>& condition) { return WaitUntil(condition); }
    // Runs the text in the tab and waits for its first rows (or its end).
    static bool runQuery(quillmark::TfQuery& tab, const QString& sql)
    {
        tab.Editor->setLines({sql});
        tab.ExecuteQuery();
        return waitUntil([&] {
            // A statement without a result set ends with nothing open, an empty select ends at
            // eof, and a longer one is ready at its first rows.
            return !tab.isExecuting()
                   && (!tab.result().isOpen() || tab.result().eof() || tab.result().rowCount() > 0);
        });
    }

    TDefinitionsFixture defs;
    quillmark::TScriptedPrompts prompts;
    std::unique_ptr<quillmark::TSettings> settings;
    std::unique_ptr<quillmark::TDM> dm;
    // Null until openWindow, and again after startSettings.
    std::unique_ptr<quillmark::TfMain> window;
};
