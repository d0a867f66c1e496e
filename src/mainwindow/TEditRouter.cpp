/*
 * Sends each edit command to the control that has the focus. focused() matches that control to a
 * TKind, a pair of functions that say whether a command is available and carry it out. enabled()
 * and run() both go through this lookup, so a command that is not available is not run either.
 * Three Ops structs adapt the text controls to one shared set of rules. The search commands leave
 * this path and go to search(), which keeps the remembered search for the whole window.
 */
#include "mainwindow/TEditRouter.h"

#include "query/TSynEdit.h"
#include "schema/TTableTree.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace quillmark {

using C = TEditCommand;

// One kind of control: which commands it takes now, and how it runs them.
struct TEditRouter::TKind {
    // Both functions cast control to their own class without a check, so they may only get the
    // control that focused() returned along with this kind.
    bool (*enabled)(QWidget* control, C command, bool searchedOnce);
    void (*run)(QWidget* control, C command);
};

namespace {

bool clipboardHasText()
{
    // Clipboard content without text, such as a picture, leaves Paste disabled.
    return !QGuiApplication::clipboard()->text().isEmpty();
}

// A data grid not editing a cell: only Copy, which copies the current cell's field, whatever
// the columns' visual order (whichever command ran: only Copy is ever enabled).
bool gridEnabled(QWidget*, C command, bool)
{
    return command == C::Copy;
}

void gridRun(QWidget* control, C)
{
    const QModelIndex index = static_cast<QTableView*>(control)->currentIndex();
    if (!index.isValid())
        return;
    // The edit value comes first, since the display text may be a formatted form of it; the
    // display text is used only when the model gives no edit value.
    QVariant v = index.data(Qt::EditRole);
    if (!v.isValid())
        v = index.data(Qt::DisplayRole);
    QGuiApplication::clipboard()->setText(v.toString());
}

// What a text control offers the edit commands: one set of rules and commands serves them all.
struct TLineEditOps {
    using W = QLineEdit;
    static constexpr bool searches = false;
    static bool selected(W* e) { return e->hasSelectedText(); }
    static bool canUndo(W* e) { return e->isUndoAvailable(); }
    // Redo is not offered here. textRun asks canRedo before it calls redo, so the empty body below
    // is not reached.
    static bool canRedo(W*) { return false; }
    static void redo(W*) {}
    // Without a selection del() would remove the character after the cursor; textEnabled offers
    // Delete only when something is selected.
    static void deleteSelection(W* e) { e->del(); }
    static bool readOnly(W*) { return false; }
};

struct TPlainTextOps {
    using W = QPlainTextEdit;
    static constexpr bool searches = false;
    static bool selected(W* e) { return e->textCursor().hasSelection(); }
    static bool canUndo(W* e) { return e->document()->isUndoAvailable(); }
    static bool canRedo(W*) { return false; }
    static void redo(W*) {}
    // textCursor() returns a copy, but removing text through it still changes the document.
    static void deleteSelection(W* e) { e->textCursor().removeSelectedText(); }
    // A cursor can edit the document of a read-only widget too, so textRun has to check this
    // itself before the editing commands.
    static bool readOnly(W* e) { return e->isReadOnly(); }
};

struct TSynEditOps {
    using W = TSynEdit;
    static constexpr bool searches = true;
    static bool selected(W* e) { return e->hasSelection(); }
    static bool canUndo(W* e) { return e->canUndo(); }
    static bool canRedo(W* e) { return e->canRedo(); }
    static void redo(W* e) { e->redo(); }
    static void deleteSelection(W* e) { e->deleteSelection(); }
    static bool readOnly(W*) { return false; }
};

// A grid's cell editor, the Data page's memo viewer and a query editor.
template<class Ops>
bool textEnabled(QWidget* control, C command, bool searchedOnce)
{
    auto* e = static_cast<typename Ops::W*>(control);
    switch (command) {
    case C::Copy:
    case C::Cut:
    case C::Delete:
        return Ops::selected(e);
    case C::SelectAll:
        return true;
    case C::Paste:
        return clipboardHasText();
    case C::Undo:
        return Ops::canUndo(e);
    case C::Redo:
        return Ops::canRedo(e);
    case C::Find:
    case C::Replace:
        return Ops::searches;
    case C::SearchAgain:
        return Ops::searches && searchedOnce;
    }
    // Each command returns from the switch; with no default there, a compiler can warn when a new
    // one is left out.
    return false;
}

// Copy and Select All, then the editing commands unless the control is read-only.
template<class Ops>
void textRun(QWidget* control, C command)
{
    auto* e = static_cast<typename Ops::W*>(control);
    // Copy and Select All change no text, so they come before the read-only test.
    if (command == C::Copy)
        e->copy();
    else if (command == C::SelectAll)
        e->selectAll();
    else if (Ops::readOnly(e))
        return;
    else if (command == C::Cut)
        e->cut();
    else if (command == C::Paste)
        e->paste();
    else if (command == C::Delete)
        Ops::deleteSelection(e);
    else if (command == C::Undo && Ops::canUndo(e))
        e->undo();
    else if (command == C::Redo && Ops::canRedo(e))
        Ops::redo(e);
}

// The Info text and a query tab's memo viewer.
bool plainMemoEnabled(QWidget* control, C command, bool)
{
    if (command == C::Copy)
        return static_cast<QPlainTextEdit*>(control)->textCursor().hasSelection();
    return command == C::SelectAll;
}

// The table tree copies the selected node's text.
bool treeEnabled(QWidget* control, C command, bool)
{
    return command == C::Copy && static_cast<TTableTree*>(control)->selectedNode() != nullptr;
}

void treeRun(QWidget* control, C)
{
    if (QTreeWidgetItem* node = static_cast<TTableTree*>(control)->selectedNode())
        QGuiApplication::clipboard()->setText(node->text(0));
}

const TEditRouter::TKind Grid{gridEnabled, gridRun};
const TEditRouter::TKind CellEditor{textEnabled<TLineEditOps>, textRun<TLineEditOps>};
const TEditRouter::TKind DataMemo{textEnabled<TPlainTextOps>, textRun<TPlainTextOps>};
// Runs commands just as DataMemo does; the narrower enabled function is what limits it to Copy and
// Select All.
const TEditRouter::TKind PlainMemo{plainMemoEnabled, textRun<TPlainTextOps>};
const TEditRouter::TKind Tree{treeEnabled, treeRun};
const TEditRouter::TKind Editor{textEnabled<TSynEditOps>, textRun<TSynEditOps>};

} // namespace

