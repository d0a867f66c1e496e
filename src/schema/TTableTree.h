#pragma once

#include "schema/TTableList.h"

#include <QIcon>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace quillmark {

class TDM;
class TPrompts;
class TTreeMouse;

// The table tree of the main window: a node per table of the main session's listing (kept in the
// table list across pattern loads), field nodes read once per table with their structure reports,
// and the mouse rules for expanding. GUI thread only.
class TTableTree final : public QTreeWidget {
    Q_OBJECT
public:
    // The state icons, in this order.
    enum TTreeImage { tiTableCollapsed, tiTableExpanded, tiField, tiCount };
    // Where the names the tree reads go as well (the query editors' completion): every listing,
    // empty after a failed one, and every table's fields. Called also while the tree is quiet.
    struct TNamesFeed {
        std::function<void(const QStringList& tables)> tablesListed;
        std::function<void(const QString& table, const QStringList& fields)> fieldsRead;
    };

    TTableTree(TDM& dm, TPrompts& prompts, TNamesFeed feed, QWidget* parent = nullptr);

    // Rebuilds the tree from the main session's listing (patterns separated by commas; clear
    // empties the kept table list first). False when a listing failed; the error has been
    // reported and the tree is empty.
    bool LoadTables(const QString& patterns, bool clear);
    // Reads the table of the node (a field node: its parent) once into field nodes and a
    // report; a table that cannot be read is left unloaded so the next try reads again.
    void LoadTableStructure(QTreeWidgetItem* node);
    // The node's report for the Info page, its table read first when needed; none for no node
    // or a table that cannot be read.
    std::optional<QString> nodeReport(QTreeWidgetItem* node);

    // LoadTables without change notifications, then the first node selected, which refreshes
    // the pages; listedEmpty when the listing went through and found nothing.
    void refreshTree(const QString& patterns, bool clear);
    // The pattern dialog, then refreshTree with its patterns and clear flag; nothing on Cancel.
    void acGetPatternTableListExecute();
    // Removes every node without change notifications.
    void clearTree();

    QTreeWidgetItem* selectedNode() const;
    // The table of the selected node (a field node: its parent's); empty when none is selected.
    QString selectedTable() const;
    // Selects the table's node unless it, or one of its fields, is selected already.
    void selectTable(const QString& table);

    // The node's name as a statement the program builds needs it: one identifier, so that the
    // statement reads the table (or field) and never runs its name.
    QString statementName(const QTreeWidgetItem* node) const;

    const QIcon& treeImage(TTreeImage image) const { return m_images[image]; }
    TTableList& tableList() { return m_tableList; }

signals:
    void listedEmpty();
    // A double click on the selected node's text (Insert to Editor).
    void nameDoubleClicked();
    // The context menu's place, the node under the mouse selected.
    void contextMenuAt(const QPoint& globalPos);

private:
    void TreeViewDblClick(QTreeWidgetItem* node);
    void TreeViewExpanded(QTreeWidgetItem* node);
    void TreeViewCollapsed(QTreeWidgetItem* node);

    TDM& m_dm;
    TPrompts& m_prompts;
    TNamesFeed m_feed;
    TTreeMouse* m_treeMouse; // owned by the tree
    QIcon m_images[tiCount];
    TTableList m_tableList;
};

} // namespace quillmark
