#pragma once

#include "data/TfDataPage.h"
#include "mainwindow/TEditRouter.h"
#include "mainwindow/TQueryFileCommands.h"
#include "mainwindow/TStatusPanels.h"
#include "query/TCompletionCatalog.h"
#include "query/uFind.h"
#include "query/uQuery.h"
#include "schema/TTableTree.h"

#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QStyle>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;

namespace quillmark {

class TDM;
class TPrompts;
class TRunIndicator;
class TfQuery;

// The main window: its frame (the table tree's panel, then the Info page, the Data page and the
// query tabs in a page control, and the status bar), the menus and the actions with their enabling
// rules; it wires the pages together. Owns the pages and tabs; borrows the data module and the
// prompter. GUI thread only.
class TfMain final : public QMainWindow {
    Q_OBJECT
public:
    // The enabling rules of the actions.
    enum class TRule { Always, A, B, C, D };

    TfMain(TDM& dm, TPrompts& prompts, QWidget* parent = nullptr);
    ~TfMain() override;

    QWidget* PanelTreeView = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnRefreshTree = nullptr;
    TTableTree* TreeView = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* PageInfo = nullptr;
    QPlainTextEdit* MemoInfo = nullptr;
    TfDataPage* PageData = nullptr;
    TStatusPanels* StatusBar = nullptr;
    // At the status bar's right: what the current page runs, or ran last.
    TRunIndicator* RunIndicator = nullptr;

    QMenu* TreePoupupMenu = nullptr;
    QMenu* EditPopup = nullptr;
    QMenu* RefreshPopup = nullptr;
    QMenu* NilPopup = nullptr;

    QAction* acFileNew = nullptr;
    QAction* acFileOpen = nullptr;
    QAction* acFileSave = nullptr;
    QAction* acFileSaveAs = nullptr;
    QAction* acSaveAll = nullptr;
    QAction* acFileClose = nullptr;
    QAction* acCloseAll = nullptr;
    QAction* acExit = nullptr;
    QAction* acExec = nullptr;
    QAction* acInsertName = nullptr;
    QAction* acInsertSelect = nullptr;
    QAction* acInsertCount = nullptr;
    QAction* acConnect = nullptr;
    QAction* acRefreshTree = nullptr;
    QAction* acGetAllTableList = nullptr;
    QAction* acGetPatternTableList = nullptr;
    QAction* acLoadFromFile = nullptr;
    QAction* acSaveResult = nullptr;
    QAction* acStopSaveRes = nullptr;
    QAction* acRefreshData = nullptr;
    QAction* acApplyUpdates = nullptr;
    QAction* acCancelUpdates = nullptr;
    QAction* acShowMemoView = nullptr;
    QAction* acFilter = nullptr;
    QAction* acEditUndo = nullptr;
    QAction* acEditRedo = nullptr;
    QAction* acEditCopy = nullptr;
    QAction* acEditCut = nullptr;
    QAction* acEditDel = nullptr;
    QAction* acEditPaste = nullptr;
    QAction* acEditSelectAll = nullptr;
    QAction* acFind = nullptr;
    QAction* acReplace = nullptr;
    QAction* acSearchAgain = nullptr;
    QAction* acPreference = nullptr;
    QAction* acAbout = nullptr;

    // Recomputes every action's enabled state; runs whenever the event loop goes idle.
    void UpdateActions();
    // Evaluates the action's rule, then runs it when it came out enabled (as a shortcut would).
    bool runAction(QAction* action);

    // Creates, connects and shows a query tab; false (and no tab) when its session failed.
    bool CreateQueryTab();
    void PageControlChange();
    // The indicator follows the active page.
    void showPageRunStatus();
    int queryTabCount() const;
    TfQuery* queryTab(int pageIndex) const;
    TfQuery* activeQueryTab() const;
    int nextQueryNumber() const { return m_nextQueryNumber; }
    // New, Open, Save, Save As, Save All, Close and Close All on the query tabs.
    TQueryFileCommands& fileCommands() { return *m_files; }

    // Status bar panels 0 to 2.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // Puts the node's report on the Info page.
    void ShowNodeInfo(QTreeWidgetItem* node);

    // Cleared once a Find or Replace dialog has been confirmed; Search again needs it cleared.
    void setNoSearchYet(bool on) { m_editRouter->setSearchedOnce(!on); }

    // Menu and toolbar handlers.
    void acExecExecute();
    void acInsertNameExecute();
    void acInsertSelectExecute();
    void acInsertCountExecute();
    void acConnectExecute();
    void acRefreshTreeExecute();
    void acGetPatternTableListExecute();
    void acPreferenceExecute();
    void acAboutExecute();

    // The Data page shows the selected table's rows (sorted by the field when one is given) and
    // its sort clause goes to status panel 1.
    void showSelectedRows(const QString& sortField = QString());

    void TreeViewChange(QTreeWidgetItem* node);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TActionDef {
        QAction* action;
        TRule rule;
    };

    QAction* makeAction(QAction*& member, const char* name, const QString& category, const QString& caption,
                        const QString& hint, const QKeySequence& key, TRule rule, const QIcon& icon = {});
    QIcon standardIcon(QStyle::StandardPixmap pixmap) const;
    void createActions();
    void createFileActions();
    void createDataActions();
    void createEditActions();
    void connectActions();
    void createLayout();
    void createMenus();
    bool ruleEnabled(QAction* action, TRule rule) const;
    QTreeWidgetItem* selectedNode() const;
    // The save dialog, the replace question and the format question of an export.
    bool askExportTarget(const QString& proposed, QString& fileName, bool& dos);
    void ApplyPreferences();
    void FormShow();
    void createDataPage();
    void createTreePanel();
    void createStatusBar();
    void createTree(QWidget* panel);

    TDM& m_dm;
    TPrompts& m_prompts;
    std::vector<TActionDef> m_actions;
    std::vector<std::pair<QAction*, TEditCommand>> m_editCommands;
    std::unique_ptr<TQueryFileCommands> m_files;
    std::unique_ptr<TEditRouter> m_editRouter; // the Edit menu's commands on the focused control
    TCompletionCatalog m_catalog;              // what the query editors complete
    int m_nextQueryNumber = 1;
    bool m_shownOnce = false;
    int m_quietPages = 0; // page changes made by the window itself run no page-change steps
    int m_treeWidth = 257;
    QString m_resDir; // Options/ResDir as it was when the window was created
};

} // namespace quillmark
