#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QTreeWidget;
class QTreeWidgetItem;

namespace quillmark {

// Watches the table tree's viewport: a press of any button selects the node under
// the mouse, and the last mouse position is kept so that expanding, collapsing and double clicks
// can tell whether the mouse is on a node's text. GUI thread only; owned by the tree.
class TTreeMouse final : public QObject {
public:
    explicit TTreeMouse(QTreeWidget* tree);

    // The rectangle of the node's text in viewport coordinates (no indentation, arrow or icon).
    QRect textRect(QTreeWidgetItem* node) const;
    // Whether the mouse, as last seen over the viewport, is inside the node's text.
    bool onText(QTreeWidgetItem* node) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_tree;
    QPoint m_pos;
    bool m_inside = false; // false once the mouse has left the viewport
};

} // namespace quillmark
