/*
 * Shows the figures of one run status in a label, with a busy bar beside it while that status
 * runs. A new source, the source's changed signal and a timer tick all end in refresh, which reads
 * the source afresh and itself starts or stops the timer.
 */
#include "mainwindow/TRunIndicator.h"

#include "query/TRunStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace quillmark {

TRunIndicator::TRunIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunIndicator"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(2, 0, 2, 0);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("RunBusyBar"));
    m_bar->setRange(0, 0);   // a busy bar: how much is left is unknown
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(60, 12);
    m_bar->hide();
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("RunIndicatorText"));
    m_label->setMinimumWidth(140);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(m_bar);
    l->addWidget(m_label);
    m_timer = new QTimer(this);
    m_timer->setInterval(PollMs);
    connect(m_timer, &QTimer::timeout, this, &TRunIndicator::refresh);
}

void TRunIndicator::setSource(TRunStatus* status)
{
    // Otherwise the old page's changed signal would go on calling refresh after the switch.
    if (m_status)
        disconnect(m_status, nullptr, this, nullptr);
    m_status = status;
    if (status)
        connect(status, &TRunStatus::changed, this, &TRunIndicator::refresh);
    refresh();
}

QString TRunIndicator::text() const
{
    return m_label->text();
}

bool TRunIndicator::busy() const
{
    return m_timer->isActive();
}

void TRunIndicator::refresh()
{
    // The QPointer turns null when its source is destroyed, so the next tick empties the label and
    // stops the timer.
    const bool running = m_status && m_status->running();
    m_label->setText(m_status ? RunStatusText(m_status->figures()) : QString());
    m_bar->setVisible(running);
    // Calling start on an active timer would begin its interval again, and frequent changes could
    // then hold off the tick.
    if (running && !m_timer->isActive())
        m_timer->start();
    else if (!running)
        m_timer->stop();
}

} // namespace quillmark
