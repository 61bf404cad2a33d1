/*
 * Turns open and shut requests into a changing width: setOpen picks a target, the animation feeds
 * its steps to applyWidth, and applyWidth fixes the strip's width and has placeContent lay out the
 * content. m_open is the requested end state and m_width the width reached so far, so the two can
 * differ while an animation runs. A finished run applies the exact target before it emits its
 * signal.
 */
#include "kit/ui/side_panel.h"

#include <QVariantAnimation>

#include <cmath>

QEasingCurve SidePanel::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

SidePanel::SidePanel(int panelWidth, QWidget *parent)
    : QWidget(parent), m_panelWidth(panelWidth), m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(0);
    m_animation->setEasingCurve(easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyWidth(int(std::lround(value.toDouble()))); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        applyWidth(m_open ? m_panelWidth : 0);
        Q_EMIT m_open ? opened() : closed();
    });
}

void SidePanel::setContent(QWidget *content)
{
    // Setting the same widget again must return here, or the delete below would destroy the widget
    // being set.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (!m_content)
        return;
    m_content->setParent(this);
    // setParent hides a widget, so content set while the strip has width must be shown again.
    m_content->setVisible(m_width > 0);
    placeContent();
}

bool SidePanel::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void SidePanel::setOpen(bool open, bool animated)
{
    // A repeated request is dropped while its run is under way or once its width is reached, so it
    // emits no second signal.
    if (open == m_open && (isAnimating() || m_width == (open ? m_panelWidth : 0)))
        return;
    m_open = open;
    m_animation->stop();
    const int target = open ? m_panelWidth : 0;
    // Without an animation the signal is emitted before setOpen returns.
    if (!animated || m_duration <= 0 || !isVisible()) {
        applyWidth(target);
        Q_EMIT open ? opened() : closed();
        return;
    }
    // a reversal midway takes the share of the time that is left to cover
    const double share = std::abs(target - m_width) / double(std::max(1, m_panelWidth));
    // Turned back at 190 of 380, the share is 0.5 and a 250 ms duration becomes 125 ms.
    m_animation->setDuration(std::max(1, int(std::lround(m_duration * share))));
    m_animation->setStartValue(double(m_width));
    m_animation->setEndValue(double(target));
    m_animation->start();
}

void SidePanel::applyWidth(int width)
{
    width = std::clamp(width, 0, m_panelWidth);
    if (width == m_width && maximumWidth() == width)
        return;
    m_width = width;
    setFixedWidth(width);
    if (m_content)
        m_content->setVisible(width > 0);
    placeContent();
}

void SidePanel::placeContent()
{
    if (!m_content)
        return;
    // anchored at the start side, the edge that faces the list
    const int x = layoutDirection() == Qt::RightToLeft ? width() - m_panelWidth : 0;
    m_content->setGeometry(x, 0, m_panelWidth, height());
}

void SidePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

QSize SidePanel::sizeHint() const
{
    return QSize(m_width, m_content ? m_content->sizeHint().height() : 0);
}

QSize SidePanel::minimumSizeHint() const
{
    return QSize(m_width, 0);
}
