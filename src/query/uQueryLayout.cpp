// How a query tab is put together: its tool bar, its pages, the result pane, the menus and the
// signals between them. What the controls do is in uQuery.cpp.
#include "query/uQuery.h"

#include "base/TError.h"
#include "app/TPrompts.h"
#include "app/UNavigator.h"
#include "app/UFontRecord.h"
#include "app/UGridLook.h"
#include "app/uDM.h"
#include "connections/uLogin.h"
#include "export/TSaveThread.h"
#include "query/TCompletionCatalog.h"
#include "query/TParamPage.h"
#include "query/TQueryRun.h"
#include "query/TResultModel.h"
#include "query/TSynEdit.h"
#include "query/UQueryDocument.h"
#include "query/USqlText.h"

#include <QApplication>
#include <QCollator>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace quillmark {

namespace {

// Makes a button owned by the bar and appends it, so the order of calls is the order on screen.
// The hint serves as tool tip and as status bar text.
QToolButton* toolButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& hint,
                        bool checkable = false)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    // A click leaves the keyboard focus where it was, so the user can go on typing in the editor
    // after pressing a button.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

QIcon stdIcon(QWidget* w, QStyle::StandardPixmap p)
{
    // The widget goes along so that a style can suit the icon to it.
    return w->style()->standardIcon(p, nullptr, w);
}

} // namespace

// Runs first in the constructor and only builds the buttons; their signals are connected in
// connectControls() and connectNavigator(), when the objects the handlers use exist.
void TfQuery::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    btnExec = toolButton(ToolBar1, "btnExec", stdIcon(this, QStyle::SP_MediaPlay),
                         tr("Execute query (F9)"));
    // Built without toolButton(), because its icon, text, hint and enabled state come from the
    // m_run action that the constructor sets as its default action. That action does not exist yet
    // at this point.
    btnCancelQuery = new QToolButton(ToolBar1);
    btnCancelQuery->setObjectName(QStringLiteral("btnCancelQuery"));
    btnCancelQuery->setAutoRaise(true);
    btnCancelQuery->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(btnCancelQuery);
    ToolBar1->addSeparator();
    btnHistPrev = toolButton(ToolBar1, "btnHistPrev", stdIcon(this, QStyle::SP_ArrowBack),
                             tr("Previous script"));
    // There is no earlier script at the start; executing, loading and stepping through the history
    // set the state anew.
    btnHistPrev->setEnabled(false);
    btnHistNext = toolButton(ToolBar1, "btnHistNext", stdIcon(this, QStyle::SP_ArrowForward),
                             tr("Next script"));
    // The spacer pushes the group from the key-word toggle to the close button to the right.
    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(Panel4);
    btnShowKeyWords = toolButton(ToolBar1, "btnShowKeyWords",
                                 stdIcon(this, QStyle::SP_FileDialogListView),
                                 tr("Show/hide key words"), true);
    btnShowViewMemo = toolButton(ToolBar1, "btnShowViewMemo",
                                 stdIcon(this, QStyle::SP_FileDialogDetailedView),
                                 tr("Show/hide memo viewer"), true);
    ToolBar1->addSeparator();
    // The statement that follows hides the action added last, so no other widget may be added
    // between the two.
    btnStopSave = toolButton(ToolBar1, "btnStopSave", stdIcon(this, QStyle::SP_BrowserStop),
                             tr("Stop exporting"));
    // A widget in a tool bar is hidden through its action.
    ToolBar1->actions().constLast()->setVisible(false);
    btnSaveRes = toolButton(ToolBar1, "btnSaveRes", stdIcon(this, QStyle::SP_DialogSaveButton),
                            tr("Export to file..."));
    // Enabled by onExecuted() when a result is open, and disabled again by closeResult() and
    // during an export.
    btnSaveRes->setEnabled(false);
    {
        QList<QToolButton*> nav;
        // nav has to come back with exactly the four buttons asked for: they are copied into the
        // fixed m_navButtons array, and updateNavigator() uses all four slots. Their order matters
        // as well, since the slots are first, previous, next and last.
        DBNavigator = MakeNavigator(ToolBar1, 4, nav);
        std::copy(nav.begin(), nav.end(), m_navButtons);
    }
    ToolBar1->addWidget(DBNavigator);
    ToolBar1->addSeparator();
    btnClose = toolButton(ToolBar1, "btnClose", stdIcon(this, QStyle::SP_DialogCloseButton),
                          tr("Close query"));
}

