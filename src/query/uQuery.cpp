/*
 * Runs one SQL query tab: ExecuteQuery() sends a comment-free copy of the editor's lines and its
 * parameters to the session, onExecuted() opens the result model, and rows then arrive in packets
 * as the model asks for them. InitQueryTab() has to come before any execution, since the
 * constructor leaves m_session null. Statements and exports share that one session, so
 * ExecuteQuery() and btnSaveResClick() do nothing while m_executing or m_saveJob is set.
 * ReleaseQueryTab() ends the database use and swaps a busy session for a new one. Pane sizes are
 * kept aside so that hidden panes can be restored and saved.
 */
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

// Line (0-based) and column (1-based) of an offset into TSynEdit::text(), where a line break
// counts 2.
void offsetToCaret(const QStringList& lines, int offset, int& line, int& column)
{
    line = 0;
    for (const QString& l : lines) {
        if (offset <= l.size() || line == lines.size() - 1)
            break;
        offset -= int(l.size()) + 2;
        ++line;
    }
    column = qMax(0, offset) + 1;
}

} // namespace

bool RunTookOverAMinute(const QTime& start, const QTime& end)
{
    // Exactly 60,000 ms is not yet over a minute; 60,001 ms is.
    return std::abs(end.msecsSinceStartOfDay() - start.msecsSinceStartOfDay()) > 60 * 1000;
}

TfQuery::TfQuery(TDM& dm, TPrompts& prompts, QMenu* editPopup, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_prompts(prompts), m_editPopup(editPopup)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createToolBar();
    layout->addWidget(ToolBar1);

    // Splitter1 has to exist before the next two calls, which create their panes as its children.
    // Their order makes the query pages index 0 and the result pane index 1, as the stretch
    // factors and setSizes() calls expect.
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1, 1);

    createQueryPages();
    createResultPane();
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // The lambda looks m_session up at each fetch, so the model follows when newSession() replaces
    // the session. No fetch may happen before InitQueryTab() has made the first one.
    m_result = new TResultModel([this](int n) { m_session->fetch(n); }, this);
    // The grid gets its selection model for m_result here; connectControls() connects to it and so
    // has to run later.
    DBGrid->setModel(m_result);
    m_run = new TQueryRun(*m_result, [this] { return m_dm.MainSession.config().LibraryName; },
                          this);
    btnCancelQuery->setDefaultAction(m_run->acCancelQuery);
    m_run->attach(Editor, DBGrid);
    // Completes the jump to the last record: the navigator's last button may only start the
    // reading, and the move is made here once all rows are in. The current column is kept, or
    // column 0 taken if no cell is current.
    connect(m_run, &TQueryRun::readAll, this, [this] {
        const int last = m_result->rowCount() - 1;
        const int column = qMax(0, DBGrid->currentIndex().column());
        if (last >= 0)
            DBGrid->setCurrentIndex(m_result->index(last, column));
        WidenColumnsToVisibleRows(DBGrid);
    });
    MemoView->hide();
    lbKeyWords->hide();

    // Needs m_run, whose acFetchAll action goes into the grid's menu.
    createPopups();
    connectControls();
    connectNavigator();
    updateNavigator();
}

TfQuery::~TfQuery() = default;

void TfQuery::setCompletionCatalog(TCompletionCatalog* catalog)
{
    // The provider outlives neither its checks nor the list: the QPointer turns null when the
    // catalog is destroyed, and completion then yields nothing. The key words are read from the
    // list box at each request, so words loaded later by InitQueryTab() count too.
    Editor->setCompletionProvider([this, catalog = QPointer<TCompletionCatalog>(catalog)](
                                      const QString& text, int caret) {
        if (!catalog)
            return QStringList();
        QStringList keyWords;
        for (int i = 0; i < lbKeyWords->count(); ++i)
            keyWords << lbKeyWords->item(i)->text();
        return catalog->completions(text, caret, keyWords);
    });
    connect(catalog, &TCompletionCatalog::fieldsArrived, this, [this] { Editor->refreshCompletion(); });
}

