/*
 * Shows one table's rows in an editable grid, with a memo viewer that follows the current cell.
 * Edits are cached in clData until applyDataChanges sends them, and whatever replaces the rows on
 * request goes through settleDataChanges first, so the user can apply, drop or keep them. The memo
 * viewer's text belongs to the cell named by m_memoField and m_memoRow; it must be written back
 * before that pair changes or the rows close. Model and selection signals lead to DataMemoFollow,
 * which also refreshes the navigator. Export runs as a separate job, load works on clData
 * directly.
 */
#include "data/TfDataPage.h"

#include "app/TBusyCursor.h"
#include "app/TPrompts.h"
#include "app/UFontRecord.h"
#include "app/UGridLook.h"
#include "app/UNavigator.h"
#include "app/UPanelLook.h"
#include "app/uDM.h"
#include "base/TError.h"
#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TSchema.h"
#include "db/TDialect.h"
#include "export/TSaveThread.h"
#include "export/uParamQResult.h"
#include "query/TRunStatus.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// The values index both m_dataNav and the states array in updateDataNavigator, so their order must
// match the buttons and that array.
enum TNav { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };

QString changesText(int count)
{
    return count == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(count);
}

} // namespace

TfDataPage::TfDataPage(TDM& dm, TPrompts& prompts, const TActions& actions, QMenu* editPopup, QWidget* parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_prompts(prompts)
    , m_showMemoView(actions.acShowMemoView)
    , m_resDir(dm.settings.read(settings::ResDir))
    , m_dataMemoHeight(dm.settings.read(settings::DataMemoViewHeight))
{
    setObjectName(QStringLiteral("PageData"));
    // The widgets come first because the grid must exist to take clData as its model, and
    // connectNavigator comes last because it ends by reading both.
    createLayout(actions, editPopup);

    clData = new TClientDataSet(m_dm.MainSession, this);
    clData->setObjectName(QStringLiteral("clData"));
    clData->setReadOnly(m_dm.settings.read(settings::ReadOnlyDataTab));
    GridData->setModel(clData);
    GridData->setSelectionMode(QAbstractItemView::SingleSelection);
    SetCompactRows(GridData);
    GridData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);

    connect(GridData->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfDataPage::GridDataTitleClick);
    // setModel gives the grid a new selection model, so this connection has to be made after it
    // and would be lost if the model were set again.
    connect(GridData->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { DataMemoFollow(); });
    connect(clData, &QAbstractItemModel::dataChanged, this, [this] { DataMemoFollow(); });
    // A reset leaves the grid without a current cell. The first cell is chosen so that the
    // navigator and the memo viewer have a row to work on.
    connect(clData, &QAbstractItemModel::modelReset, this, [this] {
        if (clData->isOpen() && !GridData->currentIndex().isValid() && clData->rowCount() > 0)
            GridData->setCurrentIndex(clData->index(0, 0));
        DataMemoFollow();
    });
    m_dataRun = new TRunStatus(this);
    // Rows arrive both from a further fetch and from an insert; either can change whether Next and
    // Last lead anywhere, and the row count shown.
    connect(clData, &QAbstractItemModel::rowsInserted, this, [this] {
        updateDataNavigator();
        m_dataRun->setRows(clData->rowCount(), clData->canFetchMore({}));
    });
    connect(clData, &TClientDataSet::editRefused, this,
            [this](const QString& message) { m_prompts.defaultError(message); });
    connect(clData, &TClientDataSet::fetchFailed, this,
            [this](const QString& message) { m_prompts.defaultError(message); });
    MemoView->installEventFilter(this);
    connectNavigator();
    MemoSplit->setSizes({m_dataMemoHeight, 100000});
}

TfDataPage::~TfDataPage() = default;

