// The window's actions, their menus and the rules that enable them; the handlers stay in uMain.cpp.
#include "mainwindow/uMain.h"

#include "app/uDM.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include <functional>

namespace quillmark {

// Stores the new action in the caller's member by reference, so that field and the entry in
// m_actions name the same object, which the window owns as its parent. The rule stored here is
// what UpdateActions, runAction and the check in connectActions look up later; an action built
// without makeAction is not refreshed by any of them.
QAction* TfMain::makeAction(QAction*& member, const char* name, const QString& category,
                            const QString& caption, const QString& hint, const QKeySequence& key, TRule rule,
                            const QIcon& icon)
{
    member = new QAction(icon, caption, this);
    QAction* a = member;
    a->setObjectName(QLatin1String(name));
    a->setProperty("category", category);
    // Without a hint the tool tip is the caption less its mnemonic mark, so "&Undo" shows as
    // "Undo", and the status tip stays empty.
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    a->setStatusTip(hint);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // Qt honours a shortcut only while its action is attached to a widget. Attaching each action
    // to the window itself makes keys such as F9 work even for acExec, which createMenus puts in
    // no menu.
    addAction(a);
    m_actions.push_back({a, rule});
    return a;
}

QIcon TfMain::standardIcon(QStyle::StandardPixmap pixmap) const
{
    return style()->standardIcon(pixmap);
}

// The three create steps must come before connectActions, because its tables copy the action
// pointers as they are at that moment.
void TfMain::createActions()
{
    createFileActions();
    createDataActions();
    createEditActions();
    connectActions();
}

void TfMain::createFileActions()
{
    auto icon = [this](QStyle::StandardPixmap p) { return standardIcon(p); };
    const QString file = QStringLiteral("File"), editor = QStringLiteral("Editor");
    using R = TRule;
    makeAction(acFileNew, "acFileNew", file, tr("&New"), tr("Add new query"),
               QKeySequence(Qt::CTRL | Qt::Key_N), R::A, icon(QStyle::SP_FileIcon));
    makeAction(acFileOpen, "acFileOpen", file, tr("&Open"), tr("Open saved query"),
               QKeySequence(Qt::CTRL | Qt::Key_O), R::A, icon(QStyle::SP_DialogOpenButton));
    makeAction(acFileSave, "acFileSave", file, tr("&Save"), tr("Save query"),
               QKeySequence(Qt::CTRL | Qt::Key_S), R::A, icon(QStyle::SP_DialogSaveButton));
    makeAction(acFileSaveAs, "acFileSaveAs", file, tr("Save &As..."), tr("Save query as"), {}, R::A);
    makeAction(acSaveAll, "acSaveAll", file, tr("Sa&ve All"), tr("Save all queries"), {}, R::A);
    makeAction(acFileClose, "acFileClose", file, tr("&Close"), tr("Close query"),
               QKeySequence(Qt::CTRL | Qt::Key_F4), R::A, icon(QStyle::SP_DialogCloseButton));
    makeAction(acCloseAll, "acCloseAll", file, tr("C&lose All"), tr("Close all queries"), {}, R::A);
    makeAction(acExit, "acExit", file, tr("E&xit"), tr("Exit"), {}, R::Always,
               icon(QStyle::SP_TitleBarCloseButton));
    // The rules never turn this off; what F9 does on a page without a query is left to
    // acExecExecute.
    makeAction(acExec, "acExec", editor, tr("Execute"), tr("Execute query (F9)"), QKeySequence(Qt::Key_F9),
               R::Always, icon(QStyle::SP_MediaPlay));
    // The three insert actions share rule C: they need a name to take from the tree and a query
    // page to put it in.
    makeAction(acInsertName, "acInsertName", editor, tr("&Insert to Editor"),
               tr("Insert table name or field name to editor"), QKeySequence(Qt::Key_F5), R::C);
    makeAction(acInsertSelect, "acInsertSelect", editor, tr("Insert \"SELECT * FROM ...\""), {}, {}, R::C);
    makeAction(acInsertCount, "acInsertCount", editor, tr("Insert \"SELECT COUNT(*) FROM ...\""), {}, {},
               R::C);
}

void TfMain::createDataActions()
{
    auto icon = [this](QStyle::StandardPixmap p) { return standardIcon(p); };
    const QString data = QStringLiteral("Data");
    using R = TRule;
    // Connecting must stay possible with no session open, so it cannot depend on the connection as
    // acRefreshTree does.
    makeAction(acConnect, "acConnect", data, tr("Connect ..."), tr("Connect to DB"), {}, R::Always,
               icon(QStyle::SP_DriveNetIcon));
    makeAction(acRefreshTree, "acRefreshTree", data, tr("Refresh table tree"), tr("Refresh list of tables"),
               {}, R::B, icon(QStyle::SP_BrowserReload));
    makeAction(acGetAllTableList, "acGetAllTableList", data, tr("Get full table list"), {}, {}, R::Always);
    makeAction(acGetPatternTableList, "acGetPatternTableList", data, tr("Get table list for pattern"), {}, {},
               R::Always);
    makeAction(acLoadFromFile, "acLoadFromFile", data, tr("Load from file"), tr("Load data from text file"),
               {}, R::B, icon(QStyle::SP_ArrowUp));
    makeAction(acSaveResult, "acSaveResult", data, tr("Export to file"), tr("Export to file"), {}, R::B,
               icon(QStyle::SP_DialogSaveButton));
    // A starting state only: the next UpdateActions replaces it with whatever rule B says.
    acSaveResult->setEnabled(false);
    makeAction(acStopSaveRes, "acStopSaveRes", data, tr("Stop exporting"), tr("Stop exporting"), {},
               R::Always, icon(QStyle::SP_BrowserStop));
    // Its rule is Always, so visibility does the gating here: UpdateActions shows it only while an
    // export runs.
    acStopSaveRes->setVisible(false);
    // The caption names F9 but no key is set, because acExec already holds it. Qt treats one key
    // on two enabled window actions as ambiguous and triggers neither.
    makeAction(acRefreshData, "acRefreshData", data, tr("Refresh data (F9)"), tr("Refresh data (F9)"), {},
               R::B, icon(QStyle::SP_BrowserReload));
    acRefreshData->setEnabled(false);
    makeAction(acApplyUpdates, "acApplyUpdates", data, tr("ApplyUpdates"), tr("Apply updates"), {}, R::B,
               icon(QStyle::SP_DialogApplyButton));
    makeAction(acCancelUpdates, "acCancelUpdates", data, tr("CancelUpdates"), tr("Cancel updates"), {}, R::B,
               icon(QStyle::SP_DialogCancelButton));
    makeAction(acShowMemoView, "acShowMemoView", data, tr("Show/hide memo viewer"),
               tr("Show/hide memo viewer"), {}, R::Always, icon(QStyle::SP_FileDialogDetailedView));
    // Qt flips the check mark before it emits triggered, so the page's handler runs with the new
    // state already set.
    acShowMemoView->setCheckable(true);
    makeAction(acFilter, "acFilter", data, tr("Filter"), {}, {}, R::B,
               icon(QStyle::SP_FileDialogContentsView));
    acFilter->setVisible(false);
    acFilter->setEnabled(false);
}

void TfMain::createEditActions()
{
    auto icon = [this](QStyle::StandardPixmap p) { return standardIcon(p); };
    // Takes the icon from the desktop theme, with the style's own pixmap as the fallback. Cut and
    // paste below are looked up without a fallback, so they show no icon where the theme has none.
    auto theme = [this](const char* name, QStyle::StandardPixmap p) {
        return QIcon::fromTheme(QLatin1String(name), standardIcon(p));
    };
    const QString edit = QStringLiteral("Edit");
    using R = TRule;
    // All the actions with rule D take their state from m_editRouter, through the command that
    // connectActions pairs with each of them. A new one needs an entry in that table too, or
    // ruleEnabled keeps it disabled.
    makeAction(acEditUndo, "acEditUndo", edit, tr("&Undo"), {}, QKeySequence(Qt::ALT | Qt::Key_Backspace),
               R::D, theme("edit-undo", QStyle::SP_ArrowBack));
    makeAction(acEditRedo, "acEditRedo", edit, tr("R&edo"), {},
               QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace), R::D,
               theme("edit-redo", QStyle::SP_ArrowForward));
    makeAction(acEditCopy, "acEditCopy", edit, tr("&Copy"), {}, QKeySequence(Qt::CTRL | Qt::Key_C), R::D,
               theme("edit-copy", QStyle::SP_FileLinkIcon));
    makeAction(acEditCut, "acEditCut", edit, tr("Cu&t"), {}, QKeySequence(Qt::CTRL | Qt::Key_X), R::D,
               QIcon::fromTheme(QStringLiteral("edit-cut")));
    makeAction(acEditDel, "acEditDel", edit, tr("&Delete"), {}, QKeySequence(Qt::CTRL | Qt::Key_Delete), R::D,
               theme("edit-delete", QStyle::SP_TrashIcon));
    makeAction(acEditPaste, "acEditPaste", edit, tr("&Paste"), {}, QKeySequence(Qt::CTRL | Qt::Key_V), R::D,
               QIcon::fromTheme(QStringLiteral("edit-paste")));
    makeAction(acEditSelectAll, "acEditSelectAll", edit, tr("Select &All"), {},
               QKeySequence(Qt::CTRL | Qt::Key_A), R::D);
    makeAction(acFind, "acFind", edit, tr("&Find..."), {}, QKeySequence(Qt::CTRL | Qt::Key_F), R::D,
               theme("edit-find", QStyle::SP_FileDialogContentsView));
    makeAction(acReplace, "acReplace", edit, tr("&Replace..."), {}, QKeySequence(Qt::CTRL | Qt::Key_R), R::D);
    makeAction(acSearchAgain, "acSearchAgain", edit, tr("&Search again"), {}, QKeySequence(Qt::Key_F3), R::D);
    makeAction(acPreference, "acPreference", QString(), tr("&Preference"), {}, {}, R::Always);
    makeAction(acAbout, "acAbout", QString(), tr("&About"), tr("Information about program"), {}, R::Always,
               icon(QStyle::SP_MessageBoxInformation));
}

