#include "core/widgets/card_paint.h"

#include "kit/ui/screen_scale.h"

#include <QPainter>
#include <QWidget>

void paintCard(QWidget *widget, double radius, const QColor &fill, const QColor &border)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    const double r = ScreenScale::instance().r(radius);
    p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}