void TfQuery::InitQueryTab()
{
    m_executing = false;
    m_fileName.clear();
    m_history.setTextChanged(false);
    m_activityText.clear();

    TSettings& settings = m_dm.settings;
    TFontRecord editorFont;
    settings.loadFont(QString::fromLatin1(settings::EditorFont), editorFont,
                      fromQFont(Editor->font()));
    Editor->setFont(toQFont(editorFont));
    TFontRecord dataFont;
    settings.loadFont(QString::fromLatin1(settings::DataFont), dataFont, fromQFont(font()));
    DBGrid->setFont(toQFont(dataFont));
    // A negative colour means none is set, and the palette's own text colour stays.
    if (dataFont.Color >= 0) {
        QPalette p = DBGrid->palette();
        p.setColor(QPalette::Text, fontColor(dataFont));
        DBGrid->setPalette(p);
    }

    // Sorted the way the list box sorts: the locale's order, letter case ignored.
    QStringList words = settings.readKeyWords();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps words that differ just in letter case in the order the settings hold
    // them.
    std::stable_sort(words.begin(), words.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    lbKeyWords->clear();
    lbKeyWords->addItems(words);

    newSession();

    // The sizes are read before the two click handlers at the end run, because those handlers lay
    // out the panes with them.
    m_editorHeight = settings.read(settings::QueryEditorHeight);
    m_keyWordsWidth = settings.read(settings::QueryKeyWordsWidth);
    m_memoHeight = settings.read(settings::QueryMemoViewHeight);
    // The far pane takes what is left; stretch factors keep the remembered pane's size when
    // the tab grows.
    Splitter1->setSizes({m_editorHeight, 100000});
    KeySplit->setSizes({100000, m_keyWordsWidth});
    MemoSplit->setSizes({m_memoHeight, 100000});
    // setChecked() does not emit clicked(), the signal the handlers are connected to, so both are
    // called by hand to bring the panes in line with the buttons.
    btnShowViewMemo->setChecked(settings.read(settings::ShowQueryMemoView));
    btnShowKeyWords->setChecked(settings.read(settings::ShowQueryKeyWords));
    btnShowViewMemoClick();
    btnShowKeyWordsClick();
}

void TfQuery::newSession()
{
    // Assigning destroys the previous session object and with it its signal connections, so the
    // new one has to be connected from scratch and handed to m_run, which is given a plain
    // pointer.
    m_session = std::make_unique<TSessionThread>();
    connect(m_session.get(), &TSessionThread::executed, this, &TfQuery::onExecuted);
    connect(m_session.get(), &TSessionThread::fetched, m_result, &TResultModel::addPacket);
    m_run->setSession(m_session.get());
}

TRunStatus& TfQuery::runStatus()
{
    return m_run->status();
}

// A pane that is not visible keeps its last remembered size, as its current geometry says nothing
// useful. That also holds for all panes while the whole tab is in the background.
void TfQuery::rememberSizes()
{
    if (pcQuery->isVisible())
        m_editorHeight = pcQuery->height();
    if (lbKeyWords->isVisible())
        m_keyWordsWidth = lbKeyWords->width();
    if (MemoView->isVisible())
        m_memoHeight = MemoView->height();
}

int TfQuery::editorHeight() const
{
    // A tab in the background reports the remembered height, so saving its layout does not depend
    // on it being shown.
    return pcQuery->isVisible() ? pcQuery->height() : m_editorHeight;
}

int TfQuery::keyWordsWidth() const
{
    return lbKeyWords->isVisible() ? lbKeyWords->width() : m_keyWordsWidth;
}

int TfQuery::memoViewHeight() const
{
    return MemoView->isVisible() ? MemoView->height() : m_memoHeight;
}

bool TfQuery::isModified() const
{
    return Editor->isModified();
}

void TfQuery::btnExecClick()
{
    ExecuteQuery();
}

void TfQuery::btnShowKeyWordsClick()
{
    if (btnShowKeyWords->isChecked()) {
        lbKeyWords->show();
        // With KeySplit 600 wide and 121 remembered, the editor gets 479 and the list 121. The
        // lower bound of 1 covers a splitter narrower than the remembered width.
        KeySplit->setSizes({qMax(1, KeySplit->width() - m_keyWordsWidth), m_keyWordsWidth});
    } else {
        // Has to come before hide(): afterwards the list is no longer visible and rememberSizes()
        // would skip its width.
        rememberSizes();
        lbKeyWords->hide();
    }
}

void TfQuery::btnShowViewMemoClick()
{
    if (btnShowViewMemo->isChecked()) {
        MemoView->show();
        MemoSplit->setSizes({m_memoHeight, qMax(1, MemoSplit->height() - m_memoHeight)});
    } else {
        rememberSizes();
        MemoView->hide();
    }
    // A hidden memo ignores moves in the grid, so it is filled with the current cell when it is
    // shown again.
    MemoViewRefresh();
}

void TfQuery::btnCloseClick()
{
    QCoreApplication::postEvent(window(), new QEvent(CloseQueryTabEvent));
}

void TfQuery::MemoViewRefresh()
{
    // isHidden() is true only for a memo hidden on its own account, so one in a background tab is
    // still kept up to date. With no open result the text is left as it is.
    if (MemoView->isHidden() || !m_result->isOpen())
        return;
    const QModelIndex c = DBGrid->currentIndex();
    MemoView->setPlainText(c.isValid() ? FieldText(m_result->value(c.row(), c.column()))
                                       : QString());
}

void TfQuery::lbKeyWordsDblClick(QListWidgetItem* item)
{
    if (item)
        InsertAtCaret(item->text());
}

void TfQuery::DBGridDblClick(const QModelIndex& index)
{
    if (m_result->isOpen() && index.isValid())
        InsertAtCaret(FieldText(m_result->value(index.row(), index.column())));
}

// The header passes the logical column, which stays the same when the user drags a column
// elsewhere, so it fits fields() directly.
void TfQuery::DBGridTitleDblClick(int column)
{
    if (m_result->isOpen() && column >= 0 && column < m_result->fields().size())
        InsertAtCaret(m_result->fields()[column].Name);
}

void TfQuery::InsertAtCaret(const QString& text)
{
    int line = 0;
    int column = 1;
    // With a selection its start counts as the insertion point, not the caret, which may stand at
    // the other end.
    if (Editor->hasSelection()) {
        offsetToCaret(Editor->lines(), Editor->selStart(), line, column);
    } else {
        line = Editor->caretLine() - 1;
        column = Editor->caretColumn();
    }
    QString typed = text;
    // Columns are 1-based, so the character before the caret is at column - 2. In "select" with
    // the caret at column 7 that is "t", and a blank is added; after "t." none is. A caret beyond
    // the line's end is judged by the line's last character. At column 1 or on an empty line
    // nothing is added.
    if (Editor->lineCount() > 0 && column > 1) {
        const QString l = line < Editor->lineCount() ? Editor->line(line) : QString();
        QChar before = QLatin1Char(' ');
        if (l.size() >= column - 1)
            before = l.at(column - 2);
        else if (!l.isEmpty())
            before = l.back();
        if (!QStringLiteral(" \"'.:").contains(before))
            typed.prepend(QLatin1Char(' '));
    }
    for (const QChar c : std::as_const(typed))
        Editor->typeChar(c);
}

void TfQuery::ExecuteQuery()
{
    if (m_executing || isExporting())
        return;
    // A failed connect has shown its own box; the open then fails and is reported too.
    if (!m_session->connected())
        ConnectQuerySession(m_dm, m_prompts, *m_session);
    // The script goes into the history before it runs, so one that fails can be brought back too.
    if (m_history.recordIfChanged(CurrentScript(*Editor, *m_paramPage)))
        btnHistPrev->setEnabled(m_history.canGoPrevious());

    // The editor keeps its comments; only the copy sent loses them.
    QStringList lines = Editor->lines();
    // Passes true because the session stays in use; the release paths, which close or replace it,
    // pass false.
    closeResult(true);
    // Comments have to go before the parameters are collected, or a name inside a comment would be
    // taken for one.
    StripComments(lines);
    QList<TParam> params;
    for (const QString& name : PrepareParameters(LinesToText(lines)).names) {
        TParam p;
        p.Name = name;
        params.append(p);
    }
    // Fills in the collected names from the page and from the values bound last time, so it must
    // precede execute().
    m_paramPage->ApplyParameters(params, m_lastParams);
    m_sentLines = lines;

    m_startTime = m_clock();
    m_endTime = m_startTime;
    btnExec->setEnabled(false);
    setActivity(tr("Opening query..."));
    // Stays set until onExecuted() clears it, or ReleaseQueryTab() when the session is dropped
    // before answering.
    m_executing = true;
    m_run->statementStarted();
    m_session->execute(lines, params);
}

void TfQuery::onExecuted(const TExecOutcome& outcome)
{
    m_lastParams = outcome.params;
    // Called for each outcome, and before the error is looked at, since its answer tells a
    // cancelled statement from a failed one. A cancelled one shows no box.
    const bool cancelled = m_run->statementEnded(outcome);
    if (outcome.opened) {
        m_result->open(outcome.fields);
        DBGrid->horizontalHeader()->resizeSections(QHeaderView::Interactive);
        // Asks for the first packet at once; it goes through the model to the session's fetch()
        // and comes back through addPacket(). Later packets follow as the grid needs them.
        if (m_result->canFetchMore({}))
            m_result->fetchMore({});
    } else if (!outcome.noCursor && !outcome.error.isEmpty() && !cancelled) {
        m_prompts.error(errorBoxText(tr("Execute error:"), outcome.error));
    }
    btnSaveRes->setEnabled(m_result->isOpen());

    m_endTime = m_clock();
    if (RunTookOverAMinute(m_startTime, m_endTime)) {
        if (m_beep)
            m_beep();
        else
            QApplication::beep();
    }
    // Cleared this late so that an execution or export requested from within the steps above is
    // still refused.
    m_executing = false;
    btnExec->setEnabled(true);
    setActivity(QString());
}

bool TfQuery::SaveQueryFile(const QString& path)
{
    m_fileName = path;
    return SaveQueryTab(path, *Editor, *m_paramPage, m_dm.settings, m_prompts);
}

void TfQuery::LoadQueryFile(const QString& path)
{
    m_fileName = path;
    LoadQueryTab(path, *Editor, *m_paramPage, m_history, m_dm.settings, m_prompts);
    // Loading may change the history, so the button is set anew from it.
    btnHistPrev->setEnabled(m_history.canGoPrevious());
}

void TfQuery::btnHistPrevClick()
{
    HistoryPrevious(m_history, *Editor, *m_paramPage);
    btnHistPrev->setEnabled(m_history.canGoPrevious());
}

void TfQuery::btnHistNextClick()
{
    HistoryNext(m_history, *Editor, *m_paramPage);
    btnHistPrev->setEnabled(m_history.canGoPrevious());
}

void TfQuery::closeResult(bool pendingAnswers)
{
    m_result->close(pendingAnswers);
    btnSaveRes->setEnabled(false);
}

void TfQuery::updateNavigator()
{
    // The row is -1 when no cell is current, which disables the first two buttons. With 50 rows
    // read and row 49 current, the third stays enabled until the end of the result is known,
    // because its click can fetch more.
    const int row = DBGrid->currentIndex().row();
    const bool open = m_result->isOpen() && m_result->rowCount() > 0;
    m_navButtons[0]->setEnabled(open && row > 0);
    m_navButtons[1]->setEnabled(open && row > 0);
    m_navButtons[2]->setEnabled(open && (row + 1 < m_result->rowCount() || !m_result->eof()));
    m_navButtons[3]->setEnabled(open && row + 1 < m_result->rowCount());
}

void TfQuery::setActivity(const QString& text)
{
    if (text == m_activityText)
        return;
    m_activityText = text;
    emit activityChanged();
}

void TfQuery::setStopSaveVisible(bool on)
{
    // toolButton() does not keep the action that addWidget() returns, so it is found again through
    // its widget.
    for (QAction* a : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(a) == btnStopSave)
            a->setVisible(on);
    }
}

