#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace quillmark {

// Result grids show one line per row, like a spreadsheet.
inline void SetCompactRows(QTableView* grid)
{
    grid->setWordWrap(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

// Widths from the first rows' texts and the titles, so dates and timestamps show whole; a long
// text is held to a readable width.
inline void FitColumns(QTableView* grid, int maxWidth = 320)
{
    QHeaderView* header = grid->horizontalHeader();
    grid->resizeColumnsToContents();
    for (int c = 0; c < header->count(); ++c) {
        if (header->sectionSize(c) > maxWidth)
            header->resizeSection(c, maxWidth);
    }
}

// After a jump to rows far from the first ones (the last row): columns too narrow for the rows
// now in view grow to fit them, up to the same width; none shrinks, so a width the user chose
// stays unless it hides a value.
inline void WidenColumnsToVisibleRows(QTableView* grid, int maxWidth = 320)
{
    QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemView* view = grid; // the table's own hint, public through its base
    for (int c = 0; c < header->count(); ++c) {
        const int wanted = std::min(view->sizeHintForColumn(c), maxWidth);
        if (header->sectionSize(c) < wanted)
            header->resizeSection(c, wanted);
    }
}

} // namespace quillmark
