#include "features/dashboard/presentation/widgets/navigation_item.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

NavigationItem::NavigationItem(AppIcon icon, const QString &label, const Style &style, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_style(style)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ScreenScale::instance().bind(this, [this] {
        updateGeometry();
        update();
    });
}

void NavigationItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QFont NavigationItem::labelFont() const
{
    const bool bold = m_selected && m_style.selectedLabelBold;
    return AppTheme::font(m_selected ? m_style.selectedLabelSize : m_style.labelSize,
                          bold ? QFont::Bold : QFont::Normal);
}

QSize NavigationItem::sizeHint() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics fm(labelFont());
    const int icon = s.wi(std::max(m_style.iconSize, m_style.selectedIconSize));
    const int width = std::max(fm.horizontalAdvance(text()), icon + s.wi(28)) + s.wi(8);
    return {width, s.hi(8) + icon + s.hi(8) + s.hi(4) + fm.height() + s.hi(6)};
}

void NavigationItem::paintEvent(QPaintEvent *)
{
    const ScreenScale &s = ScreenScale::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = m_selected ? m_style.selectedColor : m_style.color;
    const double iconSize = s.w(m_selected ? m_style.selectedIconSize : m_style.iconSize);
    const double markHeight = s.w(std::max(m_style.iconSize, m_style.selectedIconSize)) + s.h(8);
    const double markWidth = markHeight * 1.75;
    const QPointF iconCentre(width() / 2.0, s.h(4) + markHeight / 2.0);

    if (hasFocus()) {
        p.setPen(QPen(m_style.selectedColor, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), s.r(10), s.r(10));
    }
    if (m_selected && m_style.mark.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.mark);
        const QRectF mark(iconCentre.x() - markWidth / 2, iconCentre.y() - markHeight / 2, markWidth, markHeight);
        p.drawRoundedRect(mark, markHeight / 2, markHeight / 2);
    }
    AppIcons::paint(&p, QRectF(iconCentre.x() - iconSize / 2, iconCentre.y() - iconSize / 2, iconSize, iconSize),
                    m_icon, color, layoutDirection());

    p.setFont(labelFont());
    p.setPen(color);
    const QRectF labelBox(0, iconCentre.y() + markHeight / 2 + s.h(3), width(), QFontMetrics(labelFont()).height());
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, text());
}
