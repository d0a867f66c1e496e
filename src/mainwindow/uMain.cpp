/*
 * Builds the main window around a table tree and a page control, and routes what happens in one to
 * the other. A page change runs PageControlChange, which refills the page shown, the status panels
 * and the run indicator; a new tree selection refills only the Info or Data page in front. Changes
 * the window makes itself raise m_quietPages, so those steps are skipped and whoever made the
 * change sees to them. Commands mostly go through runAction, so the enabling rules hold for calls
 * from code too. Query tabs are counted, found and closed through m_files, which needs the
 * finished page control.
 */
#include "mainwindow/uMain.h"

#include "app/TBusyCursor.h"
#include "app/TPrompts.h"
#include "app/UFontRecord.h"
#include "app/UPanelLook.h"
#include "app/uDM.h"
#include "base/TError.h"
#include "connections/uLogin.h"
#include "data/TfDataPage.h"
#include "export/uParamQResult.h"
#include "mainwindow/TEditRouter.h"
#include "mainwindow/TRunIndicator.h"
#include "mainwindow/TStatusPanels.h"
#include "mainwindow/uAbout.h"
#include "mainwindow/uPrefDlg.h"
#include "query/TRunStatus.h"
#include "query/TSynEdit.h"
#include "schema/TTableTree.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// The alias is appended, so a connection to "sales" gives "Quillmark v2.1 DBX - sales".
const QString Caption = QStringLiteral("Quillmark v2.1 DBX - ");

} // namespace

TfMain::TfMain(TDM& dm, TPrompts& prompts, QWidget* parent)
    : QMainWindow(parent)
    , m_dm(dm)
    , m_prompts(prompts)
    , m_resDir(dm.settings.read(settings::ResDir))
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Quillmark"));
    setMinimumWidth(540);
    // Without a window manager "maximised" means nothing, so start at the screen's size.
    resize(screen() ? screen()->availableGeometry().size() : QSize(1100, 720));

    // The order matters: the layout puts actions on the toolbar and hands actions, RefreshPopup
    // and EditPopup to the widgets it creates, so they must exist by then.
    createActions();
    createMenus();
    createLayout();
    TQueryFileCommands::THooks hooks;
    hooks.createTab = [this] { return CreateQueryTab(); };
    hooks.pagesChanged = [this] { PageControlChange(); };
    // Made after createLayout, since this and the edit router take references to widgets created
    // there.
    m_files = std::make_unique<TQueryFileCommands>(*PageControl, *this, m_prompts, m_quietPages,
                                                   dm.settings.read(settings::QueryDir), std::move(hooks));
    m_editRouter = std::make_unique<TEditRouter>(*this, m_prompts, *TreeView, *PageData->GridData,
                                                 *PageData->MemoView, *MemoInfo);

    // Creation, in its order.
    m_nextQueryNumber = 1;
    setStatusText(0, m_dm.CurrentUser + QLatin1Char('@') + m_dm.CurrentAlias);
    setWindowTitle(Caption + m_dm.CurrentAlias);
    // The Data page took its read-only flag from Options/ReadOnlyDataTab.
    PageData->applyDataFont(font());
    m_treeWidth = m_dm.settings.read(settings::TreeViewWidth);
    Splitter1->setSizes({m_treeWidth, 100000});
    if (m_dm.settings.read(TBoolSetting{settings::ShowDataMemoView.section, settings::ShowDataMemoView.key,
                                        acShowMemoView->isChecked()}))
        runAction(acShowMemoView);

    // The idle refresh of the enabling rules.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfMain::UpdateActions);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The rules are worked out once now, as aboutToBlock comes only when the event loop first goes
    // idle.
    UpdateActions();
}

