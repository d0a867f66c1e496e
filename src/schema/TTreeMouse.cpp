#include "schema/TTreeMouse.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace quillmark {

TTreeMouse::TTreeMouse(QTreeWidget* tree)
    : QObject(tree)
    , m_tree(tree)
{
    // Plain moves are needed too: a key may expand a node while the mouse rests on it.
    m_tree->viewport()->setMouseTracking(true);
    m_tree->viewport()->installEventFilter(this);
}

QRect TTreeMouse::textRect(QTreeWidgetItem* node) const
{
    if (!node)
        return {};
    // visualItemRect already leaves out the indentation and the expand arrow.
    QRect r = m_tree->visualItemRect(node);
    const int margin = m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1;
    if (!node->icon(0).isNull())
        r.setLeft(r.left() + m_tree->iconSize().width() + 2 * margin);
    const int width = QFontMetrics(m_tree->font()).horizontalAdvance(node->text(0)) + 2 * margin;
    r.setWidth(qMin(width, r.width()));
    return r;
}

bool TTreeMouse::onText(QTreeWidgetItem* node) const
{
    return m_inside && node && textRect(node).contains(m_pos);
}

bool TTreeMouse::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(event);
        m_pos = e->position().toPoint();
        m_inside = true;
        // Every button, not only the left one, so the pop-up menu acts on the node under it.
        if (event->type() == QEvent::MouseButtonPress)
            if (QTreeWidgetItem* node = m_tree->itemAt(m_pos))
                m_tree->setCurrentItem(node);
        break;
    }
    case QEvent::Leave:
        m_inside = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillmark
