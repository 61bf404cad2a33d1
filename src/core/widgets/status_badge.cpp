/*
 * Paints a short text centred on a rounded background and sizes itself to that text. A scale
 * change or setText() can alter the size, so both call updateGeometry() to make the layout ask
 * sizeHint() again.
 */
#include "core/widgets/status_badge.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

StatusBadge::StatusBadge(const QString &text, const QColor &color, const QColor &backgroundColor, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_background(backgroundColor)
{
    setObjectName(QStringLiteral("statusBadge"));
    // Fixed both ways, so a layout neither stretches nor squeezes the badge away from sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    ScreenScale::instance().bind(this, [this] {
        setFont(AppTheme::font(9, QFont::Bold));
        updateGeometry();
        update();
    });
}

void StatusBadge::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusBadge::setColors(const QColor &color, const QColor &backgroundColor)
{
    m_color = color;
    m_background = backgroundColor;
    // Colours do not affect the size, so a repaint is enough.
    update();
}

QSize StatusBadge::sizeHint() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics fm(font());
    // Unscaled, a text 40 wide and 12 high gives 40 + 16 = 56 by 12 + 6 = 18.
    return {fm.horizontalAdvance(m_text) + 2 * s.wi(8), fm.height() + 2 * s.hi(3)};
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect());
    // a corner radius of 20 on a badge this small is a full pill
    const double radius = std::min(ScreenScale::instance().r(20), pill.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setPen(m_color);
    painter.drawText(pill, Qt::AlignCenter, m_text);
}
