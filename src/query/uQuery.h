#pragma once

#include "db/TSessionThread.h"
#include "query/TScriptHistory.h"

#include <QPointer>
#include <QTime>

#include <QEvent>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;

namespace quillmark {

class TCompletionCatalog;
class TDM;
class TParamPage;
class TPrompts;
class TQueryRun;
class TRunStatus;
class TResultModel;
class TSaveThread;
class TSynEdit;

// Whether a run deserves the end-of-run beep. Only the times of day are compared, so a run
// across midnight counts by their absolute difference.
bool RunTookOverAMinute(const QTime& start, const QTime& end);

// Posted by a query tab's close button to the main window (message 0x81F4), which closes the
// active tab only after the button's click handling has returned.
inline constexpr QEvent::Type CloseQueryTabEvent = QEvent::Type(0x8000 + 500);

// One query tab: the editor, key words, parameters page, memo viewer and result grid, over a
// session of its own that lives on the tab's worker thread (TSessionThread). The widgets live
// on the GUI thread; only values come back from the worker, through queued signals with this
// frame as context, so a destroyed tab receives nothing.
class TfQuery final : public QWidget {
    Q_OBJECT
public:
    // editPopup: the main window's EditPopup, shown by the editor, memo viewer and grid.
    TfQuery(TDM& dm, TPrompts& prompts, QMenu* editPopup, QWidget* parent = nullptr);
    ~TfQuery() override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnExec = nullptr;
    QToolButton* btnCancelQuery = nullptr;   // "Cancel query", beside Execute
    QToolButton* btnHistPrev = nullptr;
    QToolButton* btnHistNext = nullptr;
    QWidget* Panel4 = nullptr;
    QToolButton* btnShowKeyWords = nullptr;
    QToolButton* btnShowViewMemo = nullptr;
    QToolButton* btnStopSave = nullptr;
    QToolButton* btnSaveRes = nullptr;
    QWidget* DBNavigator = nullptr;
    QToolButton* btnClose = nullptr;
    QTabWidget* pcQuery = nullptr;
    QWidget* tsQuery = nullptr;
    QSplitter* KeySplit = nullptr;
    TSynEdit* Editor = nullptr;
    QListWidget* lbKeyWords = nullptr;
    QWidget* tsQParam = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QSplitter* MemoSplit = nullptr;
    QPlainTextEdit* MemoView = nullptr;
    QTableView* DBGrid = nullptr;

    // Fonts, key words, the session and the remembered layout, once after creation.
    void InitQueryTab();
    // Puts a blank before the text unless the character before the insertion point is a
    // blank, a quote, a full stop or a colon, then types it in.
    void InsertAtCaret(const QString& text);
    // The editor's completion takes its tables and fields from the window's catalog.
    void setCompletionCatalog(TCompletionCatalog* catalog);
    // Stops using the database: the export is asked to stop, the session and result closed.
    // A worker still running a statement is detached and finishes on its own.
    void ReleaseQueryTab();
    // Writes the layout keys, then releases the tab.
    void SaveQueryTabLayout();

    // The execution seam: connects if needed and runs the editor's text; the rows come into
    // the grid as it scrolls, an error in the "Execute error:" box.
    void ExecuteQuery();

    TSessionThread& session() { return *m_session; }
    TResultModel& result() { return *m_result; }
    // Cancel query, Fetch all rows and the figures of the status bar's indicator.
    TQueryRun& run() { return *m_run; }
    TRunStatus& runStatus();
    bool isExecuting() const { return m_executing; }
    bool isExporting() const { return !m_saveJob.isNull(); }
    // "Opening query...", "Exporting to file..." or empty; shown in the status bar.
    const QString& activityText() const { return m_activityText; }
    const QString& fileName() const { return m_fileName; }
    bool isModified() const;

    TParamPage& paramPage() { return *m_paramPage; }
    TScriptHistory& history() { return m_history; }
    // The lines last handed to the worker, comments removed.
    const QStringList& sentLines() const { return m_sentLines; }
    // Seams for the end-of-run beep: the time of day and the sound.
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // The tab's file becomes path; false after the "Write error:" box.
    bool SaveQueryFile(const QString& path);
    void LoadQueryFile(const QString& path);
    void btnHistPrevClick();
    void btnHistNextClick();

    void btnExecClick();
    // Export of the tab's result: the file and the DOS flag come from the window's dialogs.
    using TExportAsker = std::function<bool(QString& fileName, bool& dos)>;
    void setExportAsker(TExportAsker asker) { m_askExport = std::move(asker); }
    void btnSaveResClick();
    void btnStopSaveClick();
    void btnShowKeyWordsClick();
    void btnShowViewMemoClick();
    void btnCloseClick();
    void lbKeyWordsDblClick(QListWidgetItem* item);
    void DBGridDblClick(const QModelIndex& index);
    void DBGridTitleDblClick(int column);
    void MemoViewRefresh();

    // Sizes of the three remembered panes, as they would be written.
    int editorHeight() const;
    int keyWordsWidth() const;
    int memoViewHeight() const;

signals:
    void activityChanged();

private:
    // uQueryLayout.cpp: the parts the constructor builds, in its order.
    void createToolBar();
    void createQueryPages();
    void createResultPane();
    void createPopups();
    void connectControls();
    void connectNavigator();

    void setActivity(const QString& text);
    void onExecuted(const TExecOutcome& outcome);
    void newSession();
    void closeResult(bool pendingAnswers);
    void updateNavigator();
    void rememberSizes();
    void exportDone();
    void setStopSaveVisible(bool on);

    TDM& m_dm;
    TPrompts& m_prompts;
    QMenu* m_editPopup;
    std::unique_ptr<TSessionThread> m_session;
    TResultModel* m_result = nullptr;
    TQueryRun* m_run = nullptr;
    QMenu* m_gridPopup = nullptr;
    QToolButton* m_navButtons[4] = {};
    bool m_executing = false;
    QString m_activityText;
    QString m_fileName;
    TParamPage* m_paramPage = nullptr;
    TScriptHistory m_history;
    QList<TParam> m_lastParams;   // as bound at the previous execution
    QStringList m_sentLines;
    std::function<QTime()> m_clock = [] { return QTime::currentTime(); };
    std::function<void()> m_beep;
    QTime m_startTime;
    QTime m_endTime;
    int m_editorHeight = 193;
    int m_keyWordsWidth = 121;
    int m_memoHeight = 65;
    TExportAsker m_askExport;
    QPointer<TSaveThread> m_saveJob;
};

} // namespace quillmark