void TfMain::connectActions()
{
    // std::invoke, not ->*: GCC 12 with -fsanitize=undefined takes the closure for the window when
    // ->* is applied to a member reached through a lambda's captured this, and the call crashes.
    auto page = [this](void (TfDataPage::*handler)()) {
        // PageData is read through this on each call, so the returned closure stores the method
        // and not the page.
        return [this, handler] { std::invoke(handler, PageData); };
    };
    // Pairs each action with its work. acRefreshTree and acGetAllTableList run the same handler
    // but differ in their rules: the first needs a connection, the second is always on.
    const std::pair<QAction*, std::function<void()>> handlers[] = {
        {acFileNew, [this] { m_files->acFileNewExecute(); }},
        {acFileOpen, [this] { m_files->acFileOpenExecute(); }},
        {acFileSave, [this] { m_files->acFileSaveExecute(); }},
        {acFileSaveAs, [this] { m_files->acFileSaveAsExecute(); }},
        {acSaveAll, [this] { m_files->acSaveAllExecute(); }},
        {acFileClose, [this] { m_files->acFileCloseExecute(); }},
        {acCloseAll, [this] { m_files->acCloseAllExecute(); }},
        {acExit, nullptr},
        {acExec, [this] { acExecExecute(); }},
        {acInsertName, [this] { acInsertNameExecute(); }},
        {acInsertSelect, [this] { acInsertSelectExecute(); }},
        {acInsertCount, [this] { acInsertCountExecute(); }},
        {acConnect, [this] { acConnectExecute(); }},
        {acRefreshTree, [this] { acRefreshTreeExecute(); }},
        {acGetAllTableList, [this] { acRefreshTreeExecute(); }},
        {acGetPatternTableList, [this] { acGetPatternTableListExecute(); }},
        {acShowMemoView, page(&TfDataPage::acShowMemoViewExecute)},
        {acStopSaveRes, page(&TfDataPage::acStopSaveResExecute)},
        {acRefreshData, page(&TfDataPage::acRefreshDataExecute)},
        {acApplyUpdates, page(&TfDataPage::acApplyUpdatesExecute)},
        {acCancelUpdates, page(&TfDataPage::acCancelUpdatesExecute)},
        {acSaveResult, page(&TfDataPage::acSaveResultExecute)},
        {acLoadFromFile, page(&TfDataPage::acLoadFromFileExecute)},
        {acPreference, [this] { acPreferenceExecute(); }},
        {acAbout, [this] { acAboutExecute(); }},
    };
    for (const auto& [action, handler] : handlers) {
        // An empty std::function tests false. That skips acExit, which is connected on its own
        // below and so runs without the rule check.
        if (!handler)
            continue;
        // The copies in the capture are needed twice over: C++17 does not let a lambda capture
        // structured bindings by name, and the local table is gone by the time an action fires.
        connect(action, &QAction::triggered, this, [this, action = action, handler = handler] {
            // A state that went stale since the last idle refresh must not run the work.
            for (const TActionDef& d : m_actions)
                if (d.action == action && !ruleEnabled(action, d.rule))
                    return;
            handler();
        });
    }
    // QWidget::close goes through closeEvent, so the window can still refuse to close.
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    using C = TEditCommand;
    // Kept as a member because it serves two readers: the loop below, which connects each action
    // to its command, and ruleEnabled, which finds the command for rule D. Until it is filled,
    // every action with rule D counts as disabled.
    m_editCommands = {{acEditUndo, C::Undo},           {acEditRedo, C::Redo},
                      {acEditCopy, C::Copy},           {acEditCut, C::Cut},
                      {acEditDel, C::Delete},          {acEditPaste, C::Paste},
                      {acEditSelectAll, C::SelectAll}, {acFind, C::Find},
                      {acReplace, C::Replace},         {acSearchAgain, C::SearchAgain}};
    for (const auto& [action, command] : m_editCommands)
        connect(action, &QAction::triggered, this, [this, command = command] { m_editRouter->run(command); });
}