TfMain::~TfMain()
{
    // The Data page's query runs on the main session: it goes first.
    PageData->acStopSaveResExecute();
    // The page closes its rows before the main session they were read through is disconnected.
    PageData->CloseDataPage();
    DisconnectMainSession(m_dm);
    TreeView->clearTree();
    for (int i = PageControl->count() - 1; i >= FirstQueryPage; --i)
        if (TfQuery* tab = queryTab(i))
            tab->ReleaseQueryTab();
    // A window that was never shown was never laid out, so its panel width means nothing; the
    // width read at creation is then written back unchanged.
    if (m_shownOnce)
        m_treeWidth = PanelTreeView->width();
    if (m_shownOnce)
        PageData->keepMemoHeight();
    // Nothing may leave a destructor: a failed write shows its box and the program ends.
    try {
        m_dm.settings.write(settings::TreeViewWidth, m_treeWidth);
        m_dm.settings.write(settings::DataMemoViewHeight, PageData->memoHeight());
        m_dm.settings.write(settings::ShowDataMemoView, acShowMemoView->isChecked());
    } catch (const std::exception& e) {
        m_prompts.defaultError(errorText(e));
    }
}

void TfMain::createLayout()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    // A splitter places its children in the order they arrive, so the tree panel comes first: it
    // stands at the left and is index 0 in the stretch factors below.
    createTreePanel();

    PageControl = new QTabWidget(Splitter1);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Extra width goes to the pages, so the tree panel keeps its width when the window grows.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    PageInfo = new QWidget;
    PageInfo->setObjectName(QStringLiteral("PageInfo"));
    {
        auto* l = new QVBoxLayout(PageInfo);
        l->setContentsMargins(0, 0, 0, 0);
        MemoInfo = new QPlainTextEdit(PageInfo);
        MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
        MemoInfo->setReadOnly(true);
        MemoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
        MemoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoInfo->setFont(TSynEdit::defaultFont());
        l->addWidget(MemoInfo);
    }
    // Info must be added first and Data second: the handlers test for page 0 and page 1 by number,
    // and FirstQueryPage is 2.
    PageControl->addTab(PageInfo, tr("Info"));

    createDataPage();

    // Right-clicking the fixed pages shows the empty NilPopup, which means nothing.
    PageInfo->setContextMenuPolicy(Qt::PreventContextMenu);
    MemoInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the point in its viewport's coordinates, so it is mapped from the
    // viewport and not from the memo itself.
    connect(MemoInfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { EditPopup->popup(MemoInfo->viewport()->mapToGlobal(p)); });

    createStatusBar();
    // Connected only after both fixed pages were added: the first addTab changes the current page,
    // and PageControlChange would then look for query tabs through m_files, which does not exist
    // yet.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (m_quietPages == 0)
            PageControlChange();
    });
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChange(selectedNode()); });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { m_treeWidth = PanelTreeView->width(); });
}

void TfMain::createStatusBar()
{
    StatusBar = new TStatusPanels(this);
    setStatusBar(StatusBar);
    RunIndicator = StatusBar->runIndicator();
}

void TfMain::createTreePanel()
{
    PanelTreeView = new QWidget(Splitter1);
    PanelTreeView->setObjectName(QStringLiteral("PanelTreeView"));
    QVBoxLayout* l = MakeColumn(PanelTreeView);
    ToolBar1 = MakeToolBar(PanelTreeView, "ToolBar1");
    ToolBar1->addAction(acConnect);
    btnRefreshTree = new QToolButton(ToolBar1);
    btnRefreshTree->setObjectName(QStringLiteral("btnRefreshTree"));
    btnRefreshTree->setDefaultAction(acRefreshTree);
    btnRefreshTree->setMenu(RefreshPopup);
    btnRefreshTree->setPopupMode(QToolButton::MenuButtonPopup);
    btnRefreshTree->setAutoRaise(true);
    ToolBar1->addWidget(btnRefreshTree);
    ToolBar1->addSeparator();
    ToolBar1->addActions({acFileNew, acFileOpen, acFileSave});
    ToolBar1->addSeparator();
    l->addWidget(ToolBar1);

    createTree(PanelTreeView);
    l->addWidget(TreeView, 1);
}

void TfMain::createTree(QWidget* panel)
{
    // What the tree reads from the database also feeds m_catalog, the one catalog that the editors
    // of all query tabs complete from.
    TTableTree::TNamesFeed feed;
    feed.tablesListed = [this](const QStringList& tables) {
        m_catalog.setTables(m_dm.MainSession.config(), tables);
    };
    feed.fieldsRead = [this](const QString& table, const QStringList& fields) {
        m_catalog.setFields(table, fields);
    };
    TreeView = new TTableTree(m_dm, m_prompts, std::move(feed), panel);
    connect(TreeView, &TTableTree::nameDoubleClicked, this, [this] { runAction(acInsertName); });
    connect(TreeView, &TTableTree::listedEmpty, this, [this] { MemoInfo->clear(); });
    connect(TreeView, &TTableTree::contextMenuAt, this, [this](const QPoint& p) {
        // The rules are evaluated before the menu opens, so its items match the present selection
        // and not the one at the last idle moment.
        UpdateActions();
        TreePoupupMenu->popup(p);
    });
}