void TfDataPage::createLayout(const TActions& actions, QMenu* editPopup)
{
    QVBoxLayout* l = MakeColumn(this);
    ToolBar2 = MakeToolBar(this, "ToolBar2");
    DBNavigator = MakeNavigator(ToolBar2, 9, m_dataNav);
    ToolBar2->addWidget(DBNavigator);
    ToolBar2->addActions({actions.acRefreshData, actions.acFilter});
    ToolBar2->addSeparator();
    ToolBar2->addActions({actions.acSaveResult, actions.acStopSaveRes});
    ToolBar2->addSeparator();
    ToolBar2->addActions({actions.acApplyUpdates, actions.acCancelUpdates});
    ToolBar2->addSeparator();
    ToolBar2->addAction(actions.acShowMemoView);
    l->addWidget(ToolBar2);

    MemoSplit = new QSplitter(Qt::Vertical, this);
    MemoSplit->setObjectName(QStringLiteral("MemoSplit"));
    MemoSplit->setHandleWidth(3);
    MemoSplit->setChildrenCollapsible(false);
    MemoView = new QPlainTextEdit(MemoSplit);
    MemoView->setObjectName(QStringLiteral("MemoView"));
    MemoView->hide();
    GridData = new QTableView(MemoSplit);
    GridData->setObjectName(QStringLiteral("GridData"));
    GridData->horizontalHeader()->setSectionsMovable(true);
    QFont title = QApplication::font();
    title.setPointSize(8);
    GridData->horizontalHeader()->setFont(title);
    MemoSplit->setStretchFactor(0, 0);
    MemoSplit->setStretchFactor(1, 1);
    l->addWidget(MemoSplit, 1);

    // Right-clicking the page itself shows the empty NilPopup, which means nothing.
    setContextMenuPolicy(Qt::PreventContextMenu);
    for (QAbstractScrollArea* w :
         {static_cast<QAbstractScrollArea*>(MemoView), static_cast<QAbstractScrollArea*>(GridData)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports the point in its viewport's coordinates, so it is mapped through
        // the viewport; through the grid itself the menu would be off by the headers.
        connect(w, &QWidget::customContextMenuRequested, this,
                [w, editPopup](const QPoint& p) { editPopup->popup(w->viewport()->mapToGlobal(p)); });
    }
    // A hidden viewer has no height worth keeping, so only a visible one updates the height that
    // is restored later.
    connect(MemoSplit, &QSplitter::splitterMoved, this, [this] {
        if (MemoView->isVisible())
            m_dataMemoHeight = MemoView->height();
    });
}

// Keeps the current column, or takes column 0 when there is no current cell. A row out of range is
// ignored, so callers need no check of their own: Prior in row 0 asks for -1 and stays where it
// is.
void TfDataPage::moveToRow(int row)
{
    const int column = qMax(0, GridData->currentIndex().column());
    if (row >= 0 && row < clData->rowCount())
        GridData->setCurrentIndex(clData->index(row, column));
}

void TfDataPage::connectNavigator()
{
    auto on = [this](int button, auto handler) {
        if (button < m_dataNav.size())
            connect(m_dataNav[button], &QToolButton::clicked, this, handler);
    };
    on(nbFirst, [this] { moveToRow(0); });
    on(nbPrior, [this] { moveToRow(GridData->currentIndex().row() - 1); });
    // At the end of the fetched rows another batch is read before the move. With 100 rows fetched
    // and row 99 current, next is 100; it becomes reachable if the fetch brings rows, else
    // moveToRow ignores it.
    on(nbNext, [this] {
        const int next = GridData->currentIndex().row() + 1;
        if (next >= clData->rowCount() && clData->canFetchMore({}))
            clData->fetchMore({});
        moveToRow(next);
    });
    // rowCount() covers only what has been fetched, so all remaining batches are read before it
    // can give the last row.
    on(nbLast, [this] {
        TBusyCursor busy;
        while (clData->canFetchMore({}))
            clData->fetchMore({});
        moveToRow(clData->rowCount() - 1);
        WidenColumnsToVisibleRows(GridData);
    });
    // The memo text is written back before the append, while the row it was typed for is still the
    // current one. If appendRow throws, the current cell does not move.
    on(nbInsert, [this] {
        commitDataMemo();
        try {
            moveToRow(clData->appendRow());
        } catch (const TError& e) {
            m_prompts.defaultError(e.message());
        }
        GridData->setFocus();
    });
    on(nbDelete, [this] {
        const int row = GridData->currentIndex().row();
        if (row < 0)
            return;
        if (m_prompts.message(tr("Delete record?"), QStringLiteral("Confirm"), QMessageBox::Question,
                              QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return;
        try {
            clData->deleteRow(row);
        } catch (const TError& e) {
            m_prompts.defaultError(e.message());
        }
        updateDataNavigator();
    });
    on(nbEdit, [this] {
        if (GridData->currentIndex().isValid())
            GridData->edit(GridData->currentIndex());
    });
    on(nbPost, [this] {
        commitDataMemo();
        try {
            clData->post();
        } catch (const TError& e) {
            m_prompts.defaultError(e.message());
        }
        updateDataNavigator();
    });
    on(nbCancel, [this] {
        clData->cancel();
        DataMemoFollow();
        updateDataNavigator();
    });
    updateDataNavigator();
}

bool TfDataPage::eventFilter(QObject* watched, QEvent* event)
{
    // What was typed into the memo viewer is written to its field when the viewer is left.
    if (watched == MemoView && event->type() == QEvent::FocusOut)
        commitDataMemo();
    return QWidget::eventFilter(watched, event);
}

// Without open rows every state is false. Next and Last stay enabled on the last fetched row while
// more can be fetched: in row 99 of 100 they depend on canFetchMore alone.
void TfDataPage::updateDataNavigator()
{
    const bool open = clData && clData->isOpen();
    const bool writable = open && !clData->readOnly();
    const int row = open ? GridData->currentIndex().row() : -1;
    const int rows = open ? clData->rowCount() : 0;
    const bool more = open && clData->canFetchMore({});
    const bool pending = open && clData->hasPendingRow();
    const bool states[] = {
        open && row > 0,                  // First
        open && row > 0,                  // Prior
        open && (row + 1 < rows || more), // Next
        open && (row + 1 < rows || more), // Last
        writable,                         // Insert
        writable && row >= 0,             // Delete
        writable && row >= 0,             // Edit
        pending,                          // Post
        pending,                          // Cancel
    };
    for (int i = 0; i < m_dataNav.size() && i < int(std::size(states)); ++i)
        m_dataNav[i]->setEnabled(states[i]);
}

bool TfDataPage::dataOpen() const
{
    return clData && clData->isOpen();
}

int TfDataPage::dataChangeCount() const
{
    return clData ? clData->ChangeCount() : 0;
}

// False means that the names could not be quoted or the rows not opened, and the user has been
// told. An empty table name, rows already shown and a cancelled prompt all count as true.
bool TfDataPage::OpenTableRows(const QString& table, const QString& sortField)
{
    if (table.isEmpty())
        return true;
    // The table and the sort field go in as names the server reads as one identifier each.
    TSession& session = m_dm.MainSession;
    // The move is tried on a copy, because moveTo changes the sort state at once. If the user then
    // cancels, m_dataStatement still describes the rows on the page, and the next click on a title
    // starts from their real order.
    TDataStatement next = m_dataStatement;
    try {
        if (!next.moveTo(
                table, sortField,
                [&session](const QString& name) { return schema::TableReference(session, name); },
                [&session](const QString& name) { return session.dialect().quoted(name); }))
            return true;
    } catch (const TError& e) {
        m_prompts.defaultError(e.message());
        return false;
    }
    if (!settleDataChanges()) {
        // Everything stays as it was: the rows, their order and the table selected.
        emit tableKept(m_dataStatement.tableName());
        // GridDataTitleClick empties the memo viewer before it asks for a sort, so when the rows
        // stay the viewer has to be filled again.
        DataMemoFollow();
        return true;
    }
    m_dataStatement = next;
    clData->setStatement(m_dataStatement.lines);
    return openDataRows();
}

// True when the caller may replace the rows: none are open, nothing has changed, every change was
// stored, or the user chose No. No discards nothing here; that is left to the caller's reopening.
// Yes gives false when the database refuses a row, so the refused rows are not lost.
bool TfDataPage::settleDataChanges()
{
    if (!dataOpen())
        return true;
    // Open editors are written back first so that their text is part of the count. A row not yet
    // posted adds one: two cached changes and such a row ask about "3 changes".
    commitDataEditor();
    commitDataMemo();
    const int count = clData->ChangeCount() + (clData->hasPendingRow() ? 1 : 0);
    if (count == 0)
        return true;
    switch (m_prompts.message(changesText(count) + QStringLiteral(" not applied! Apply?"),
                              QStringLiteral("Confirm!"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return applyDataChanges();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

QWidget* TfDataPage::dataCellEditor() const
{
    // The grid sets no index widgets of its own: one found is the cell editor.
    return GridData->indexWidget(GridData->currentIndex());
}

// Emits the delegate's own signals, to which the grid listens, as if the user had finished the
// cell: the first writes the text to the model, the second closes the editor. NoHint keeps the
// grid from going on to another cell.
void TfDataPage::commitDataEditor()
{
    if (QWidget* editor = dataCellEditor()) {
        QAbstractItemDelegate* delegate = GridData->itemDelegateForIndex(GridData->currentIndex());
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Closes the editor without commitData, so the typed text never reaches the model.
void TfDataPage::discardDataEditor()
{
    if (QWidget* editor = dataCellEditor())
        emit GridData->itemDelegateForIndex(GridData->currentIndex())
            ->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TfDataPage::openDataRows()
{
    TBusyCursor busy;
    // The memo viewer must let go before the close, because its last text can be written only
    // while its row is there.
    unbindDataMemo();
    clData->close();
    bool opened = true;
    m_dataRun->startStatement();
    try {
        clData->open();
        m_dataRun->finish(TRunState::Done, clData->rowCount(), clData->canFetchMore({}));
        FitColumns(GridData);
    } catch (const TError& e) {
        m_dataRun->finish(TRunState::Failed, 0, false);
        // The busy cursor ends before the message box, which waits for the user.
        busy.reset();
        m_prompts.defaultError(e.message());
        opened = false;
    }
    updateDataNavigator();
    return opened;
}

void TfDataPage::releaseDataRows()
{
    clData->releaseReading();
}

// Reopens through clData itself, with the statement unchanged and no new run in m_dataRun. A
// failure is shown to the user but not returned.
void TfDataPage::reopenDataRows()
{
    TBusyCursor busy;
    try {
        clData->reopen();
    } catch (const TError& e) {
        busy.reset();
        m_prompts.defaultError(e.message());
    }
    updateDataNavigator();
}

void TfDataPage::CloseDataPage()
{
    if (!clData)
        return;
    unbindDataMemo();
    clData->close();
    updateDataNavigator();
}

// The section is the logical index, so it matches fields() even after the user has moved columns.
// The memo text is written back before the signal, so it counts as a change if the rows are about
// to be replaced.
void TfDataPage::GridDataTitleClick(int section)
{
    if (!dataOpen() || section < 0 || section >= clData->fields().size())
        return;
    const QString field = clData->fields()[section].Name;
    unbindDataMemo();
    emit sortRequested(field);
}

void TfDataPage::acRefreshDataExecute()
{
    if (dataOpen() && settleDataChanges())
        openDataRows();
}

void TfDataPage::acApplyUpdatesExecute()
{
    if (!dataOpen() || clData->ChangeCount() <= 0)
        return;
    commitDataEditor();
    commitDataMemo();
    applyDataChanges();
}

bool TfDataPage::applyDataChanges()
{
    QStringList errors;
    // Counted before the update so that the difference gives the rows stored: 3 before and 1 left
    // reads "2 changes stored, 1 change still pending."
    const int before = clData->ChangeCount() + (clData->hasPendingRow() ? 1 : 0);
    {
        TBusyCursor busy;
        errors = clData->ApplyUpdates();
    }
    // Rows the database refused stay cached; the user sees why and can fix or cancel them.
    if (!errors.isEmpty()) {
        const int pending = clData->ChangeCount();
        errors << changesText(before - pending) + QStringLiteral(" stored, ") + changesText(pending)
                      + QStringLiteral(" still pending.");
        m_prompts.defaultError(errors.join(QLatin1Char('\n')));
    }
    DataMemoFollow();
    return errors.isEmpty();
}

void TfDataPage::acCancelUpdatesExecute()
{
    if (!dataOpen())
        return;
    // What is being typed, in a cell or in the memo viewer, goes with the cached changes.
    discardDataEditor();
    // With the flag cleared, the commitDataMemo inside DataMemoFollow finds nothing to write;
    // otherwise the dropped text would go back into the restored rows.
    MemoView->document()->setModified(false);
    // Taken before CancelUpdates, which may change the rows; afterwards only its row and column
    // numbers are used, to build a new index.
    const QModelIndex current = GridData->currentIndex();
    clData->CancelUpdates();
    // The grid stays on the same cell where the rows still reach it.
    if (current.isValid() && current.row() < clData->rowCount())
        GridData->setCurrentIndex(clData->index(current.row(), current.column()));
    DataMemoFollow();
}

// Writes the text back while the cell is still known, then forgets the cell. An empty m_memoField
// makes later calls of commitDataMemo do nothing.
void TfDataPage::unbindDataMemo()
{
    commitDataMemo();
    m_memoField.clear();
    m_memoRow = -1;
    const QSignalBlocker block(MemoView);
    MemoView->clear();
}

void TfDataPage::commitDataMemo()
{
    if (!clData || m_memoField.isEmpty() || !MemoView->document()->isModified())
        return;
    // Cleared before setData, whose dataChanged signal leads through DataMemoFollow back into this
    // method; the cleared flag ends that second call at once.
    MemoView->document()->setModified(false);
    const int field = clData->fieldIndex(m_memoField);
    // The cell may have gone since the text was loaded, for example when its row was deleted; the
    // text is then dropped.
    if (field < 0 || m_memoRow < 0 || m_memoRow >= clData->rowCount())
        return;
    clData->setData(clData->index(m_memoRow, field), MemoView->toPlainText(), Qt::EditRole);
}

void TfDataPage::DataMemoFollow()
{
    updateDataNavigator();
    // isHidden() tells whether the viewer itself was hidden, so it keeps following the cell even
    // while the whole page is out of sight.
    if (!clData || MemoView->isHidden() || !clData->isOpen())
        return;
    const QModelIndex current = GridData->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const QString field = current.isValid() && current.column() < clData->fields().size()
                              ? clData->fields()[current.column()].Name
                              : QString();
    // A change the user is typing in the memo stays until it is written back.
    if (MemoView->hasFocus() && MemoView->document()->isModified() && row == m_memoRow
        && field == m_memoField)
        return;
    // Must run before the two assignments below: it writes to the cell in m_memoField and
    // m_memoRow, and with the new cell in them the old text would land there.
    commitDataMemo();
    m_memoField = field;
    m_memoRow = row;
    const QSignalBlocker block(MemoView);
    const int f = clData->fieldIndex(field);
    MemoView->setPlainText(row >= 0 && f >= 0 ? clData->fieldText(row, f) : QString());
    // Text just loaded must not pass for typing, or the next change of cell would write it back.
    MemoView->document()->setModified(false);
    MemoView->setReadOnly(clData->readOnly() || row < 0);
}

// The name proposed for the export file, with dots replaced: "sales.orders" becomes
// "sales_orders".
QString TfDataPage::dataExportFileName() const
{
    QString name = m_dataStatement.tableName();
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

void TfDataPage::acSaveResultExecute()
{
    if (!dataOpen() || dataExportRunning())
        return;
    QString fileName;
    bool dos = false;
    if (!m_askExport || !m_askExport(dataExportFileName(), fileName, dos))
        return;
    TExportRequest request;
    request.fileName = fileName;
    request.tableName = m_dataStatement.lines[1]; // the reference the page reads
    request.tableQuoted = true;
    request.dos = dos;
    // The export session is a clone of the main session, opened on the job's own thread; it
    // reads the table as last stored, in the page's current order.
    auto* job = new TSaveThread(m_dm.MainSession.config(), m_dataStatement.lines, request, m_dm.settings);
    TPrompts& prompts = m_prompts;
    // The boxes capture the prompts and not the page, so the prompts must outlive the job.
    job->setBoxes([&prompts](const QString& text) { prompts.error(text); },
                  [&prompts](const QString& text) { prompts.defaultError(text); });
    connect(job, &TSaveThread::finished, this, [this, job] {
        // Failure is tested before the stop request, so a job that was told to stop but also
        // failed is shown as failed.
        m_dataRun->finishExport(job->failed()          ? TRunState::ExportFailed
                                : job->stopRequested() ? TRunState::ExportStopped
                                                       : TRunState::Exported,
                                QFileInfo(job->fileName()).size());
        m_dataJob = nullptr;
        setDataActivity(QString());
    });
    // The job is recorded and the activity set before start(), because the finished handler undoes
    // both.
    m_dataJob = job;
    m_dataRun->startExport(job->written());
    setDataActivity(tr("Exporting to file..."));
    job->start();
}

void TfDataPage::setDataActivity(const QString& text)
{
    m_dataActivity = text;
    emit activityChanged();
}

// Only asks the job to stop; m_dataJob and the activity text are cleared when its finished signal
// arrives.
void TfDataPage::acStopSaveResExecute()
{
    if (m_dataJob)
        m_dataJob->stop();
}

void TfDataPage::acLoadFromFileExecute()
{
    const QString fileName = m_prompts.openFile(this, tr("Load from file"), m_resDir, LoadFilter,
                                                QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    bool dos = false;
    if (!AskFormat(m_prompts, this, tr("Load data from text file"), dos))
        return;
    if (!QFileInfo::exists(fileName)) {
        m_prompts.message(QStringLiteral("File ") + fileName + QStringLiteral(" not exists!"),
                          QStringLiteral("Error!"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    commitDataEditor();
    commitDataMemo();
    // The DBF engine's word on a damaged file; the rows it can read still load.
    const auto damaged = [this](const QString& text) {
        // This runs while the load's busy cursor is on. Override cursors stack, so the arrow
        // covers it during the message and the restore brings the busy one back.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        m_prompts.error(text);
        QGuiApplication::restoreOverrideCursor();
    };
    {
        TBusyCursor busy;
        try {
            LoadDataFromFile(*clData, fileName, dos, damaged);
        } catch (const TError& e) {
            busy.reset();
            m_prompts.defaultError(e.message());
        }
    }
    // Done after a failure as well, because rows loaded before the error may have stayed.
    DataMemoFollow();
    updateDataNavigator();
}

void TfDataPage::acShowMemoViewExecute()
{
    if (m_showMemoView->isChecked()) {
        MemoView->show();
        // The grid gets what the viewer leaves, at least 1: a splitter 400 high with a viewer
        // height of 90 is divided into 90 and 310.
        MemoSplit->setSizes({m_dataMemoHeight, qMax(1, MemoSplit->height() - m_dataMemoHeight)});
    } else {
        // The height is read before hide(), so that the next show can restore it.
        if (MemoView->isVisible())
            m_dataMemoHeight = MemoView->height();
        MemoView->hide();
    }
    DataMemoFollow();
}

void TfDataPage::keepMemoHeight()
{
    if (!MemoView->isHidden())
        m_dataMemoHeight = MemoView->height();
}

void TfDataPage::applyDataFont(const QFont& reference)
{
    TFontRecord f;
    m_dm.settings.loadFont(QString::fromLatin1(settings::DataFont), f, fromQFont(reference));
    GridData->setFont(toQFont(f));
}

void TfDataPage::ApplyPreferences(const QFont& reference)
{
    // Set before DataMemoFollow, which takes the state of the navigator and of the memo viewer
    // from it.
    clData->setReadOnly(m_dm.settings.read(settings::ReadOnlyDataTab));
    DataMemoFollow();
    applyDataFont(reference);
}

} // namespace quillmark
