#pragma once

#include <QSize>
#include <QToolBar>
#include <QVBoxLayout>

namespace quillmark {

// A page's or panel's column: no margins and no spacing, so its tool bar sits on its contents.
inline QVBoxLayout* MakeColumn(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The tool bar of a page or panel, with small icons.
inline QToolBar* MakeToolBar(QWidget* parent, const char* name)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setIconSize(QSize(16, 16));
    return bar;
}

} // namespace quillmark
