/*
 * Paints and drives one row of the categories list. CategoryListItem holds the category, its
 * position and whether it is the last; CategoryRowContent keeps no copy and reads all of it back
 * through its row pointer whenever it paints. A change of data or focus therefore needs an
 * update() on the content, which setCategory and the two focus handlers request. Taps and finished
 * swipes end in the callbacks given to the constructor, called with the category the row holds at
 * that moment.
 */
#include "features/categories/presentation/widgets/category_list_item.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

// The row's face, painted in one pass: rows are many and scroll by often.
class CategoryRowContent : public QWidget
{
public:
    // The row passes itself in while its own members are not built yet, so the pointer may only be
    // stored here, not used.
    explicit CategoryRowContent(CategoryListItem *row) : QWidget(nullptr), m_row(row)
    {
        // This promises Qt that every pixel gets painted, which paintEvent keeps by filling the
        // whole rect first; without that fill, old pixels would remain between the parts.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ScreenScale &s = ScreenScale::instance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // lays out from the start side; `at` is the distance from it
        auto box = [&](double at, double width, double y, double height) {
            // In a row 400 wide, a box 10 wide at distance 16 covers 16 to 26 left to right, and
            // 374 to 384 right to left.
            return rtl ? QRectF(this->width() - at - width, y, width, height) : QRectF(at, y, width, height);
        };
        const double pad = s.w(16);
        const double mid = height() / 2.0;
        const double dot = std::max(6.0, s.w(10));
        p.setPen(Qt::NoPen);
        p.setBrush(m_row->dotColor());
        p.drawEllipse(box(pad, dot, mid - dot / 2, dot));

        const double iconSide = s.w(18);
        const QRectF icon = box(width() - pad - iconSide, iconSide, mid - iconSide / 2, iconSide);
        AppIcons::paint(&p, icon, AppIcon::edit, AppColors::muted, layoutDirection());

        const QFont badgeFont = AppTheme::font(10, QFont::Bold);
        const QString count = m_row->countText();
        const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(count) + s.w(16);
        const double badgeHeight = QFontMetricsF(badgeFont).height() + s.h(4);
        const QRectF badge = box(width() - pad - iconSide - s.w(12) - badgeWidth, badgeWidth, mid - badgeHeight / 2,
                                 badgeHeight);
        p.setBrush(AppColors::shellBackground);
        p.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
        p.setFont(badgeFont);
        p.setPen(AppColors::muted);
        p.drawText(badge, Qt::AlignCenter, count);

        const QFont nameFont = AppTheme::font(14, QFont::Bold);
        const double nameStart = pad + dot + s.w(12);
        // The name gets what the other parts leave. Unscaled, in a row 400 wide with a badge of
        // 60, it starts at 16 + 10 + 12 = 38, the end side takes 16 + 18 + 12 + 60 + 12 = 118, and
        // 244 remain. A row too narrow for the rest gives 0, not a negative width.
        const double nameWidth = std::max(0.0, width() - nameStart - (pad + iconSide + s.w(12) + badgeWidth + s.w(12)));
        p.setFont(nameFont);
        p.setPen(AppColors::ink);
        const QString name = QFontMetricsF(nameFont).elidedText(m_row->category().name, Qt::ElideRight, nameWidth);
        p.drawText(box(nameStart, nameWidth, 0, height()), Qt::AlignVCenter | Qt::AlignLeading, name);

        if (!m_row->isLast()) {
            p.setPen(QPen(AppColors::hairline, 1));
            // The half pixel puts the line's centre in the middle of the bottom pixel row, so
            // antialiasing does not spread it over two rows.
            p.drawLine(QPointF(pad, height() - 0.5), QPointF(width() - pad, height() - 0.5));
        }
        if (m_row->hasFocus()) {
            p.setPen(QPen(AppColors::amber, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
    }

private:
    CategoryListItem *m_row;
};

CategoryListItem::CategoryListItem(std::function<void(const CategoryModel &)> onTap,
                                   std::function<QCoro::Task<bool>()> confirmDelete,
                                   std::function<void(const CategoryModel &)> onDeleted, QWidget *parent)
    : SwipeToDeleteRow(new CategoryRowContent(this), parent)
{
    // The cast holds because the base was given a CategoryRowContent just above.
    m_content = static_cast<CategoryRowContent *>(content());
    setBackground(AppColors::red, AppIcons::icon(AppIcon::deleteOutline, Qt::white), 24);
    setCursor(Qt::PointingHandCursor);
    setConfirmDismiss(std::move(confirmDelete));
    // The category is looked up at the tap, not captured, so a row reused for another category
    // reports the one it shows now.
    connect(this, &SwipeToDeleteRow::clicked, this, [this, onTap = std::move(onTap)] {
        if (onTap)
            onTap(m_category);
    });
    // the category the row showed when it was swiped away
    setOnDismissed([this, onDeleted = std::move(onDeleted)] {
        if (onDeleted)
            onDeleted(m_category);
    });
}

void CategoryListItem::setCategory(const CategoryModel &category, bool isLast, int position)
{
    // a row shown again for another category, or again after a delete that failed, is at rest
    if (category.id != m_category.id || isDismissed())
        reset();
    // Replaced only after the check above, which needs the id of the category shown before.
    m_category = category;
    m_isLast = isLast;
    m_position = position;
    setAccessibleName(category.name);
    setAccessibleDescription(countText());
    m_content->update();
}

QColor CategoryListItem::dotColorFor(int position)
{
    static const QColor colors[] = {AppColors::amber, AppColors::green, QColor(0x7C, 0x3A, 0xED), AppColors::red,
                                    AppColors::blue};
    // Wraps any position into 0 to 4, negative ones too: 7 gives 2, and -1 gives -1 + 5 = 4. The 5
    // must stay equal to the number of colours.
    return colors[((position % 5) + 5) % 5];
}

QColor CategoryListItem::dotColor() const
{
    return dotColorFor(m_position);
}

QString CategoryListItem::countText() const
{
    return QString::number(m_category.productsCount) + QStringLiteral(" منتج");
}

void CategoryListItem::focusInEvent(QFocusEvent *event)
{
    // The content paints the focus ring from the row's hasFocus(), so it has to be repainted when
    // the focus comes or goes.
    SwipeToDeleteRow::focusInEvent(event);
    m_content->update();
}

void CategoryListItem::focusOutEvent(QFocusEvent *event)
{
    SwipeToDeleteRow::focusOutEvent(event);
    m_content->update();
}
