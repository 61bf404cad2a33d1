/*
 * Paints a product card by hand, with the image as its one child widget. setProduct stores the
 * product, loads its image and refreshes the accessible texts; the text getters read the stored
 * product each time they are called. A resize places the thumbnail, and painting then lays the
 * texts out in the area left over. In a grid card that area is measured from the thumbnail, so
 * placement has to come before painting. Mouse, keyboard and accessible presses all end in the
 * activated signal with the current product.
 */
#include "features/products/presentation/widgets/product_card.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/network_image_view.h"
#include "core/widgets/painted_text.h"
#include "features/products/data/models/product_map.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/accessible_press.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kBadgeText{0x04, 0x78, 0x57};  // dark green on the light green pill
constexpr double kThumbnail = 55;           // design units, list cards
} // namespace

ProductCard::ProductCard(Style style, QWidget *parent) : QWidget(parent), m_style(style)
{
    setFocusPolicy(Qt::StrongFocus);
    // Reads m_product at the moment of the press, so a reused card reports the product it shows
    // now.
    setAccessiblePress(this, [this] { Q_EMIT activated(m_product); });
    setCursor(Qt::PointingHandCursor);
    // The corners outside the rounded box aren't painted, so the card must not claim to cover its
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_thumbnail = new NetworkImageView(this);
    m_thumbnail->setObjectName(QStringLiteral("product_thumbnail"));
    // Lets presses on the image reach the card, which handles the click.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumbnail->setBackgroundColor(AppColors::pageBackground);
    m_thumbnail->setSpinnerColor(AppColors::amber);
    m_thumbnail->setPlaceholderIcon(AppIcon::inventory, AppColors::muted, style == Style::grid ? 36 : 24);
    m_thumbnail->setErrorIcon(AppIcon::brokenImage, AppColors::muted, style == Style::grid ? 36 : 24);
}

// Static and given its view, so other widgets can load a product image by the same rule without
// having a card.
void ProductCard::showThumbnail(NetworkImageView *view, const nlohmann::json &product, QSize decodeSize)
{
    const QString address = ProductMap::textOrEmpty(product, "image");
    // fetched over https (NetworkImageCache::fetchedUrl): where it cannot be had, the failure icon
    view->setSource(address, decodeSize);
}

// The product is stored first because the texts below are read from it. Leaving out `selected`
// clears an earlier selection, which matters when a card is reused.
void ProductCard::setProduct(const ProductRef &product, bool selected)
{
    m_product = product;
    m_selected = selected;
    showThumbnail(m_thumbnail, product.map(), QSize(120, 120));
    setAccessibleName(nameText());
    // The texts are painted, not held in labels, so assistive tools get the category, price and
    // quantity from this description.
    setAccessibleDescription(categoryText() + QStringLiteral("، ") + priceText() + QStringLiteral("، ")
                             + quantityText());
    update();
}

QString ProductCard::nameText() const
{
    return ProductMap::textOrEmpty(m_product.map(), "name");
}

// A product without a category name is shown under the general label "عام".
QString ProductCard::categoryText() const
{
    return ProductMap::categoryName(m_product.map()).value_or(QStringLiteral("عام"));
}

QString ProductCard::priceText() const
{
    return ProductMap::cardPriceText(m_product.map());
}

QString ProductCard::quantityText() const
{
    return ProductMap::cardQuantityText(m_product.map()) + QStringLiteral(" قطعة");
}

// Uses the fonts and gaps of the list style in paintEvent, so a change there must be made here
// too. The last line is as tall as the larger of the price and the badge.
int ProductCard::listCardHeight()
{
    const ScreenScale &s = ScreenScale::instance();
    const double texts = QFontMetricsF(AppTheme::font(14, QFont::Bold)).height()
                         + QFontMetricsF(AppTheme::font(11)).height() + s.h(2)
                         + std::max(QFontMetricsF(AppTheme::font(14, QFont::Bold)).height(),
                                    QFontMetricsF(AppTheme::font(10, QFont::Bold)).height() + s.h(4));
    const double thumbnail = s.w(kThumbnail);
    // Takes the taller of the texts with 8 units above and below and the thumbnail with 12. At
    // scale 1, texts of 49 need 65 and the thumbnail needs 55 + 24 = 79, so the card is 79 high.
    // Rounding up keeps a fraction from being cut off.
    return int(std::ceil(std::max(texts + s.h(16), thumbnail + s.w(24))));
}

void ProductCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeThumbnail();
}

// Depends on the card's size, style, direction and scale, not on the product, so setProduct
// doesn't need to call it.
void ProductCard::placeThumbnail()
{
    const ScreenScale &s = ScreenScale::instance();
    const double radius = s.r(8);
    m_thumbnail->setCornerRadius(radius);
    if (m_style == Style::list) {
        const int side = s.wi(kThumbnail);
        const int pad = s.wi(12);
        // Right to left the thumbnail goes to the right edge: in a card 320 wide at scale 1, x is
        // 320 - 12 - 55 = 253.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - pad - side : pad;
        m_thumbnail->setGeometry(x, (height() - side) / 2, side, side);
    } else {
        const int pad = s.wi(8);
        const int texts = int(s.h(18) + s.h(16) + s.h(24) + s.h(16));
        // The image gets the height the text lines leave, but at least 20 pixels. At scale 1, a
        // 160 by 220 card reserves 18 + 16 + 24 + 16 = 74 and gives the image 144 by 220 - 74 - 8
        // = 138.
        m_thumbnail->setGeometry(pad, pad, width() - 2 * pad, std::max(20, height() - texts - pad));
    }
}

