/*
 * Draws one navigation button by hand: an optional mark, the icon over it and the label below. The
 * selected flag picks the colours, icon size and label font, and labelFont feeds both the size
 * hints and the painting, so measured and drawn text agree. Painting adapts to the height the
 * layout gives, shrinking the mark before anything else. Selection is set from outside through
 * setSelected; a click does not change it here.
 */
#include "features/dashboard/presentation/widgets/navigation_item.h"

#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "kit/ui/screen_scale.h"

#include <QFocusEvent>
#include <QPainter>

NavigationItem::NavigationItem(AppIcon icon, const QString &label, const Style &style, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_style(style)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The size hints and the painting read the scale afresh, so a change only has to trigger a new
    // layout and a repaint.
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
    // The selected label may be larger and bold, which changes the size hint, so a repaint alone
    // would not do.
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
    // Takes the larger of the two icon sizes, so selecting an item does not change the room kept
    // for its icon. With the default style, unscaled, that is 22: the width is at least 22 + 28 +
    // 8 = 58 and the height 40 plus the font height.
    const int icon = s.wi(std::max(m_style.iconSize, m_style.selectedIconSize));
    const int width = std::max(fm.horizontalAdvance(text()), icon + s.wi(28)) + s.wi(8);
    return {width, s.hi(6) + icon + s.hi(6) + s.hi(2) + fm.height() + s.hi(4)};
}

QSize NavigationItem::minimumSizeHint() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics fm(labelFont());
    const int icon = s.wi(std::max(m_style.iconSize, m_style.selectedIconSize));
    // Unscaled with the default style this is 28 plus the font height, 12 less than the hint. Only
    // height is given up; the width stays that of the full hint.
    return {sizeHint().width(), icon + fm.height() + 6};
}

void NavigationItem::focusInEvent(QFocusEvent *event)
{
    // Focus for another reason, such as a mouse click, clears the flag, so no ring is drawn for
    // it.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void NavigationItem::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent *)
{
    const ScreenScale &s = ScreenScale::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = m_selected ? m_style.selectedColor : m_style.color;
    const double iconSize = s.w(m_selected ? m_style.selectedIconSize : m_style.iconSize);
    const QFontMetrics fm(labelFont());
    // the icon's mark and the label, centred in the height the layout gave
    const double idealMark = s.w(std::max(m_style.iconSize, m_style.selectedIconSize)) + s.h(8);
    // The mark gives way when height is short, but not below the icon's size. Unscaled with 22 as
    // the selected size, the ideal is 30; at the minimum height, 28 plus the font, 24 is left and
    // the mark becomes 24 high.
    const double markHeight = std::min(idealMark, std::max(iconSize, height() - fm.height() - 4.0));
    const double markWidth = idealMark * 1.75;
    const double block = markHeight + s.h(2) + fm.height();
    // The clamp to 0 keeps the block starting at the top edge when it is taller than the widget,
    // so the overflow falls at the bottom.
    const QPointF iconCentre(width() / 2.0, std::max(0.0, (height() - block) / 2.0) + markHeight / 2.0);

    if (hasFocus() && m_keyboardFocus) {
        // The inset of 2 leaves room for the outer half of the 1.5 wide pen inside the widget.
        p.setPen(QPen(m_style.selectedColor, 1.5));
        p.setBrush(Qt::NoBrush);
        drawRoundedBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), s.r(10));
    }
    if (m_selected && m_style.mark.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.mark);
        const QRectF mark(iconCentre.x() - markWidth / 2, iconCentre.y() - markHeight / 2, markWidth, markHeight);
        // A radius of half the height makes the ends full semicircles.
        p.drawRoundedRect(mark, markHeight / 2, markHeight / 2);
    }
    AppIcons::paint(&p, QRectF(iconCentre.x() - iconSize / 2, iconCentre.y() - iconSize / 2, iconSize, iconSize),
                    m_icon, color, layoutDirection());

    p.setFont(labelFont());
    // A selected label takes the icon's colour; labelColor counts only for a plain item, and only
    // when valid.
    p.setPen(m_selected || !m_style.labelColor.isValid() ? color : m_style.labelColor);
    const QRectF labelBox(0, iconCentre.y() + markHeight / 2 + s.h(2), width(), fm.height());
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, text());
}