void TfQuery::createQueryPages()
{
    // A widget created with a splitter as its parent is added to it at once, so being created
    // before Panel2 puts the pages on top as index 0.
    pcQuery = new QTabWidget(Splitter1);
    pcQuery->setObjectName(QStringLiteral("pcQuery"));
    pcQuery->setTabPosition(QTabWidget::South);
    pcQuery->setDocumentMode(true);
    // Created without a parent; addTab() below makes it a child of pcQuery. The same goes for
    // tsQParam.
    tsQuery = new QWidget;
    tsQuery->setObjectName(QStringLiteral("tsQuery"));
    {
        auto* l = new QVBoxLayout(tsQuery);
        l->setContentsMargins(0, 0, 0, 0);
        KeySplit = new QSplitter(Qt::Horizontal, tsQuery);
        KeySplit->setObjectName(QStringLiteral("KeySplit"));
        KeySplit->setChildrenCollapsible(false);
        // The editor comes first and the key words second, the order in which the sizes for
        // KeySplit are given elsewhere. It also has to exist before the parameters page, which
        // takes a reference to it.
        Editor = new TSynEdit(KeySplit);
        Editor->setObjectName(QStringLiteral("Editor"));
        lbKeyWords = new QListWidget(KeySplit);
        lbKeyWords->setObjectName(QStringLiteral("lbKeyWords"));
        // The list stays in the editor's default font; InitQueryTab() applies the stored editor
        // font to the editor alone.
        lbKeyWords->setFont(TSynEdit::defaultFont());
        // The editor takes up any change in width while the key words keep theirs.
        KeySplit->setStretchFactor(0, 1);
        KeySplit->setStretchFactor(1, 0);
        l->addWidget(KeySplit);
    }
    pcQuery->addTab(tsQuery, tr("Query text"));
    tsQParam = new QWidget;
    tsQParam->setObjectName(QStringLiteral("tsQParam"));
    {
        auto* l = new QVBoxLayout(tsQParam);
        l->setContentsMargins(0, 0, 0, 0);
        m_paramPage = new TParamPage(*Editor, m_prompts, tsQParam);
        l->addWidget(m_paramPage);
    }
    pcQuery->addTab(tsQParam, tr("Parameters"));
}

void TfQuery::createResultPane()
{
    // Second child of Splitter1 and so the lower pane, which takes the extra height when the tab
    // grows.
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    {
        auto* l = new QVBoxLayout(Panel2);
        l->setContentsMargins(0, 0, 0, 0);
        MemoSplit = new QSplitter(Qt::Vertical, Panel2);
        MemoSplit->setObjectName(QStringLiteral("MemoSplit"));
        MemoSplit->setChildrenCollapsible(false);
        MemoSplit->setHandleWidth(3);
        // The memo is index 0 of MemoSplit and the grid index 1, matching the pairs of sizes set
        // when the memo is shown.
        MemoView = new QPlainTextEdit(MemoSplit);
        MemoView->setObjectName(QStringLiteral("MemoView"));
        MemoView->setReadOnly(true);
        MemoView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        DBGrid = new QTableView(MemoSplit);
        DBGrid->setObjectName(QStringLiteral("DBGrid"));
        // Keeps the grid read-only and leaves the double click free for DBGridDblClick(), which
        // copies the cell's text into the editor.
        DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        DBGrid->setAlternatingRowColors(true);
        SetCompactRows(DBGrid);
        // Dragging a column changes just its place on screen. Model indexes and the header's
        // signals keep the logical column, so cell and title lookups stay right.
        DBGrid->horizontalHeader()->setSectionsMovable(true);
        DBGrid->horizontalHeader()->setHighlightSections(false);
        // A font 15 pixels high gives rows of 21. The fixed mode on the next line keeps that
        // height for all rows, so none is measured by its contents or dragged to another size.
        DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
        DBGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        DBGrid->verticalHeader()->setFixedWidth(14);
        QFont title = QApplication::font();
        title.setPointSize(8);
        DBGrid->horizontalHeader()->setFont(title);
        // The memo keeps its height and the grid takes the rest.
        MemoSplit->setStretchFactor(0, 0);
        MemoSplit->setStretchFactor(1, 1);
        l->addWidget(MemoSplit);
    }
}

