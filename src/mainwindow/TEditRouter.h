#pragma once

class QPlainTextEdit;
class QTableView;
class QWidget;

namespace quillmark {

class TTableTree;

// The commands of the Edit menu.
enum class TEditCommand { Undo, Redo, Copy, Cut, Delete, Paste, SelectAll, Find, Replace, SearchAgain };

// Routes the edit commands to the control that has the keyboard focus in the window. Each kind of
// control (a data grid, a grid's cell editor, the Data page's memo viewer, a read-only memo, the
// table tree, a query editor) answers which commands it takes now and runs them. GUI thread only.
class TEditRouter final {
public:
    // The controls of the window that are told apart by who they are rather than by their class.
    TEditRouter(const QWidget& window, const TTableTree& tree, const QTableView& dataGrid,
                const QPlainTextEdit& dataMemo, const QPlainTextEdit& info);

    // searchedOnce: a Find or Replace dialog has been confirmed, so Search again may run.
    bool enabled(TEditCommand command, bool searchedOnce) const;
    // Undo to Select All on the focused control; the search commands run elsewhere.
    void run(TEditCommand command) const;

    struct TKind;

private:
    const TKind* focused(QWidget*& control) const;

    const QWidget& m_window;
    const TTableTree& m_tree;
    const QTableView& m_dataGrid;
    const QPlainTextEdit& m_dataMemo;
    const QPlainTextEdit& m_info;
};

} // namespace quillmark