void TfQuery::btnSaveResClick()
{
    if (!m_result->isOpen() || isExporting() || m_executing || !m_askExport)
        return;
    QString fileName;
    bool dos = false;
    // Nothing has been changed up to here, so a cancelled dialog needs no undoing.
    if (!m_askExport(fileName, dos))
        return;

    btnSaveRes->setEnabled(false);
    btnExec->setEnabled(false);
    setStopSaveVisible(true);
    setActivity(tr("Exporting to file..."));
    // The job walks the tab's result on the worker; the grid asks for nothing meanwhile.
    m_result->setPaused(true);

    TExportRequest request;
    request.fileName = fileName;
    // The part before the last dot: "stock.old.dbf" gives "stock.old".
    request.tableName = QFileInfo(fileName).completeBaseName();
    request.dos = dos;
    auto* job = new TSaveThread(*m_session, request, m_dm.settings);
    // The rows the grid holds are written as they are, the rest read on from the same cursor,
    // and the grid gets those rows too: the statement never runs again.
    job->setFetchedRows(m_result->rows(), m_result->fields());
    connect(job, &TSaveThread::rowsRead, m_result, &TResultModel::appendRows);
    // The boxes capture the prompts object rather than this tab, so they do not depend on the
    // tab's lifetime.
    TPrompts& prompts = m_prompts;
    job->setBoxes([&prompts](const QString& text) { prompts.error(text); },
                  [&prompts](const QString& text) { prompts.defaultError(text); });
    connect(job, &TSaveThread::finished, this, &TfQuery::exportDone);
    // From here on isExporting() is true. It is set before start(), so the export is already
    // marked when the job begins.
    m_saveJob = job;
    m_run->exportStarted(job->written());
    job->start();
}