void TfQuery::createPopups()
{
    // The grid's menu: EditPopup's commands, then Fetch all rows.
    m_gridPopup = new QMenu(this);
    m_gridPopup->setObjectName(QStringLiteral("GridPopup"));
    // Without an EditPopup the menu holds Fetch all rows alone. The actions are shared, not
    // copied, so their state and handlers are those of the main window; actions added to EditPopup
    // later do not appear here.
    if (m_editPopup) {
        m_gridPopup->addActions(m_editPopup->actions());
        m_gridPopup->addSeparator();
    }
    m_gridPopup->addAction(m_run->acFetchAll);
    // Added to the grid itself too, so that a shortcut the action carries works there without
    // opening the menu.
    DBGrid->addAction(m_run->acFetchAll);
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Brings the commands' enabled state up to date just before they are shown.
        m_run->updateCommands();
        // In a scroll area the reported position counts from the viewport. Mapping it from the
        // grid itself would shift the menu by the size of the headers.
        m_gridPopup->popup(DBGrid->viewport()->mapToGlobal(p));
    });
    if (m_editPopup) {
        Editor->setContextMenu(m_editPopup);
        MemoView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(MemoView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
            m_editPopup->popup(MemoView->viewport()->mapToGlobal(p));
        });
    }
}

void TfQuery::connectControls()
{
    connect(btnExec, &QToolButton::clicked, this, &TfQuery::btnExecClick);
    connect(btnHistPrev, &QToolButton::clicked, this, &TfQuery::btnHistPrevClick);
    connect(btnHistNext, &QToolButton::clicked, this, &TfQuery::btnHistNextClick);
    // A checkable button has already changed its state when clicked() arrives, so this handler and
    // the next read the new state from isChecked().
    connect(btnShowKeyWords, &QToolButton::clicked, this, &TfQuery::btnShowKeyWordsClick);
    connect(btnShowViewMemo, &QToolButton::clicked, this, &TfQuery::btnShowViewMemoClick);
    connect(btnClose, &QToolButton::clicked, this, &TfQuery::btnCloseClick);
    connect(btnSaveRes, &QToolButton::clicked, this, &TfQuery::btnSaveResClick);
    connect(btnStopSave, &QToolButton::clicked, this, &TfQuery::btnStopSaveClick);
    connect(lbKeyWords, &QListWidget::itemDoubleClicked, this, &TfQuery::lbKeyWordsDblClick);
    connect(DBGrid, &QTableView::doubleClicked, this, &TfQuery::DBGridDblClick);
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TfQuery::DBGridTitleDblClick);
    // This selection model came with setModel() in the constructor. Setting another model on the
    // grid would replace it, and this connection would have to be made again.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Moving to another cell drives the rest of the tab: the model learns the row,
                // with -1 for none, and the memo and the navigator follow.
                m_result->setCurrentRow(current.isValid() ? current.row() : -1);
                MemoViewRefresh();
                updateNavigator();
            });
    // A model reset clears the current cell without a currentChanged signal, so the memo and the
    // navigator have to be updated from here as well.
    connect(m_result, &QAbstractItemModel::modelReset, this, [this] {
        MemoViewRefresh();
        updateNavigator();
    });
    // Columns are fitted at this point because there are now rows to measure. Choosing the first
    // cell triggers the handler above, which fills the memo; a cell that is already current is
    // left alone.
    connect(m_result, &TResultModel::firstRowsArrived, this, [this] {
        FitColumns(DBGrid);
        if (!DBGrid->currentIndex().isValid())
            DBGrid->setCurrentIndex(m_result->index(0, 0));
    });
    // New rows can enable the next and last buttons although the current row has not moved.
    connect(m_result, &QAbstractItemModel::rowsInserted, this, &TfQuery::updateNavigator);
    // Reports errors from reading rows after the statement has opened; errors from the opening
    // itself are handled in onExecuted().
    connect(m_result, &TResultModel::fetchFailed, this,
            [this](const QString& error) {
                // A cancelled read ends in the driver's error; the user asked for it.
                if (!m_run->absorbsFetchError())
                    m_prompts.error(errorBoxText(tr("Execute error:"), error));
            });
}

