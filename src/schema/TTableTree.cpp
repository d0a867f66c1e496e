/*
 * Shows tables as top-level nodes and their fields as child nodes that are read only when needed.
 * LoadTables fills the top level from the kept table list; the first expansion, or a request for a
 * report, goes through LoadTableStructure, which adds the field nodes and stores report texts on
 * the nodes themselves. A stored report is what marks a table as read. Expanding and collapsing
 * also depend on the mouse position kept by m_treeMouse, and signals are blocked wherever undoing
 * a change would set off the opposite slot.
 */
#include "schema/TTableTree.h"

#include "app/TBusyCursor.h"
#include "app/TPrompts.h"
#include "app/uDM.h"
#include "base/TError.h"
#include "db/TDialect.h"
#include "db/TSchema.h"
#include "schema/TTreeMouse.h"
#include "schema/UStructure.h"
#include "schema/uPatternList.h"

#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>

namespace quillmark {

namespace {

// Holds a node's report text. A table node without a valid value here has not been read yet; an
// empty text would still count as read.
constexpr int TableReportRole = Qt::UserRole;

} // namespace

TTableTree::TTableTree(TDM& dm, TPrompts& prompts, TNamesFeed feed, QWidget* parent)
    : QTreeWidget(parent)
    , m_dm(dm)
    , m_prompts(prompts)
    , m_feed(std::move(feed))
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click on a name is reported through nameDoubleClicked instead; Qt's default would
    // also open or close the node.
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Its event filter on the viewport runs before the tree handles the same event, so the slots
    // below already see the new mouse position.
    m_treeMouse = new TTreeMouse(this);

    m_images[tiTableCollapsed] = style()->standardIcon(QStyle::SP_DirClosedIcon);
    m_images[tiTableExpanded] = style()->standardIcon(QStyle::SP_DirOpenIcon);
    m_images[tiField] = style()->standardIcon(QStyle::SP_FileIcon);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &TTableTree::TreeViewDblClick);
    connect(this, &QTreeWidget::itemExpanded, this, &TTableTree::TreeViewExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TTableTree::TreeViewCollapsed);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The node under the mouse becomes the selection, so the menu acts on it.
        if (QTreeWidgetItem* node = itemAt(p))
            setCurrentItem(node);
        emit contextMenuAt(viewport()->mapToGlobal(p));
    });
}

QTreeWidgetItem* TTableTree::selectedNode() const
{
    // Qt tracks the current item and the selection separately, so an item can be current without
    // being selected; such an item does not count.
    QTreeWidgetItem* node = currentItem();
    return node && node->isSelected() ? node : nullptr;
}

QString TTableTree::selectedTable() const
{
    QTreeWidgetItem* node = selectedNode();
    // The tree has only two levels, so one step up from a field is its table.
    if (node && node->parent())
        node = node->parent();
    return node ? node->text(0) : QString();
}

void TTableTree::selectTable(const QString& table)
{
    if (selectedTable() == table)
        return;
    // The match is exact, letter case included; when no table has this name the selection stays as
    // it was.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = topLevelItem(i);
        if (node->text(0) == table) {
            setCurrentItem(node);
            return;
        }
    }
}

std::optional<QString> TTableTree::nodeReport(QTreeWidgetItem* node)
{
    if (!node)
        return std::nullopt;
    if (!node->data(0, TableReportRole).isValid())
        LoadTableStructure(node);
    // Checked again because LoadTableStructure returns nothing and reports a failure itself; a
    // missing report is the only sign of it here. Field nodes get their report when they are
    // created, so they never cause a read.
    if (!node->data(0, TableReportRole).isValid())
        return std::nullopt;
    return node->data(0, TableReportRole).toString();
}

QString TTableTree::statementName(const QTreeWidgetItem* node) const
{
    TSession& session = m_dm.MainSession;
    const QString name = node->text(0);
    if (!node->parent()) {
        try {
            return schema::TableReference(session, name);
        } catch (const TError&) {
        }
    }
    // Reached by field names, and by table names for which TableReference threw a TError.
    return session.dialect().quoted(name);
}

void TTableTree::clearTree()
{
    const QSignalBlocker block(this);
    QTreeWidget::clear();
}

void TTableTree::refreshTree(const QString& patterns, bool clear)
{
    bool listed = false;
    {
        // The block covers only the rebuild. It must end before the code below, since listedEmpty
        // and the selection change are signals of this same object and would be lost.
        const QSignalBlocker block(this);
        listed = LoadTables(patterns, clear);
    }
    // After a failed listing the Info page keeps its last text.
    if (!listed)
        return;
    if (topLevelItemCount() == 0) {
        emit listedEmpty();
    } else {
        QTreeWidgetItem* first = topLevelItem(0);
        setCurrentItem(first);
        first->setSelected(true);
    }
}