TEditRouter::TEditRouter(QWidget& window, TPrompts& prompts, const TTableTree& tree,
                         const QTableView& dataGrid, const QPlainTextEdit& dataMemo,
                         const QPlainTextEdit& info)
    : m_window(window)
    , m_prompts(prompts)
    , m_tree(tree)
    , m_dataGrid(dataGrid)
    , m_dataMemo(dataMemo)
    , m_info(info)
{}

const TEditRouter::TKind* TEditRouter::focused(QWidget*& control) const
{
    QWidget* f = QApplication::focusWidget();
    control = f;
    // Focus in another window, such as a dialog, gives no kind, and so no command is enabled.
    if (!f || f->window() != &m_window)
        return nullptr;
    // The focus may sit on a child widget inside the editor, so the search climbs the parents and
    // hands back the editor itself, which the Editor functions cast to. It runs before the class
    // tests below, so a line edit inside an editor counts as the editor.
    for (QWidget* w = f; w; w = w->parentWidget()) {
        if (qobject_cast<TSynEdit*>(w)) {
            control = w;
            return &Editor;
        }
    }
    if (f == &m_tree)
        return &Tree;
    if (qobject_cast<QLineEdit*>(f)) {
        // A line edit counts as a cell editor only when some ancestor is an item view; one
        // standing elsewhere in the window gets no commands.
        for (QWidget* w = f->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QAbstractItemView*>(w))
                return &CellEditor;
        return nullptr;
    }
    // The Data page's grid is known by its address, other grids by their object name; any other
    // table view gets no commands.
    if (auto* view = qobject_cast<QTableView*>(f))
        return view == &m_dataGrid || view->objectName() == QLatin1String("DBGrid") ? &Grid : nullptr;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(f)) {
        if (memo == &m_dataMemo)
            return &DataMemo;
        // A memo named MemoView is accepted only while it is read-only.
        if (memo == &m_info || (memo->isReadOnly() && memo->objectName() == u"MemoView"))
            return &PlainMemo;
    }
    return nullptr;
}

bool TEditRouter::enabled(TEditCommand command) const
{
    QWidget* control = nullptr;
    const TKind* kind = focused(control);
    return kind && kind->enabled(control, command, m_searchedOnce);
}

void TEditRouter::run(TEditCommand command)
{
    QWidget* control = nullptr;
    const TKind* kind = focused(control);
    // Checked again at the moment of running, since focus, selection or clipboard may have changed
    // since the menu last asked. It also protects the cast below: only the Editor kind enables the
    // search commands.
    if (!kind || !kind->enabled(control, command, m_searchedOnce))
        return;
    if (command == C::Find || command == C::Replace || command == C::SearchAgain)
        search(*static_cast<TSynEdit*>(control), command); // only an editor takes them
    else
        kind->run(control, command);
}

void TEditRouter::search(TSynEdit& editor, TEditCommand command)
{
    // Searching again repeats m_search without a dialog and leaves the flag alone. A Find or
    // Replace that returns false does not clear it either, so an earlier search can still be
    // repeated.
    if (command == C::SearchAgain)
        ExecuteSearch(editor, m_search, m_prompts);
    else if (command == C::Find ? ExecuteFind(editor, m_search, m_prompts, &m_window)
                                : ExecuteReplace(editor, m_search, m_prompts, &m_window))
        m_searchedOnce = true;
}

} // namespace quillmark
