/*
 * Paints a flat text button for a title bar and passes its clicks to the callback given at
 * construction; with an empty callback a click does nothing. The font is set only in the
 * ScreenScale callback, which then asks the layout for a new size. sizeHint() and pillRect() work
 * out the same margins separately, so a change to one needs the same change in the other.
 */
#include "core/widgets/app_bar_add_button.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

AppBarAddButton::AppBarAddButton(std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("appBarAddButton"));
    setText(QStringLiteral("+ إضافة"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    ScreenScale::instance().bind(this, [this] {
        setFont(AppTheme::font(11, QFont::Bold));
        updateGeometry();
    });
}

QSize AppBarAddButton::sizeHint() const
{
    // At scale 1 a text 50 wide gives 12 + 50 + 24 = 86: pillRect() takes the 12 off again and
    // leaves 12 on each side of the text.
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics fm(font());
    return {s.wi(12) + fm.horizontalAdvance(text()) + 2 * s.wi(12), fm.height() + 2 * s.hi(6)};
}

QRectF AppBarAddButton::pillRect() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics fm(font());
    const double h = fm.height() + 2 * s.h(6);
    // the free space is on the physical left, whatever the direction
    return QRectF(s.w(12), (height() - h) / 2, width() - s.w(12), h);
}

void AppBarAddButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const double radius = ScreenScale::instance().r(8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, isDown() ? 80 : (underMouse() ? 64 : 51)));
    painter.drawRoundedRect(pill, radius, radius);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text());
}
