#pragma once

#include <QHBoxLayout>
#include <QList>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace quillmark {

// The record navigator of a grid: First, Prior, Next, Last, then the editing buttons. A grid
// that only reads takes the first four (buttonCount 4). The buttons never take the focus away
// from the grid.
inline QWidget* MakeNavigator(QWidget* parent, int buttonCount, QList<QToolButton*>& buttons)
{
    static const struct {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
    } table[] = {
        {"nbFirst", QStyle::SP_MediaSkipBackward, "First record"},
        {"nbPrior", QStyle::SP_MediaSeekBackward, "Prior record"},
        {"nbNext", QStyle::SP_MediaSeekForward, "Next record"},
        {"nbLast", QStyle::SP_MediaSkipForward, "Last record"},
        {"nbInsert", QStyle::SP_FileDialogNewFolder, "Insert record"},
        {"nbDelete", QStyle::SP_TrashIcon, "Delete record"},
        {"nbEdit", QStyle::SP_FileDialogContentsView, "Edit record"},
        {"nbPost", QStyle::SP_DialogApplyButton, "Post edit"},
        {"nbCancel", QStyle::SP_DialogCancelButton, "Cancel edit"},
    };
    auto* navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator"));
    auto* layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buttons.clear();
    for (int i = 0; i < buttonCount && i < int(std::size(table)); ++i) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(QLatin1String(table[i].name));
        b->setIcon(navigator->style()->standardIcon(table[i].icon, nullptr, navigator));
        b->setToolTip(QWidget::tr(table[i].hint));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        buttons.append(b);
    }
    return navigator;
}

} // namespace quillmark