// Needs the tree to exist already, as a table kept by the page is selected there again.
void TfMain::createDataPage()
{
    PageData = new TfDataPage(m_dm, m_prompts,
                              {acRefreshData, acFilter, acSaveResult, acStopSaveRes, acApplyUpdates,
                               acCancelUpdates, acShowMemoView},
                              EditPopup);
    PageControl->addTab(PageData, tr("Data"));
    PageData->setExportAsker([this](const QString& proposed, QString& fileName, bool& dos) {
        return askExportTarget(proposed, fileName, dos);
    });
    connect(PageData, &TfDataPage::sortRequested, this,
            [this](const QString& field) { showSelectedRows(field); });
    connect(PageData, &TfDataPage::tableKept, TreeView, &TTableTree::selectTable);
    connect(PageData, &TfDataPage::activityChanged, this, [this] {
        const QString& text = PageData->activityText();
        // An empty text clears the panel whichever page is in front. Any other text from a hidden
        // Data page is dropped here and shown by PageControlChange once that page is opened.
        if (PageControl->currentIndex() == 1 || text.isEmpty())
            setStatusText(2, text);
        UpdateActions();
    });
}

void TfMain::showSelectedRows(const QString& sortField)
{
    // The sort clause is shown only when the rows were opened; otherwise panel 1 keeps what it
    // had.
    if (PageData->OpenTableRows(TreeView->selectedTable(), sortField))
        setStatusText(1, PageData->dataStatement().sortClause());
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // exchange returns the old value while setting the flag, so the first show gives false and
    // runs FormShow, and later shows give true and skip it. The destructor reads the same flag.
    if (!std::exchange(m_shownOnce, true))
        FormShow();
}

void TfMain::FormShow()
{
    // Every page laid out once, then Info, without the page-change steps.
    TQuietPages quiet(m_quietPages);
    for (int i = 0; i < PageControl->count(); ++i) {
        PageControl->setCurrentIndex(i);
        if (QLayout* l = PageControl->widget(i)->layout())
            l->activate();
    }
    PageControl->setCurrentIndex(0);
}

