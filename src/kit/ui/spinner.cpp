/*
 * Draws a three-quarter arc that turns while the widget is shown: the timer advances m_angle and
 * asks for a repaint, and the show and hide events start and stop the timer.
 */
#include "kit/ui/spinner.h"

#include <QPainter>
#include <QTimer>

Spinner::Spinner(QColor color, qreal stroke, int diameter, QWidget *parent)
    : QWidget(parent), m_color(color), m_stroke(stroke), m_diameter(diameter), m_timer(new QTimer(this))
{
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // At 6 degrees per 16 ms tick a turn takes 60 ticks, about a second.
        m_angle = (m_angle + 6) % 360;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Spinner::setColor(QColor color)
{
    m_color = color;
    update();
}

void Spinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the arc, so a 36 px widget with stroke 4 needs a 32 px box to avoid
    // clipping.
    const qreal side = qMin(width(), height()) - m_stroke;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPen pen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree and run counter-clockwise, so the minus sign makes the
    // arc turn clockwise.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}
