#include "core/widgets/icon_button.h"

#include <QPainter>

IconButton::IconButton(AppIcon icon, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hasFocus()) {
        QColor halo = m_color;
        halo.setAlphaF(isDown() ? 0.18 : 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const double side = std::min(width(), height()) * 0.8;
    AppIcons::paint(&painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_icon, m_color,
                    layoutDirection());
}
