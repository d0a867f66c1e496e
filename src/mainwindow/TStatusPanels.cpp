/*
 * Builds a status bar of three sunken text panels with a run indicator at the right, and reads and
 * writes the panels' text by number.
 */
#include "mainwindow/TStatusPanels.h"

#include "mainwindow/TRunIndicator.h"

#include <QLabel>

namespace quillmark {

TStatusPanels::TStatusPanels(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    // The first two are fixed widths in pixels; 50 is only the least width of the last panel.
    const int widths[3] = {150, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMargin(1);
        if (i < 2)
            m_panels[i]->setFixedWidth(widths[i]);
        else
            m_panels[i]->setMinimumWidth(widths[i]);
        // The last panel takes the rest, so "Exporting to file..." can be read whole.
        addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_indicator = new TRunIndicator(this);
    // A permanent widget stays at the far right and is not covered by temporary status messages.
    addPermanentWidget(m_indicator);
}

QString TStatusPanels::text(int panel) const
{
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

void TStatusPanels::setText(int panel, const QString& text)
{
    if (panel >= 0 && panel < 3)
        m_panels[panel]->setText(text);
}

} // namespace quillmark
