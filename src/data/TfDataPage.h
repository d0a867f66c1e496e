#pragma once

#include "data/TDataStatement.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;

namespace quillmark {

class TClientDataSet;
class TDM;
class TPrompts;
class TRunStatus;
class TSaveThread;

// The filter of the load dialog.
inline const QString LoadFilter = QStringLiteral(
    "Text files (*.txt)|*.txt|Dbf files (*.dbf)|*.dbf|CSV files (*.csv)|*.csv|All files (*.*)|*.*");

// The Data page: one table's rows on the main session with cached edits, sorted by a title click,
// the memo viewer, the export of the table and loading rows from a file. The main window owns it,
// keeps the actions and their rules, and tells it which table to show. GUI thread only.
class TfDataPage final : public QWidget {
    Q_OBJECT
public:
    // The window's actions that the page's toolbar shows.
    struct TActions {
        QAction* acRefreshData;
        QAction* acFilter;
        QAction* acSaveResult;
        QAction* acStopSaveRes;
        QAction* acApplyUpdates;
        QAction* acCancelUpdates;
        QAction* acShowMemoView;
    };
    // The save dialog, the replace question and the format question of an export.
    using TExportAsker = std::function<bool(const QString& proposed, QString& fileName, bool& dos)>;

    // editPopup: the main window's EditPopup, shown by the memo viewer and the grid.
    TfDataPage(TDM& dm, TPrompts& prompts, const TActions& actions, QMenu* editPopup,
               QWidget* parent = nullptr);
    ~TfDataPage() override;

    QToolBar* ToolBar2 = nullptr;
    QWidget* DBNavigator = nullptr;
    QSplitter* MemoSplit = nullptr;
    QPlainTextEdit* MemoView = nullptr;
    QTableView* GridData = nullptr;
    // The rows with their cached changes.
    TClientDataSet* clData = nullptr;

    void setExportAsker(TExportAsker asker) { m_askExport = std::move(asker); }

    const TDataStatement& dataStatement() const { return m_dataStatement; }
    bool dataOpen() const;
    int dataChangeCount() const;
    bool dataExportRunning() const { return !m_dataJob.isNull(); }
    // What the page runs or ran last, for the status bar's indicator.
    TRunStatus& dataRunStatus() { return *m_dataRun; }
    // "Exporting to file..." while the page's export runs, else empty.
    const QString& activityText() const { return m_dataActivity; }

    // The rows of the table, sorted by the field when one is given; false when the database
    // refused the statement (its box has been shown). No table: nothing changes.
    bool OpenTableRows(const QString& table, const QString& sortField = QString());
    // Drops the rows and cached changes; the statement stays.
    void CloseDataPage();
    // Before the main session closes to sign in again: lets go of the half-read rows.
    void releaseDataRows();
    // After signing in again: the rows on the new connection, every cached change kept.
    void reopenDataRows();
    // Before cached changes would be dropped: "Confirm!" with their number. Yes applies them
    // (false when that failed), No lets them go, Cancel gives false. True with none cached.
    bool settleDataChanges();
    void GridDataTitleClick(int section);
    // Binds the memo viewer to the grid's current cell when it is shown.
    void DataMemoFollow();
    // DataFont into the grid, measured against the reference font.
    void applyDataFont(const QFont& reference);
    // After the preferences dialog: the read-only flag and the data font.
    void ApplyPreferences(const QFont& reference);
    // The memo viewer's height as the user left it (written at exit).
    int memoHeight() const { return m_dataMemoHeight; }
    void keepMemoHeight();

    void acRefreshDataExecute();
    void acApplyUpdatesExecute();
    void acCancelUpdatesExecute();
    void acSaveResultExecute();
    void acStopSaveResExecute();
    void acLoadFromFileExecute();
    void acShowMemoViewExecute();

signals:
    // A title was clicked: the window opens the selected table's rows sorted by the field.
    void sortRequested(const QString& field);
    // The changes were kept (Cancel), so the page still shows this table.
    void tableKept(const QString& table);
    // The export started or ended.
    void activityChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLayout(const TActions& actions, QMenu* editPopup);
    void connectNavigator();
    void updateDataNavigator();
    void unbindDataMemo();
    void commitDataMemo();
    QString dataExportFileName() const;
    void setDataActivity(const QString& text);
    // Opens the rows of the statement as it stands; false after the database's error box.
    bool openDataRows();
    // ApplyUpdates with its error box; false when a change was refused.
    bool applyDataChanges();
    // The grid's open cell editor: written to its cell, or closed without writing.
    QWidget* dataCellEditor() const;
    void commitDataEditor();
    void discardDataEditor();
    void moveToRow(int row);

    TDM& m_dm;
    TPrompts& m_prompts;
    QAction* m_showMemoView;
    TExportAsker m_askExport;
    QString m_resDir; // Options/ResDir as it was when the page was created
    int m_dataMemoHeight = 89;
    QString m_dataActivity;
    TDataStatement m_dataStatement;
    QPointer<TSaveThread> m_dataJob;
    TRunStatus* m_dataRun = nullptr;
    QList<QToolButton*> m_dataNav;
    QString m_memoField; // the field the memo viewer shows, empty when unbound
    int m_memoRow = -1;
};

} // namespace quillmark
