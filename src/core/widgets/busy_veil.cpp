/*
 * Lays a translucent sibling over a widget: setVeiled() fits and raises it before showing it, and
 * the event filter keeps it fitted while the covered widget moves or resizes.
 */
#include "core/widgets/busy_veil.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

BusyVeil::BusyVeil(QWidget *covered, const QColor &backdrop)
    : QWidget(covered->parentWidget()), m_covered(covered), m_veil(backdrop)
{
    m_veil.setAlphaF(0.4);
    setAttribute(Qt::WA_NoSystemBackground);
    covered->installEventFilter(this);
    hide();
}

void BusyVeil::setVeiled(bool veiled)
{
    if (veiled) {
        follow();
        raise();
    }
    setVisible(veiled);
}

void BusyVeil::follow()
{
    // Geometry is relative to the parent, so copying it is right only while both share one.
    if (m_covered->parentWidget() == parentWidget())
        setGeometry(m_covered->geometry());
}

bool BusyVeil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && !isHidden())
        follow();
    return QWidget::eventFilter(watched, event);
}

void BusyVeil::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_veil);
}