QRectF ProductCard::textArea() const
{
    const ScreenScale &s = ScreenScale::instance();
    if (m_style == Style::list) {
        const double side = s.w(kThumbnail);
        const double pad = s.w(12);
        const double start = pad + side + s.w(12);
        // The text takes the width beside the thumbnail: 320 - 79 - 12 = 229 at scale 1, and zero
        // rather than a negative width on a very narrow card.
        const double width = std::max(0.0, this->width() - start - pad);
        const double x = layoutDirection() == Qt::RightToLeft ? pad : start;
        return QRectF(x, s.h(8), width, height() - s.h(16));
    }
    const double pad = s.w(10);
    // QRect's bottom is the last row inside it. With the image at 8 and 138 high that is 145, so
    // the texts start at 151.
    const double top = m_thumbnail->geometry().bottom() + s.h(6);
    return QRectF(pad, top, width() - 2 * pad, height() - top - s.h(6));
}

void ProductCard::paintEvent(QPaintEvent *)
{
    const ScreenScale &s = ScreenScale::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A list card keeps its selected flag but doesn't draw it. In a grid, selection and focus
    // share the amber colour, and the two-pixel border tells the selection apart.
    const bool selected = m_style == Style::grid && m_selected;
    const double border = selected ? 2.0 : 1.0;
    const double radius = s.r(12);
    p.setPen(QPen(selected ? AppColors::amber : (hasFocus() ? AppColors::amber : AppColors::hairline), border));
    p.setBrush(Qt::white);
    // Insets by half the pen, 1 pixel for the thick border and 0.5 for the thin one, so the stroke
    // isn't clipped.
    drawRoundedBox(p, QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius);

    const QRectF area = textArea();
    const bool grid = m_style == Style::grid;
    const QFont nameFont = AppTheme::font(grid ? 12 : 14, QFont::Bold);
    const QFont categoryFont = AppTheme::font(grid ? 10 : 11);
    const QFont priceFont = AppTheme::font(grid ? 12 : 14, QFont::Bold);
    const QFont badgeFont = AppTheme::font(grid ? 9 : 10, QFont::Bold);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF categoryMetrics(categoryFont);
    const QFontMetricsF badgeMetrics(badgeFont);
    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;

    // y moves down line by line, each step using the height of the font just drawn.
    double y = area.top();
    const double nameHeight = nameMetrics.height();
    p.setFont(nameFont);
    p.setPen(AppColors::ink);
    PaintedText::drawLine(p, QRectF(area.left(), y, area.width(), nameHeight), align, nameText());
    y += nameHeight;
    const double categoryHeight = categoryMetrics.height();
    p.setFont(categoryFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, QRectF(area.left(), y, area.width(), categoryHeight), align, categoryText());
    y += categoryHeight + s.h(2);

    // the price at the start, the quantity badge at the end of one line
    const QString quantity = quantityText();
    // The badge is measured first because the price gets what remains. In an area 229 wide at
    // scale 1, a badge of 50 leaves 229 - 50 - 6 = 173 for the price.
    const double badgeWidth = PaintedText::advance(badgeFont, quantity) + s.w(14);
    const double badgeHeight = badgeMetrics.height() + s.h(4);
    // Both texts are centred in the taller of the two heights, so they line up whichever font is
    // larger.
    const double lineHeight = std::max(badgeHeight, QFontMetricsF(priceFont).height());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF badge(rtl ? area.left() : area.right() - badgeWidth, y + (lineHeight - badgeHeight) / 2, badgeWidth,
                       badgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::greenTint);
    // A radius of half the height turns the ends into semicircles.
    p.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    p.setFont(badgeFont);
    p.setPen(kBadgeText);
    PaintedText::drawLine(p, badge, Qt::AlignCenter, quantity, PaintedText::Direction::painter, false);
    p.setFont(priceFont);
    p.setPen(AppColors::amber.darker(130));
    // a Latin run in a right-to-left line: isolated so "$ 12.50" reads as written
    const QString price = QStringLiteral("\u2066") + priceText() + QStringLiteral("\u2069");
    const QRectF priceBox(rtl ? badge.right() + s.w(6) : area.left(), y, area.width() - badgeWidth - s.w(6), lineHeight);
    PaintedText::drawLine(p, priceBox, align, price, PaintedText::Direction::painter, false);
}

// The base handler ignores the event, so accept must come after it; otherwise the press would go
// on to the parent.
void ProductCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
    event->accept();
}

void ProductCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press that began on this card and a release inside it, so dragging off
    // before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal, so the card is no longer in its pressed state while the slots
    // run.
    m_pressed = false;
    if (click)
        Q_EMIT activated(m_product);
    event->accept();
}

void ProductCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated(m_product);
        event->accept();
        return;
    }
    // Other keys go to the base class, which ignores them, so a parent can still handle them.
    QWidget::keyPressEvent(event);
}

void ProductCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The border colour depends on the focus, so the card is drawn again when it arrives.
    update();
}

// Repaints so that the border goes back to the hairline colour, unless the card is a selected grid
// card.
void ProductCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