void TfQuery::btnStopSaveClick()
{
    if (m_saveJob)
        m_saveJob->stop();
}

void TfQuery::exportDone()
{
    // The job's figures are read before the pointer is cleared. A failure outranks a stop request:
    // a stopped job that also failed is reported as failed. The size is 0 if the file does not
    // exist.
    if (m_saveJob)
        m_run->exportEnded(m_saveJob->failed()          ? TRunState::ExportFailed
                           : m_saveJob->stopRequested() ? TRunState::ExportStopped
                                                        : TRunState::Exported,
                           QFileInfo(m_saveJob->fileName()).size());
    m_saveJob = nullptr;
    // The grid holds every row the export read and goes on from where the cursor stands.
    m_result->setPaused(false);
    // The result may have been closed by ReleaseQueryTab() while the job was ending, so the button
    // follows isOpen() and is not simply enabled.
    btnSaveRes->setEnabled(m_result->isOpen());
    setActivity(QString());
    setStopSaveVisible(false);
    btnExec->setEnabled(true);
}

void TfQuery::ReleaseQueryTab()
{
    if (m_saveJob)
        m_saveJob->stop();
    if (m_session->busy()) {
        // Closing would wait for the running statement; the old worker is detached instead
        // and finishes on its own, and its answers never reach this tab.
        m_run->released();
        // The tab stays usable: the next ExecuteQuery() finds the new session unconnected and
        // connects it. Since onExecuted() will not come for the dropped statement, the state it
        // would reset is reset below.
        newSession();
        closeResult(false);
        m_executing = false;
        btnExec->setEnabled(true);
        setActivity(QString());
        return;
    }
    if (m_session->connected())
        m_session->closeSession();
    closeResult(false);
}

void TfQuery::SaveQueryTabLayout()
{
    // A layout that cannot be stored shows why, but keeps neither the tab nor the window open.
    try {
        TSettings& settings = m_dm.settings;
        settings.write(settings::QueryEditorHeight, editorHeight());
        settings.write(settings::QueryKeyWordsWidth, keyWordsWidth());
        settings.write(settings::QueryMemoViewHeight, memoViewHeight());
        settings.write(settings::ShowQueryMemoView, btnShowViewMemo->isChecked());
        settings.write(settings::ShowQueryKeyWords, btnShowKeyWords->isChecked());
    } catch (const std::exception& e) {
        m_prompts.defaultError(errorText(e));
    }
    // Outside the try block, so that a failed write still releases the database. The sizes have
    // been read by then.
    ReleaseQueryTab();
}

} // namespace quillmark
