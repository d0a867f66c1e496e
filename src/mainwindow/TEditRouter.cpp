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
    bool (*enabled)(QWidget* control, C command, bool searchedOnce);
    void (*run)(QWidget* control, C command);
};

namespace {

bool clipboardHasText()
{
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
    QVariant v = index.data(Qt::EditRole);
    if (!v.isValid())
        v = index.data(Qt::DisplayRole);
    QGuiApplication::clipboard()->setText(v.toString());
}

bool cellEnabled(QWidget* control, C command, bool)
{
    auto* e = static_cast<QLineEdit*>(control);
    switch (command) {
    case C::Copy:
    case C::Cut:
    case C::Delete:
        return e->hasSelectedText();
    case C::SelectAll:
        return true;
    case C::Paste:
        return clipboardHasText();
    case C::Undo:
        return e->isUndoAvailable();
    default:
        return false;
    }
}

void cellRun(QWidget* control, C command)
{
    auto* e = static_cast<QLineEdit*>(control);
    switch (command) {
    case C::Copy:
        e->copy();
        break;
    case C::Cut:
        e->cut();
        break;
    case C::Paste:
        e->paste();
        break;
    case C::Delete:
        e->del();
        break;
    case C::SelectAll:
        e->selectAll();
        break;
    case C::Undo:
        if (e->isUndoAvailable())
            e->undo();
        break;
    default:
        break;
    }
}

// The Data page's memo viewer edits its field like a cell editor.
bool dataMemoEnabled(QWidget* control, C command, bool)
{
    auto* m = static_cast<QPlainTextEdit*>(control);
    switch (command) {
    case C::Copy:
    case C::Cut:
    case C::Delete:
        return m->textCursor().hasSelection();
    case C::SelectAll:
        return true;
    case C::Paste:
        return clipboardHasText();
    case C::Undo:
        return m->document()->isUndoAvailable();
    default:
        return false;
    }
}

// A memo: Copy and Select All, and the editing commands unless it is read-only.
void memoRun(QWidget* control, C command)
{
    auto* m = static_cast<QPlainTextEdit*>(control);
    if (command == C::Copy)
        m->copy();
    else if (command == C::SelectAll)
        m->selectAll();
    else if (m->isReadOnly())
        return;
    else if (command == C::Cut)
        m->cut();
    else if (command == C::Paste)
        m->paste();
    else if (command == C::Delete)
        m->textCursor().removeSelectedText();
    else if (command == C::Undo && m->document()->isUndoAvailable())
        m->undo();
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

bool editorEnabled(QWidget* control, C command, bool searchedOnce)
{
    auto* e = static_cast<TSynEdit*>(control);
    switch (command) {
    case C::Copy:
    case C::Cut:
    case C::Delete:
        return e->hasSelection();
    case C::SelectAll:
    case C::Find:
    case C::Replace:
        return true;
    case C::Paste:
        return clipboardHasText();
    case C::Undo:
        return e->canUndo();
    case C::Redo:
        return e->canRedo();
    case C::SearchAgain:
        return searchedOnce;
    }
    return false;
}

void editorRun(QWidget* control, C command)
{
    auto* e = static_cast<TSynEdit*>(control);
    switch (command) {
    case C::Copy:
        e->copy();
        break;
    case C::Cut:
        e->cut();
        break;
    case C::Paste:
        e->paste();
        break;
    case C::Delete:
        e->deleteSelection();
        break;
    case C::SelectAll:
        e->selectAll();
        break;
    case C::Undo:
        if (e->canUndo())
            e->undo();
        break;
    case C::Redo:
        if (e->canRedo())
            e->redo();
        break;
    default:
        break;
    }
}

const TEditRouter::TKind Grid{gridEnabled, gridRun};
const TEditRouter::TKind CellEditor{cellEnabled, cellRun};
const TEditRouter::TKind DataMemo{dataMemoEnabled, memoRun};
const TEditRouter::TKind PlainMemo{plainMemoEnabled, memoRun};
const TEditRouter::TKind Tree{treeEnabled, treeRun};
const TEditRouter::TKind Editor{editorEnabled, editorRun};

} // namespace

TEditRouter::TEditRouter(const QWidget& window, const TTableTree& tree, const QTableView& dataGrid,
                         const QPlainTextEdit& dataMemo, const QPlainTextEdit& info)
    : m_window(window)
    , m_tree(tree)
    , m_dataGrid(dataGrid)
    , m_dataMemo(dataMemo)
    , m_info(info)
{}

const TEditRouter::TKind* TEditRouter::focused(QWidget*& control) const
{
    QWidget* f = QApplication::focusWidget();
    control = f;
    if (!f || f->window() != &m_window)
        return nullptr;
    for (QWidget* w = f; w; w = w->parentWidget()) {
        if (qobject_cast<TSynEdit*>(w)) {
            control = w;
            return &Editor;
        }
    }
    if (f == &m_tree)
        return &Tree;
    if (qobject_cast<QLineEdit*>(f)) {
        for (QWidget* w = f->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QAbstractItemView*>(w))
                return &CellEditor;
        return nullptr;
    }
    if (auto* view = qobject_cast<QTableView*>(f))
        return view == &m_dataGrid || view->objectName() == QLatin1String("DBGrid") ? &Grid : nullptr;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(f)) {
        if (memo == &m_dataMemo)
            return &DataMemo;
        if (memo == &m_info || (memo->isReadOnly() && memo->objectName() == u"MemoView"))
            return &PlainMemo;
    }
    return nullptr;
}

bool TEditRouter::enabled(TEditCommand command, bool searchedOnce) const
{
    QWidget* control = nullptr;
    const TKind* kind = focused(control);
    return kind && kind->enabled(control, command, searchedOnce);
}

void TEditRouter::run(TEditCommand command) const
{
    QWidget* control = nullptr;
    if (const TKind* kind = focused(control))
        kind->run(control, command);
}

} // namespace quillmark