void TTableTree::acGetPatternTableListExecute()
{
    const TPatternListResult r = ExecutePatternList(m_prompts, m_dm.settings, window());
    if (r.accepted)
        refreshTree(r.patternsText, r.clearTree);
}

void TTableTree::TreeViewDblClick(QTreeWidgetItem* node)
{
    // The mouse must be on the text of the selected node, table or field; a double click beside
    // the text does nothing.
    if (node && node == selectedNode() && m_treeMouse->onText(node))
        emit nameDoubleClicked();
}

void TTableTree::TreeViewExpanded(QTreeWidgetItem* node)
{
    // Qt has no vetoable expanding signal, so a refused expansion is undone at once.
    if (m_treeMouse->onText(node)) {
        // Without the block, closing the node would call TreeViewCollapsed, which would find the
        // mouse still on the text and open it again. A key press is refused too while the mouse
        // rests on the text.
        const QSignalBlocker block(this);
        node->setExpanded(false);
        return;
    }
    if (node->parent())
        return;
    // A table without fields comes here at each expansion, but LoadTableStructure returns at once
    // when the report is already there.
    if (node->childCount() == 0)
        LoadTableStructure(node);
    if (!node->data(0, TableReportRole).isValid()) {
        // Not loaded: closed again so that the next expansion tries once more.
        const QSignalBlocker block(this);
        node->setExpanded(false);
        return;
    }
    node->setIcon(0, m_images[tiTableExpanded]);
}

void TTableTree::TreeViewCollapsed(QTreeWidgetItem* node)
{
    if (m_treeMouse->onText(node)) {
        // Blocked for the same reason as in TreeViewExpanded, which would otherwise close the node
        // again.
        const QSignalBlocker block(this);
        node->setExpanded(true);
        return;
    }
    if (!node->parent())
        node->setIcon(0, m_images[tiTableCollapsed]);
}

void TTableTree::LoadTableStructure(QTreeWidgetItem* node)
{
    if (node && node->parent())
        node = node->parent();
    // Reading a table twice would add its field nodes a second time.
    if (!node || node->data(0, TableReportRole).isValid())
        return;
    TBusyCursor busy;
    try {
        // Read fully before touching the node, so a failure leaves it unloaded.
        const TTableStructure s = ReadTableStructure(m_dm.MainSession, node->text(0));
        setUpdatesEnabled(false);
        // Turns repainting back on when the block is left, by an exception as well.
        const auto restore = qScopeGuard([this] { setUpdatesEnabled(true); });
        QList<QTreeWidgetItem*> fields;
        fields.reserve(s.Fields.size());
        for (const TFieldNode& f : s.Fields) {
            auto* child = new QTreeWidgetItem(QStringList{f.Name});
            child->setIcon(0, m_images[tiField]);
            child->setData(0, TableReportRole, ReportText(f.Details.Lines));
            fields << child;
        }
        // The node takes ownership of the field items here.
        node->addChildren(fields);
        // From here on the table counts as read.
        node->setData(0, TableReportRole, ReportText(s.Report));
        QStringList names;
        for (const TFieldNode& f : s.Fields)
            names << f.Name;
        m_feed.fieldsRead(node->text(0), names);
    } catch (const TError& e) {
        // Ended before the message is shown, so the busy cursor does not stay up while the user
        // reads it.
        busy.reset();
        m_prompts.defaultError(e.message());
    }
}

bool TTableTree::LoadTables(const QString& patterns, bool clear)
{
    TBusyCursor busy;
    setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { setUpdatesEnabled(true); });
    // The reports go with their nodes, so after a reload each table is read afresh when it is next
    // needed.
    QTreeWidget::clear();
    try {
        const QStringList names = LoadTableNames(m_tableList, m_dm.MainSession, m_dm.settings, patterns,
                                                 clear);
        // The data module gets the names as listed, while the nodes and the feed get the texts,
        // from which quotes may have been removed.
        m_dm.TableList = m_tableList.names();
        QList<QTreeWidgetItem*> items;
        items.reserve(names.size());
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(QStringList{name});
            item->setIcon(0, m_images[tiTableCollapsed]);
            // Shows the expand arrow although there are no children yet; expanding is what makes
            // them load.
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            items << item;
        }
        addTopLevelItems(items);
        m_feed.tablesListed(names);
    } catch (const TError& e) {
        m_feed.tablesListed({});
        // Not empty like the feed: the list may still hold names from patterns that were listed
        // before the failure, or from earlier loads.
        m_dm.TableList = m_tableList.names();
        busy.reset();
        m_prompts.defaultError(e.message());
        return false;
    }
    return true;
}

} // namespace quillmark