// Besides the navigator this connects the history flag and the splitters. The buttons move the
// grid's current cell and leave the memo and button states to the currentChanged handler. With no
// current cell the column is -1, which qMax() turns into 0 where a move is still possible.
void TfQuery::connectNavigator()
{
    connect(m_navButtons[0], &QToolButton::clicked, this, [this] {
        DBGrid->setCurrentIndex(m_result->index(0, qMax(0, DBGrid->currentIndex().column())));
    });
    connect(m_navButtons[1], &QToolButton::clicked, this, [this] {
        const QModelIndex c = DBGrid->currentIndex();
        if (c.row() > 0)
            DBGrid->setCurrentIndex(m_result->index(c.row() - 1, c.column()));
    });
    // On row 49 of 50 rows read, with more to come, a click asks for the next packet and the
    // current row stays; another click moves on once the rows are in. With no current cell, row -1
    // + 1 leads to the first row.
    connect(m_navButtons[2], &QToolButton::clicked, this, [this] {
        const QModelIndex c = DBGrid->currentIndex();
        if (c.row() + 1 < m_result->rowCount())
            DBGrid->setCurrentIndex(m_result->index(c.row() + 1, qMax(0, c.column())));
        else if (m_result->canFetchMore({}))
            m_result->fetchMore({});
    });
    connect(m_navButtons[3], &QToolButton::clicked, this, [this] {
        // The last record of the result, not of the rows read so far: the rest is read as
        // Fetch all rows reads it, and the grid lands on the last row when it is there.
        if (m_run->acFetchAll->isEnabled()) {
            // The move to the last row is left to the readAll handler in the constructor, because
            // the last row is not known yet.
            m_run->fetchAll();
            return;
        }
        // Reached when Fetch all rows is not available, for instance with the result read to its
        // end; the last row held is then the target. An empty result leaves the current cell
        // unset.
        const int last = m_result->rowCount() - 1;
        if (last >= 0)
            DBGrid->setCurrentIndex(
                m_result->index(last, qMax(0, DBGrid->currentIndex().column())));
        DBGrid->scrollToBottom();
    });
    // The flag is what recordIfChanged() goes by in ExecuteQuery(), so running an unedited script
    // again adds no second history entry.
    connect(Editor, &TSynEdit::changed, this, [this] { m_history.setTextChanged(true); });
    // Sizes are recorded as the user drags, so they are known even if the tab is in the background
    // when its layout is saved.
    connect(Splitter1, &QSplitter::splitterMoved, this, &TfQuery::rememberSizes);
    connect(KeySplit, &QSplitter::splitterMoved, this, &TfQuery::rememberSizes);
    connect(MemoSplit, &QSplitter::splitterMoved, this, &TfQuery::rememberSizes);
}

} // namespace quillmark