bool TfMain::event(QEvent* event)
{
    if (event->type() == CloseQueryTabEvent) {
        // Closing goes through the action, so nothing is closed when its rule disables it at that
        // moment.
        runAction(acFileClose);
        return true;
    }
    return QMainWindow::event(event);
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // Asked first, so that Cancel leaves every job and tab as it was.
    if (!PageData->settleDataChanges()) {
        event->ignore();
        return;
    }
    runAction(acStopSaveRes);
    // Only a Close All run by this request can refuse it: once no tab is left the window
    // closes, even after an earlier cancelled save.
    if (queryTabCount() > 0) {
        runAction(acCloseAll);
        // Both tests are needed. A cancelled save leaves the outcome at -1; but if the action came
        // out disabled nothing ran, and an outcome of 0 from an earlier save must not close the
        // window over open tabs.
        if (m_files->saveOutcome() != 0 || queryTabCount() > 0) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

QString TfMain::statusText(int panel) const
{
    return StatusBar->text(panel);
}

void TfMain::setStatusText(int panel, const QString& text)
{
    StatusBar->setText(panel, text);
}

// This and queryTab go through m_files, so neither may be called before the constructor has
// created it.
int TfMain::queryTabCount() const
{
    return m_files->queryTabCount();
}

TfQuery* TfMain::queryTab(int pageIndex) const
{
    return m_files->queryTab(pageIndex);
}

TfQuery* TfMain::activeQueryTab() const
{
    return queryTab(PageControl->currentIndex());
}

QTreeWidgetItem* TfMain::selectedNode() const
{
    return TreeView->selectedNode();
}

// The tab is built off screen and joins the page control only once its session is connected, so a
// failure leaves no trace in the window. The number advances only on success: if Query3 cannot
// connect, the next attempt is Query3 again.
bool TfMain::CreateQueryTab()
{
    auto sheet = std::make_unique<QWidget>();
    sheet->setObjectName(QStringLiteral("tsQuery%1").arg(m_nextQueryNumber));
    auto* frame = new TfQuery(m_dm, m_prompts, EditPopup, sheet.get());
    frame->setObjectName(QStringLiteral("fQuery"));
    auto* l = new QVBoxLayout(sheet.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(frame);
    frame->InitQueryTab();
    frame->setCompletionCatalog(&m_catalog);
    if (!ConnectQuerySession(m_dm, m_prompts, frame->session()))
        return false; // the sheet and its frame go with `sheet`

    // Adding and selecting the tab would otherwise run the page-change steps in the middle of
    // creation.
    TQuietPages quiet(m_quietPages);
    // release hands the sheet to the page control, which owns it from here on.
    const int index = PageControl->addTab(sheet.release(), QStringLiteral("Query%1").arg(m_nextQueryNumber));
    PageControl->setCurrentIndex(index);
    ++m_nextQueryNumber;
    frame->Editor->setFocus();
    // A tab in the background may go on working, so its text reaches the panel only while it is
    // the active one.
    connect(frame, &TfQuery::activityChanged, this, [this, frame] {
        if (activeQueryTab() == frame)
            setStatusText(2, frame->activityText());
    });
    // The page is remembered by its widget, as its index moves when an earlier tab closes: page 4
    // becomes 3. The export asker looks the index up when it is called and so proposes the tab's
    // title of that moment.
    QWidget* page = PageControl->widget(index);
    // The quiet page change skipped PageControlChange, so the indicator is pointed at the new tab
    // here.
    showPageRunStatus();
    frame->setExportAsker([this, page](QString& fileName, bool& dos) {
        return askExportTarget(PageControl->tabText(PageControl->indexOf(page)), fileName, dos);
    });
    return true;
}

bool TfMain::askExportTarget(const QString& proposed, QString& fileName, bool& dos)
{
    return AskExportTarget(m_prompts, this, m_resDir, proposed, fileName, dos);
}

void TfMain::PageControlChange()
{
    // The sort clause belongs to the Data page alone; showSelectedRows puts it back when that page
    // is the one shown.
    setStatusText(1, QString());
    const int index = PageControl->currentIndex();
    if (index == 1) {
        showSelectedRows();
        // Read after the rows were requested, so it is the text that the request left behind.
        setStatusText(2, PageData->activityText());
    } else if (index == 0) {
        ShowNodeInfo(selectedNode());
        setStatusText(2, QString());
    } else if (TfQuery* tab = activeQueryTab()) {
        setStatusText(2, tab->activityText());
    }
    showPageRunStatus();
}

void TfMain::showPageRunStatus()
{
    const int index = PageControl->currentIndex();
    TfQuery* tab = activeQueryTab();
    // The Data page and each query tab have a run status of their own; with neither in front the
    // indicator gets null and goes blank.
    RunIndicator->setSource(index == 1 ? &PageData->dataRunStatus() : tab ? &tab->runStatus() : nullptr);
}

// With a query tab in front nothing is done: PageControlChange reads the selection anew when the
// Info or Data page is next opened.
void TfMain::TreeViewChange(QTreeWidgetItem* node)
{
    const int index = PageControl->currentIndex();
    if (index == 1) {
        showSelectedRows();
    } else if (index == 0)
        ShowNodeInfo(node);
}

void TfMain::ShowNodeInfo(QTreeWidgetItem* node)
{
    // A node without a report leaves the text already on the page as it is.
    if (const std::optional<QString> report = TreeView->nodeReport(node))
        MemoInfo->setPlainText(*report);
}

void TfMain::acExecExecute()
{
    const int index = PageControl->currentIndex();
    if (index == 1) {
        runAction(acRefreshData);
    } else if (TfQuery* tab = activeQueryTab()) {
        // A tab runs one thing at a time, so the command is ignored while its statement or export
        // is still going.
        if (!tab->isExecuting() && !tab->isExporting())
            tab->ExecuteQuery();
    }
}

void TfMain::acInsertNameExecute()
{
    TfQuery* tab = activeQueryTab();
    QTreeWidgetItem* node = selectedNode();
    // A double click in the tree also ends here, so the name is inserted only while the tab's
    // tsQuery sheet is in front.
    if (tab && node && tab->pcQuery->currentWidget() == tab->tsQuery)
        tab->InsertAtCaret(node->text(0));
}

void TfMain::acInsertSelectExecute()
{
    TfQuery* tab = activeQueryTab();
    // The trailing blank lets typing go on at once: a statement name of orders gives "SELECT *
    // FROM orders " at the caret.
    if (QTreeWidgetItem* node = selectedNode(); tab && node)
        tab->InsertAtCaret(QStringLiteral("SELECT * FROM ") + TreeView->statementName(node)
                           + QLatin1Char(' '));
}

void TfMain::acInsertCountExecute()
{
    TfQuery* tab = activeQueryTab();
    if (QTreeWidgetItem* node = selectedNode(); tab && node)
        tab->InsertAtCaret(QStringLiteral("SELECT COUNT(*) FROM ") + TreeView->statementName(node)
                           + QLatin1Char(' '));
}

// Asks everything that can be declined first, then empties the window, and only then connects; a
// declined login or unsettled changes therefore leave the present connection and pages untouched.
void TfMain::acConnectExecute()
{
    QString alias, user, password;
    if (!ExecuteLogin(m_dm.settings, m_prompts, alias, user, password))
        return;
    // After a lost connection the Data page waits for its own database, cached changes and
    // all; else the changes still go to the database they were read from.
    const bool keepRows = PageData->dataOpen() && !m_dm.MainSession.connected() && alias == m_dm.CurrentAlias;
    if (!keepRows && !PageData->settleDataChanges())
        return;
    TreeView->clearTree();
    MemoInfo->clear();
    if (!keepRows)
        PageData->CloseDataPage();
    else
        PageData->releaseDataRows();
    runAction(acStopSaveRes);
    for (int i = FirstQueryPage; i < PageControl->count(); ++i)
        if (TfQuery* tab = queryTab(i))
            tab->ReleaseQueryTab();
    // The tree, the Info page and the query tabs have been cleared or released by now, and a
    // failed connection does not bring them back.
    if (!ConnectMainSession(m_dm, m_prompts, alias, user, password))
        return;
    if (keepRows)
        PageData->reopenDataRows();
    setStatusText(0, m_dm.CurrentUser + QLatin1Char('@') + m_dm.CurrentAlias);
    setWindowTitle(Caption + m_dm.CurrentAlias);
    // Lets the new title and the emptied tree be painted before the tables are loaded.
    QCoreApplication::processEvents();
    if (m_dm.settings.read(settings::LoadTableTree))
        TreeView->LoadTables(QString(), true);
}

void TfMain::acRefreshTreeExecute()
{
    TreeView->refreshTree(QString(), true);
}

void TfMain::acGetPatternTableListExecute()
{
    TreeView->acGetPatternTableListExecute();
}

void TfMain::acPreferenceExecute()
{
    // The preferences reach the open pages only when the dialog was accepted.
    TfPrefDlg dialog(m_dm.settings, m_prompts, this);
    if (m_prompts.execDialog(dialog) == QDialog::Accepted)
        ApplyPreferences();
}

void TfMain::ApplyPreferences()
{
    PageData->ApplyPreferences(font());
    for (int i = PageControl->count() - 1; i >= FirstQueryPage; --i) {
        TfQuery* tab = queryTab(i);
        if (!tab)
            continue;
        // Loaded anew for each tab, because that tab's own present font is passed along with the
        // setting.
        TFontRecord editor;
        m_dm.settings.loadFont(QString::fromLatin1(settings::EditorFont), editor,
                               fromQFont(tab->Editor->font()));
        tab->Editor->setFont(toQFont(editor));
        TFontRecord data;
        m_dm.settings.loadFont(QString::fromLatin1(settings::DataFont), data, fromQFont(tab->font()));
        tab->DBGrid->setFont(toQFont(data));
    }
}

void TfMain::acAboutExecute()
{
    TfAbout about(this);
    m_prompts.execDialog(about);
}

} // namespace quillmark
