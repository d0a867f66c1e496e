#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QTabWidget;
class QWidget;

namespace quillmark {

class TPrompts;
class TfQuery;

// The page control's first query tab; Info and Data come before it.
inline constexpr int FirstQueryPage = 2;

// Page changes the window makes itself; the caller runs the page-change steps once afterwards.
class TQuietPages final {
public:
    explicit TQuietPages(int& counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~TQuietPages() { --m_counter; }
    TQuietPages(const TQuietPages&) = delete;
    TQuietPages& operator=(const TQuietPages&) = delete;

private:
    int& m_counter;
};

// The query tabs as documents: New, Open, Save, Save As, Save All, Close and Close All over the
// query pages of the main window's page control, with their questions and file dialogs (each
// dialog keeps the name it last returned or was given). GUI thread only.
class TQueryFileCommands final {
public:
    struct THooks {
        std::function<bool()> createTab;    // a new query tab, made current; false when none
        std::function<void()> pagesChanged; // the window's page-change steps
    };
    // quietPages: the window's counter of its own page changes. queryDir: Options/QueryDir as it
    // was when the window was created.
    TQueryFileCommands(QTabWidget& pages, QWidget& dialogParent, TPrompts& prompts, int& quietPages,
                       const QString& queryDir, THooks hooks);

    void acFileNewExecute();
    void acFileOpenExecute();
    void acFileSaveExecute();
    void acFileSaveAsExecute();
    void acSaveAllExecute();
    void acFileCloseExecute();
    void acCloseAllExecute();
    // -1 while a Save or Close All runs and after one was cancelled; 0 once one went through.
    int saveOutcome() const { return m_saveOutcome; }

    int queryTabCount() const;
    TfQuery* queryTab(int pageIndex) const;

private:
    // The tab's own file, or else the one the save dialog gives; empty when that was declined.
    QString savePath(int index, const TfQuery& tab);
    // Save on the tab of this page; sets the save outcome.
    void saveQueryPage(int index);
    // The save dialog for a tab without a file, then the replace question; empty when either
    // was declined.
    QString askSaveFileName(const QString& title, const QString& fileName);
    // "File ... not saved! Save?" for the tab of this page.
    QMessageBox::StandardButton askSaveModified(int index);
    void closeQueryPage(int index);

    QTabWidget& m_pages;
    QWidget& m_parent;
    TPrompts& m_prompts;
    int& m_quietPages;
    const QString m_queryDir;
    THooks m_hooks;
    int m_saveOutcome = 0;
    QString m_openDlgFile;
    QString m_saveDlgFile;
};

} // namespace quillmark
