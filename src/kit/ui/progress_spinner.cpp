/*
 * Paints an arc whose length and angle both come from one phase, which a looping animation moves
 * from 0 to 1 in 1.4 seconds. Show and hide events start and stop that animation.
 */
#include "kit/ui/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

ProgressSpinner::ProgressSpinner(const QColor &color, double strokeWidth, QWidget *parent)
    : QWidget(parent), m_color(color), m_strokeWidth(strokeWidth), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
}

void ProgressSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressSpinner::setStrokeWidth(double width)
{
    m_strokeWidth = width;
    update();
}

bool ProgressSpinner::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the arc's path, so the box is one stroke smaller than the widget: 24
    // pixels with a stroke of 2 give a side of 22.
    const double side = std::min(width(), height()) - m_strokeWidth;
    if (side <= 0)
        return;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    // the arc grows and shrinks while the whole turns, two turns a cycle
    const double grow = 0.5 - 0.5 * qCos(m_phase * 2 * M_PI);
    const double span = 30 + 240 * grow;
    // The span goes from 30 to 270 degrees at half phase and back; the start goes from 0 through
    // -480 to -720, two whole turns, so the loop joins without a jump.
    const double start = -m_phase * 720.0 - grow * 120;
    painter.setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree; negative is clockwise.
    painter.drawArc(box, int(start * 16), int(-span * 16));
}
