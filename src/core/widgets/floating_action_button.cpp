#include "core/widgets/floating_action_button.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kSize = 56;
constexpr int kMargin = 16;
} // namespace

FloatingActionButton::FloatingActionButton(AppIcon icon, const QColor &background, const QColor &iconColor,
                                           const QString &label, QWidget *page)
    : QAbstractButton(page), m_icon(icon), m_background(background), m_iconColor(iconColor)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(kSize + 8, kSize + 8);  // room for the shadow
    page->installEventFilter(this);
    place();
    raise();
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        place();
    return false;
}

void FloatingActionButton::place()
{
    QWidget *page = parentWidget();
    if (!page)
        return;
    const int y = page->height() - height() - kMargin + 4;
    const int x = page->layoutDirection() == Qt::RightToLeft ? kMargin - 4 : page->width() - width() - kMargin + 4;
    move(x, y);
    raise();
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(4, 3, kSize, kSize);
    painter.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 12 * (4 - i)));
        painter.drawEllipse(disc.translated(0, 2).adjusted(-i, -i, i, i));
    }
    QColor fill = m_background;
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse() || hasFocus())
        fill = fill.lighter(108);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    const double side = kSize * 0.42;
    AppIcons::paint(&painter, QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side), m_icon,
                    m_iconColor, layoutDirection());
}
