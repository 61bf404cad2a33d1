/*
 * Draws a looping progress line three pixels high. An animation moves the phase from 0 to 1, each
 * new value asks for a repaint, and showing or hiding the widget starts or stops it.
 */
#include "kit/ui/linear_progress_bar.h"

#include <QPainter>
#include <QVariantAnimation>

LinearProgressBar::LinearProgressBar(const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1500);
    // -1 loops until stop() is called.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
}

bool LinearProgressBar::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void LinearProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void LinearProgressBar::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor track = m_color;
    track.setAlphaF(0.2);
    p.fillRect(rect(), track);
    // a segment a third as wide as the bar, entering at one side and leaving at the other,
    // from the start side in a right-to-left layout
    const double segment = width() / 3.0;
    // At 300 pixels wide the segment is 100: x goes from -100 at phase 0 through 100 at 0.5 to 300
    // at 1. The segment is out of sight at both ends, so the jump back does not show.
    double x = -segment + m_phase * (width() + segment);
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - segment;
    p.fillRect(QRectF(x, 0, segment, height()), m_color);
}
