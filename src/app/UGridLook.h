#pragma once

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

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

} // namespace quillmark
