/*
 * Paints one icon, an AppIcon in a given colour or a QIcon, in a square that follows the screen
 * scale.
 */
#include "core/widgets/icon_view.h"

#include "kit/ui/screen_scale.h"

#include <QPainter>

IconView::IconView(AppIcon icon, const QColor &color, double designSize, QWidget *parent)
    : QWidget(parent), m_appIcon(icon), m_color(color), m_designSize(designSize)
{
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

IconView::IconView(const QIcon &icon, double designSize, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_designSize(designSize)
{
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void IconView::setIcon(AppIcon icon, const QColor &color)
{
    m_appIcon = icon;
    m_color = color;
    update();
}

void IconView::applyScale()
{
    // The height comes from the width scale too, so the box stays square.
    const int side = ScreenScale::instance().wi(m_designSize);
    setFixedSize(side, side);
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The AppIcon wins when there is one: setIcon on a view built from a QIcon switches it over,
    // and m_icon is no longer drawn.
    if (m_appIcon)
        AppIcons::paint(&painter, rect(), *m_appIcon, m_color, layoutDirection());
    else
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
