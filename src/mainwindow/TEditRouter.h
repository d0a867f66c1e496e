#pragma once

#include "query/uFind.h"

class QPlainTextEdit;
class QTableView;
class QWidget;

namespace quillmark {

class TPrompts;
class TSynEdit;
class TTableTree;

// The commands of the Edit menu.
enum class TEditCommand { Undo, Redo, Copy, Cut, Delete, Paste, SelectAll, Find, Replace, SearchAgain };

// Routes the Edit menu's commands to the control that has the keyboard focus in the window. Each
// kind of control (a data grid, a grid's cell editor, the Data page's memo viewer, a read-only memo,
// the table tree, a query editor) answers which commands it takes now and runs them. Find, Replace
// and Search again run on the focused query editor with the window's remembered search. GUI thread
// only.
class TEditRouter final {
public:
    // The controls of the window that are told apart by who they are rather than by their class.
    TEditRouter(QWidget& window, TPrompts& prompts, const TTableTree& tree, const QTableView& dataGrid,
                const QPlainTextEdit& dataMemo, const QPlainTextEdit& info);

    bool enabled(TEditCommand command) const;
    void run(TEditCommand command);
    // Set once a Find or Replace dialog has been confirmed; Search again needs it.
    void setSearchedOnce(bool on) { m_searchedOnce = on; }

    struct TKind;

private:
    const TKind* focused(QWidget*& control) const;

    void search(TSynEdit& editor, TEditCommand command);

    QWidget& m_window;
    TPrompts& m_prompts;
    const TTableTree& m_tree;
    const QTableView& m_dataGrid;
    const QPlainTextEdit& m_dataMemo;
    const QPlainTextEdit& m_info;
    TRememberedSearch m_search;
    bool m_searchedOnce = false;
};

} // namespace quillmark