// Needs the finished actions, so createActions has to run first. The menus share the same QAction
// objects, which is why one setEnabled or setVisible shows in the menu bar and in the popups
// alike.
void TfMain::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* m = bar->addMenu(tr("&DataBase"));
    m->addActions({acConnect, acRefreshTree});
    m = bar->addMenu(tr("&File"));
    m->addActions({acFileNew, acFileOpen, acFileSave, acFileSaveAs, acSaveAll, acFileClose, acCloseAll});
    m->addSeparator();
    m->addAction(acExit);
    m = bar->addMenu(tr("&Edit"));
    m->addActions({acEditUndo, acEditRedo});
    m->addSeparator();
    m->addActions({acEditCopy, acEditCut, acEditDel, acEditPaste});
    m->addSeparator();
    m->addAction(acEditSelectAll);
    m->addSeparator();
    m->addActions({acFind, acReplace, acSearchAgain});
    m = bar->addMenu(tr("&Options"));
    m->addAction(acPreference);
    m = bar->addMenu(QStringLiteral("?"));
    m->addAction(acAbout);

    TreePoupupMenu = new QMenu(this);
    TreePoupupMenu->setObjectName(QStringLiteral("TreePoupupMenu"));
    TreePoupupMenu->addActions({acEditCopy, acInsertName, acInsertSelect, acInsertCount});
    // This only marks the entry as the default one in the menu; it does not bind a double-click in
    // the tree to it.
    TreePoupupMenu->setDefaultAction(acInsertName);
    TreePoupupMenu->addSeparator();
    TreePoupupMenu->addAction(acLoadFromFile);
    TreePoupupMenu->addSeparator();
    TreePoupupMenu->addAction(acRefreshTree);

    EditPopup = new QMenu(this);
    EditPopup->setObjectName(QStringLiteral("EditPopup"));
    EditPopup->addActions({acEditUndo, acEditRedo});
    EditPopup->addSeparator();
    EditPopup->addActions({acEditCopy, acEditCut, acEditDel, acEditPaste});
    EditPopup->addSeparator();
    EditPopup->addAction(acEditSelectAll);
    EditPopup->addSeparator();
    EditPopup->addActions({acFind, acReplace, acSearchAgain});

    RefreshPopup = new QMenu(this);
    RefreshPopup->setObjectName(QStringLiteral("RefreshPopup"));
    RefreshPopup->addActions({acGetAllTableList, acGetPatternTableList});

    NilPopup = new QMenu(this);
    NilPopup->setObjectName(QStringLiteral("NilPopup"));

    // The search is recursive, so it finds the menu bar's menus as well as the popups. It has to
    // stay last: a menu created after this loop would open with whatever states the last refresh
    // left.
    for (QMenu* menu : findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &TfMain::UpdateActions);
}

