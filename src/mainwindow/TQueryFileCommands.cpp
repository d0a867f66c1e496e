/*
 * Carries out the file commands for query tabs: new, open, save and close, singly or for all.
 * Pages below FirstQueryPage are not query tabs, and queryTab() returns null for them. Save and
 * Close share saveQueryPage(), which reports through m_saveOutcome: 0 for saved, -1 for not saved.
 * The closing commands read it to decide whether a tab may go. The hooks create tabs and tell the
 * owner that the set of pages has changed.
 */
#include "mainwindow/TQueryFileCommands.h"

#include "app/TPrompts.h"
#include "query/uQuery.h"

#include <QFileInfo>
#include <QTabWidget>

namespace quillmark {

namespace {

const QString QueryFilter = QStringLiteral("Query files (*.sql)|*.sql|All files (*.*)|*.*");

const QString QuerySuffix = QStringLiteral("sql");

QString nameWithExtension(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Only the last extension goes: a.b.sql becomes a.b.
QString nameWithoutExtension(const QString& path)
{
    const QString name = nameWithExtension(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is kept whole.
    return dot < 0 ? name : name.left(dot);
}

} // namespace

TQueryFileCommands::TQueryFileCommands(QTabWidget& pages, QWidget& dialogParent, TPrompts& prompts,
                                       int& quietPages, const QString& queryDir, THooks hooks)
    : m_pages(pages)
    , m_parent(dialogParent)
    , m_prompts(prompts)
    , m_quietPages(quietPages)
    , m_queryDir(queryDir)
    , m_hooks(std::move(hooks))
{}

int TQueryFileCommands::queryTabCount() const
{
    // Clamped to 0 for when there are fewer pages than FirstQueryPage.
    return qMax(0, m_pages.count() - FirstQueryPage);
}

TfQuery* TQueryFileCommands::queryTab(int pageIndex) const
{
    if (pageIndex < FirstQueryPage || pageIndex >= m_pages.count())
        return nullptr;
    // The TfQuery must be a direct child of the page; one nested deeper is not found.
    return m_pages.widget(pageIndex)->findChild<TfQuery*>(QString(), Qt::FindDirectChildrenOnly);
}

void TQueryFileCommands::acFileNewExecute()
{
    if (m_hooks.createTab())
        m_hooks.pagesChanged();
}

void TQueryFileCommands::acFileOpenExecute()
{
    // Opens in the folder of the file last picked here, or in the query folder the first time.
    const QString folder = m_openDlgFile.isEmpty() ? m_queryDir : QFileInfo(m_openDlgFile).absolutePath();
    const QString path = m_prompts.openFile(&m_parent, QWidget::tr("Open query"), folder, QueryFilter,
                                            QStringLiteral("sql"));
    if (path.isEmpty())
        return;
    // Remembered before the existence check, so even a missing file sets the folder for the next
    // time.
    m_openDlgFile = path;
    if (!QFileInfo::exists(path)) {
        m_prompts.error(QStringLiteral("File ") + path + QStringLiteral(" not exists!"));
        return;
    }
    // The tab is made only after the path has passed, so a cancelled dialog or a missing file
    // leaves no empty tab behind.
    if (!m_hooks.createTab())
        return;
    // Relies on createTab having made the new tab the current one.
    const int index = m_pages.currentIndex();
    m_pages.setTabText(index, nameWithoutExtension(path));
    queryTab(index)->LoadQueryFile(path);
    m_hooks.pagesChanged();
}

QString TQueryFileCommands::askSaveFileName(const QString& title, const QString& fileName)
{
    m_saveDlgFile = fileName;
    const QString path = m_prompts.saveFile(&m_parent, title, m_queryDir, m_saveDlgFile, QueryFilter,
                                            QuerySuffix);
    if (path.isEmpty())
        return {};
    m_saveDlgFile = path;
    // Refusing to replace the file gives an empty path just as cancelling does, so callers need
    // one test for both.
    if (!MayReplace(m_prompts, path))
        return {};
    return path;
}

QString TQueryFileCommands::savePath(int index, const TfQuery& tab)
{
    const QString path = tab.fileName();
    m_saveDlgFile = path;
    // A tab with a file is overwritten without a question.
    return path.isEmpty() ? askSaveFileName(QWidget::tr("Save Query..."), m_pages.tabText(index)) : path;
}

void TQueryFileCommands::saveQueryPage(int index)
{
    // Starts as not saved, so each early return below counts as a failure; only a completed write
    // reaches the 0 at the end.
    m_saveOutcome = -1;
    TfQuery* tab = queryTab(index);
    if (!tab)
        return;
    const QString path = savePath(index, *tab);
    if (path.isEmpty())
        return;
    if (!tab->SaveQueryFile(path))
        return;
    m_pages.setTabText(index, nameWithoutExtension(path));
    m_saveOutcome = 0;
}

void TQueryFileCommands::acFileSaveExecute()
{
    saveQueryPage(m_pages.currentIndex());
}

void TQueryFileCommands::acFileSaveAsExecute()
{
    const int index = m_pages.currentIndex();
    TfQuery* tab = queryTab(index);
    if (!tab)
        return;
    const QString path = askSaveFileName(QWidget::tr("Save Query As..."), tab->fileName());
    if (path.isEmpty() || !tab->SaveQueryFile(path))
        return;
    m_pages.setTabText(index, nameWithExtension(path));
}

void TQueryFileCommands::acSaveAllExecute()
{
    for (int i = FirstQueryPage; i < m_pages.count(); ++i) {
        TfQuery* tab = queryTab(i);
        if (!tab || !tab->isModified())
            continue;
        const QString path = savePath(i, *tab);
        if (path.isEmpty())
            return; // the remaining tabs are left as they are
        // A failed write has shown its box and ends the command at this tab.
        if (!tab->SaveQueryFile(path))
            return;
        m_pages.setTabText(i, nameWithExtension(path));
    }
}

QMessageBox::StandardButton TQueryFileCommands::askSaveModified(int index)
{
    return m_prompts.message(QStringLiteral("File ") + m_pages.tabText(index)
                                 + QStringLiteral(" not saved! Save?"),
                             QStringLiteral("Confirm!"), QMessageBox::Question,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void TQueryFileCommands::closeQueryPage(int index)
{
    // Removing a tab can change the current page, so the quiet count is held meanwhile. The page
    // is fetched before removeTab, which shifts the indexes and does not delete the widget;
    // deleting it also destroys the TfQuery inside, so no pointer to that tab may be used
    // afterwards.
    TQuietPages quiet(m_quietPages);
    QWidget* page = m_pages.widget(index);
    m_pages.removeTab(index);
    delete page;
}

void TQueryFileCommands::acFileCloseExecute()
{
    const int index = m_pages.currentIndex();
    TfQuery* tab = queryTab(index);
    if (!tab)
        return;
    if (tab->isModified()) {
        const QMessageBox::StandardButton answer = askSaveModified(index);
        if (answer == QMessageBox::Yes) {
            saveQueryPage(index);
            // Yes closes the tab only if the save went through: a cancelled file dialog or a
            // failed write keeps it open.
            if (m_saveOutcome != 0)
                return;
        } else if (answer != QMessageBox::No) {
            // Cancel, or closing the box, leaves the tab open.
            return;
        }
    }
    // Must come before closeQueryPage, which deletes the tab.
    tab->ReleaseQueryTab();
    closeQueryPage(index);
    m_hooks.pagesChanged();
}

void TQueryFileCommands::acCloseAllExecute()
{
    m_saveOutcome = -1;
    // Runs from the last page down, because removing a page shifts only those after it: closing
    // page 5 leaves 3 and 4 where they were.
    for (int i = m_pages.count() - 1; i >= FirstQueryPage; --i) {
        TfQuery* tab = queryTab(i);
        if (tab && tab->isModified()) {
            {
                // Brings the tab forward so the user sees which one the question is about; the
                // inner block ends the quiet state before the question is shown.
                TQuietPages quiet(m_quietPages);
                m_pages.setCurrentIndex(i);
            }
            const QMessageBox::StandardButton answer = askSaveModified(i);
            if (answer == QMessageBox::Yes)
                saveQueryPage(i);
            // The loop goes on after No, or after Yes with a finished save; anything else stops
            // here with this tab still open.
            if (answer != QMessageBox::No && (answer != QMessageBox::Yes || m_saveOutcome != 0)) {
                // A save that went through set the outcome; the run as a whole did not.
                m_saveOutcome = -1;
                // Tabs closed earlier in the loop stay closed, so the owner must be told even when
                // the run is broken off.
                m_hooks.pagesChanged();
                return;
            }
        }
        if (tab)
            tab->SaveQueryTabLayout();
        closeQueryPage(i);
    }
    m_hooks.pagesChanged();
    // Set again at the end because a run without saves would still hold the -1 from the start; 0
    // now means that all query pages were closed.
    m_saveOutcome = 0;
}

} // namespace quillmark
