/*
 * Builds a button out of child widgets and paints only the box behind them: fill, border and
 * keyboard focus ring. The children ignore the mouse, so presses reach the button, whose pressed
 * state darkens the fill. The style is copied once in the constructor; applyScale() turns its
 * design sizes into pixels and paintEvent() reads its colours. The focus handlers keep the flag
 * that tells paintEvent() whether the ring is wanted.
 */
#include "core/widgets/menu_tile.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

MenuTile::MenuTile(AppIcon icon, const QString &title, const QString &subtitle, const Style &style, QWidget *parent)
    : QAbstractButton(parent), m_style(style)
{
    setObjectName(QStringLiteral("menuTile"));
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_tile = new QWidget(this);
    m_tile->setObjectName(QStringLiteral("menuTileIcon"));
    // Covers the icon inside as well; without it a press on the icon would not reach the button.
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon = new IconView(icon, style.iconColor, style.iconSize, m_tile);
    auto *tileLayout = new QHBoxLayout(m_tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("menuTileTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(style.titleColor.name()));
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("menuTileSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(style.subtitleColor.name()));
    // A hidden label takes no room in the layout, so a tile without a subtitle is lower.
    m_subtitle->setVisible(!subtitle.isEmpty());
    for (QLabel *label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto *row = new QHBoxLayout(this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    if (style.showArrow) {
        m_arrow = new IconView(AppIcon::chevronEnd, style.arrowColor, 18, this);
        m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    }
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString MenuTile::title() const { return m_title->text(); }
QString MenuTile::subtitle() const { return m_subtitle->text(); }

QSize MenuTile::sizeHint() const
{
    return {QAbstractButton::sizeHint().width(), layout()->sizeHint().height()};
}

// The width of 0 lets a parent layout squeeze the tile below the width of its texts; the height
// still holds the whole row.
QSize MenuTile::minimumSizeHint() const
{
    return {0, layout()->minimumSize().height()};
}

void MenuTile::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(14), s.hi(12), s.wi(14), s.hi(12));
    layout()->setSpacing(s.wi(12));
    // A tinted tile adds padding on both sides of the icon: where wi(24) is 24 and wi(10) is 10,
    // it is 24 + 2 * 10 = 44 pixels wide, against 24 without a tint.
    const int tile = m_style.iconTint.isValid() ? s.wi(m_style.iconSize) + 2 * s.wi(10) : s.wi(m_style.iconSize);
    m_tile->setFixedSize(tile, tile);
    if (m_style.iconTint.isValid()) {
        m_tile->setAttribute(Qt::WA_StyledBackground);
        // The selector names this one widget, so the icon inside does not take the background too.
        // The radius is in pixels, so the sheet is written again at each scaling.
        m_tile->setStyleSheet(QStringLiteral("#menuTileIcon { background: %1; border-radius: %2px; }")
                                  .arg(AppColors::css(m_style.iconTint))
                                  .arg(s.ri(12)));
    }
    m_title->setFont(AppTheme::font(m_style.titleSize, QFont::Bold));
    m_subtitle->setFont(AppTheme::font(m_style.subtitleSize));
    updateGeometry();
}

void MenuTile::focusInEvent(QFocusEvent *event)
{
    // Set before the base class handles the event and asks for a repaint. A mouse click, or the
    // window becoming active again, has another reason and shows no ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void MenuTile::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void MenuTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = ScreenScale::instance().r(m_style.radius);
    // Half a pixel inwards, so that the border, 1 wide and centred on this line, fills whole
    // pixels at the edge instead of being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_style.background;
    if (isDown())
        fill = fill.darker(104);
    painter.setBrush(fill);
    painter.setPen(m_style.border.isValid() ? QPen(m_style.border, 1) : Qt::NoPen);
    if (radius > 0)
        drawRoundedBox(painter, box, radius);
    else
        painter.drawRect(box);
    if (hasFocus() && m_keyboardFocus) {
        // a visible focus ring for keyboard use
        QPen ring(QColor(0xF5, 0x9E, 0x0B), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The ring's centre line lies 0.5 + 1.5 = 2 pixels inside the edge, so a ring 2 wide
        // covers pixels 1 to 3 and leaves the border visible. The radius shrinks by the same 1.5
        // to keep the corners parallel, and stops at 0 for square ones.
        const QRectF inner = box.adjusted(1.5, 1.5, -1.5, -1.5);
        painter.drawRoundedRect(inner, std::max(0.0, radius - 1.5), std::max(0.0, radius - 1.5));
    }
}