// The one place that decides whether an action is on. UpdateActions, runAction and the check
// before each handler all ask it, so a new condition added here holds for menus, shortcuts and
// calls from code. It only reads state, and can be called at any time once the pages exist.
bool TfMain::ruleEnabled(QAction* a, TRule rule) const
{
    // Query pages start at FirstQueryPage and the tabs before it are fixed. Were it 2, index 1
    // would give false and index 2 true.
    const bool queryActive = PageControl->currentIndex() >= FirstQueryPage;
    const bool connected = m_dm.MainSession.connected();
    switch (rule) {
    case TRule::Always:
        return true;
    case TRule::A:
        // These two concern all queries, so it is enough that one exists, whichever tab is in
        // front. A page at index FirstQueryPage exists exactly when the count is greater than that
        // index.
        if (a == acCloseAll || a == acSaveAll)
            return PageControl->count() > FirstQueryPage;
        // New and open depend on the connection, not on the tab in front; save, save as and close
        // fall through and need an active query page.
        if (a == acFileNew || a == acFileOpen)
            return connected;
        return queryActive;
    case TRule::B:
        // Pending changes decide here, so both go off again once the count is back at zero.
        if (a == acApplyUpdates || a == acCancelUpdates)
            return PageData->dataChangeCount() > 0;
        if (a == acRefreshTree)
            return connected;
        // The selected tree node is what counts, so loading is possible without any data open.
        if (a == acLoadFromFile)
            return selectedNode() != nullptr;
        // Stays off while an export runs, so a second one cannot be started from here on top of
        // the first.
        if (a == acSaveResult)
            return !PageData->dataExportRunning() && PageData->dataOpen();
        // What is left of rule B, such as acRefreshData, needs open data.
        return PageData->dataOpen();
    case TRule::C:
        return selectedNode() != nullptr && queryActive;
    case TRule::D:
        for (const auto& [action, command] : m_editCommands)
            if (action == a)
                return m_editRouter->enabled(command);
        return false;
    }
    // Every case above returns, so only a rule value without a case gets here, and it counts as
    // disabled.
    return false;
}

// Overwrites the enabled state of every action in m_actions. A setEnabled made elsewhere lasts
// only until the next call, so a lasting condition belongs in ruleEnabled.
void TfMain::UpdateActions()
{
    for (const TActionDef& d : m_actions)
        d.action->setEnabled(ruleEnabled(d.action, d.rule));
    acStopSaveRes->setVisible(PageData->dataExportRunning());
}

// Runs an action from code as if the user had chosen it. The state is worked out afresh first, as
// the last refresh may be out of date. True means the action was triggered, not that its work
// succeeded. The pointer must not be null.
bool TfMain::runAction(QAction* action)
{
    for (const TActionDef& d : m_actions)
        if (d.action == action)
            action->setEnabled(ruleEnabled(action, d.rule));
    // An action that is not in m_actions is judged by the state it already has.
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace quillmark
