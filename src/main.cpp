/*
 * Starts the program, runs the main window and shuts down in a fixed order. The nested blocks set
 * that order: the window is destroyed before the session is disconnected, and the TDM goes after
 * that. Only then does it wait for outstanding background work.
 */
#include "app/TApplication.h"
#include "app/TPrompts.h"
#include "app/TSettings.h"
#include "app/UTimeZone.h"
#include "app/uDM.h"
#include "base/TFileLocations.h"
#include "connections/uLogin.h"
#include "db/TSessionThread.h"
#include "export/TSaveThread.h"
#include "mainwindow/uMain.h"

#include <QScopeGuard>

using namespace quillmark;

// The start sequence, in its fixed order; everything else lives in the windows it makes.
int main(int argc, char** argv)
{
    PinProcessTimeZone();
    TFileLocations::current().prepareUserFiles();
    TSettings settings(TSettings::defaultFileName());
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    TQtPrompts prompts;
    app.setPrompts(&prompts);
    // Locals are destroyed in reverse order, so this detaches prompts from app before prompts
    // itself is gone.
    const auto unhook = qScopeGuard([&app] { app.setPrompts(nullptr); });

    QString alias, user, password;
    if (!ExecuteLogin(settings, prompts, alias, user, password))
        return 0;

    int rc = 0;
    {
        TDM dm(settings);
        if (!ConnectMainSession(dm, prompts, alias, user, password))
            return 1;
        {
            TfMain window(dm, prompts);
            window.show();
            // Handles pending events so the window can paint before the table tree is loaded.
            QApplication::processEvents();
            if (settings.read(settings::LoadTableTree))
                window.TreeView->LoadTables(QString(), true);
            rc = app.exec();
        }
        DisconnectMainSession(dm);
    }
    WaitForSaveJobs();
    WaitForDetachedSessions();
    WaitForCancelRequests();
    return rc;
}
