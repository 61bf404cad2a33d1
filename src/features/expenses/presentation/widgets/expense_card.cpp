/*
 * Paints one expense as a pressable card in one of two layouts. setExpense turns the JSON item
 * into four strings through ExpenseDisplay, and painting works from those strings, so a repaint
 * never reads the JSON again. paintEvent draws the frame, then hands over to paintRow or
 * paintGrid. Both lay out in coordinates measured from the start side and pass each rectangle
 * through visual() to find its place on screen. Positions are worked out afresh in each paint, so
 * a change of data, shape or scale needs no more than update().
 */
#include "features/expenses/presentation/widgets/expense_card.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/painted_text.h"
#include "features/expenses/presentation/widgets/expense_display.h"
#include "kit/ui/screen_scale.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

const QColor kAccentTint(0xFF, 0xF1, 0xF2);

// An amount or a date kept left to right inside the right-to-left card ("$ 12.5" must not
// become "12.5 $").
QString leftToRight(const QString &text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. They are added for drawing alone:
    // the stored strings, the measured widths and the accessible name stay without them.
    return QChar(0x2066) + text + QChar(0x2069);
}

// A font 20 px high gives 17. The painters use this value both to stack lines and as the height of
// the rectangle a line is drawn in, so the two stay in step.
double lineHeight(const QFont &font)
{
    // Cairo's line box is tall; a compact stack of lines takes a little less
    return QFontMetricsF(font).height() * 0.85;
}

} // namespace

ExpenseCard::ExpenseCard(Shape shape, QWidget *parent) : QAbstractButton(parent), m_shape(shape)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // No size is cached in the card, so the scale callback has nothing to recompute and just asks
    // for a repaint.
    ScreenScale::instance().bind(this, [this] { update(); });
}

void ExpenseCard::setShape(Shape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

// Keeps its own copy of `item`. The strings are derived here and nowhere else, so a changed
// expense shows up only after another call.
void ExpenseCard::setExpense(const nlohmann::json &item, bool selected)
{
    m_item = item;
    m_selected = selected;
    m_title = ExpenseDisplay::title(item);
    m_category = ExpenseDisplay::category(item);
    m_amount = ExpenseDisplay::amountLabel(item);
    m_date = ExpenseDisplay::date(item);
    QStringList spoken{m_title};
    // An empty category is left out, or the joined name would have two separators in a row.
    if (!m_category.isEmpty())
        spoken << m_category;
    spoken << m_amount << m_date;
    setAccessibleName(spoken.join(QStringLiteral("، ")));
    update();
}

// Mirrors in a right-to-left layout: on a card 300 wide, x 14 and width 44 become x 300 - 14 - 44
// = 242, which leaves the same 14 at the right edge. Apply it once per rectangle, as a second pass
// would undo the first.
QRectF ExpenseCard::visual(const QRectF &logical) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return logical;
    return QRectF(width() - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

void ExpenseCard::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter go through click(), so they emit the same signals as a mouse click. Other
    // keys go to the base class, which handles Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ExpenseCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ScreenScale &s = ScreenScale::instance();
    const double radius = s.r(m_shape == Shape::grid ? 14 : 12);
    // Only the grid shows the selection; a selected row keeps the thin border.
    const bool marked = m_selected && m_shape == Shape::grid;
    const double border = marked ? 2.0 : 1.0;
    QColor edge = marked ? AppColors::red : AppColors::hairline;
    // Focus tints the border only on an unmarked card, so the full red of a selected one is not
    // replaced by the lighter shade.
    if (!marked && hasFocus())
        edge = AppColors::red.lighter(150);
    p.setPen(QPen(edge, border));
    p.setBrush(isDown() ? QColor(0xFA, 0xFA, 0xFC) : QColor(Qt::white));
    // A pen is centred on its path, so half of the stroke would fall outside the widget and be
    // clipped. The 2 px border moves in by 1, the 1 px border by 0.5.
    const double inset = border / 2;
    drawRoundedBox(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius);
    if (m_shape == Shape::row)
        paintRow(p);
    else
        paintGrid(p);
}

// `box` is already in screen coordinates and must not go through visual() again. The icon takes 55
// % of the box and is centred: 22 in a box of 40, with 9 on either side.
void ExpenseCard::paintIconBox(QPainter &p, const QRectF &box)
{
    const ScreenScale &s = ScreenScale::instance();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentTint);
    p.drawRoundedRect(box, s.r(10), s.r(10));
    const double side = box.width() * 0.55;
    AppIcons::paint(&p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    ExpenseDisplay::categoryIcon(m_category), AppColors::red, layoutDirection());
}

// The end column is measured first and the title and category get the width that is left, so a
// long title never pushes the amount away.
void ExpenseCard::paintRow(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double pad = s.w(14);
    const double h = height();
    // The box stays square and shrinks with a low row: at a scale of 1, a height of 60 gives 36,
    // and from 68 up it stays at 44.
    const double box = std::min(h - 2 * s.h(12), s.w(44));
    paintIconBox(p, visual(QRectF(pad, (h - box) / 2, box, box)));

    // the end column: the amount over the date, as wide as the wider of them
    const QFont amountFont = AppTheme::font(14, QFont::Bold);
    const QFont dateFont = AppTheme::font(11);
    const double endWidth = std::max(PaintedText::advance(amountFont, m_amount),
                                     PaintedText::advance(dateFont, m_date));
    const double endX = width() - pad - endWidth;
    const double endHeight = lineHeight(amountFont) + s.h(2) + lineHeight(dateFont);
    double y = (h - endHeight) / 2;
    // The side is already chosen for the layout direction; AlignAbsolute keeps Qt from flipping it
    // a second time.
    const Qt::Alignment endSide = Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
    p.setFont(amountFont);
    p.setPen(AppColors::red);
    PaintedText::drawLine(p, visual(QRectF(endX, y, endWidth, lineHeight(amountFont))), endSide | Qt::AlignVCenter,
                          leftToRight(m_amount), PaintedText::Direction::painter, false);
    y += lineHeight(amountFont) + s.h(2);
    p.setFont(dateFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, visual(QRectF(endX, y, endWidth, lineHeight(dateFont))), endSide | Qt::AlignVCenter,
                          leftToRight(m_date), PaintedText::Direction::painter, false);

    // the middle: the title over the category
    const double textX = pad + box + s.w(12);
    // A wide amount can leave no room: with textX 70, endX 66 and a gap of 12 the result would be
    // -16, so it is held at 0.
    const double textWidth = std::max(0.0, endX - s.w(12) - textX);
    const QFont titleFont = AppTheme::font(14, QFont::Bold);
    const QFont categoryFont = AppTheme::font(11);
    const bool withCategory = !m_category.isEmpty();
    // Without a category the title alone is centred in the height; with one, the two lines are
    // centred as a block.
    const double textHeight = lineHeight(titleFont) + (withCategory ? s.h(2) + lineHeight(categoryFont) : 0);
    y = (h - textHeight) / 2;
    const Qt::Alignment startSide = Qt::AlignLeading | Qt::AlignVCenter;
    p.setFont(titleFont);
    p.setPen(AppColors::ink);
    PaintedText::drawLine(p, visual(QRectF(textX, y, textWidth, lineHeight(titleFont))), startSide, m_title);
    if (withCategory) {
        y += lineHeight(titleFont) + s.h(2);
        p.setFont(categoryFont);
        p.setPen(AppColors::muted);
        PaintedText::drawLine(p, visual(QRectF(textX, y, textWidth, lineHeight(categoryFont))), startSide, m_category);
    }
}

// Lays out the icon, title and category from the top down and the amount line from the bottom up.
void ExpenseCard::paintGrid(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double pad = s.w(14);
    const double inner = width() - 2 * pad;
    // The shares of the height take over on low cards. At a scale of 1, a height of 100 gives a
    // box of 34 starting at 12, while a height of 150 gives the full 40 and 14.
    const double box = std::min(s.w(40), height() * 0.34);
    const double top = std::min(s.h(14), height() * 0.12);
    paintIconBox(p, visual(QRectF(pad, top, box, box)));

    const QFont titleFont = AppTheme::font(14, QFont::Bold);
    const double titleX = pad + box + s.w(10);
    const double titleWidth = std::max(0.0, width() - pad - titleX);
    p.setFont(titleFont);
    p.setPen(AppColors::ink);
    PaintedText::drawLine(p, visual(QRectF(titleX, top, titleWidth, box)), Qt::AlignLeading | Qt::AlignVCenter,
                          m_title);

    if (!m_category.isEmpty()) {
        const QFont categoryFont = AppTheme::font(11);
        p.setFont(categoryFont);
        p.setPen(AppColors::muted);
        PaintedText::drawLine(p, visual(QRectF(pad, top + box + s.h(6), inner, lineHeight(categoryFont))),
                              Qt::AlignLeading | Qt::AlignVCenter, m_category);
    }

    // the bottom line: the amount at the start, the date at the end
    const QFont amountFont = AppTheme::font(15, QFont::Bold);
    const QFont dateFont = AppTheme::font(11);
    const double bottom = height() - std::min(s.h(12), height() * 0.1);
    const double amountHeight = lineHeight(amountFont);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setFont(amountFont);
    p.setPen(AppColors::red);
    PaintedText::drawLine(p, visual(QRectF(pad, bottom - amountHeight, inner, amountHeight)),
                          Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, leftToRight(m_amount),
                          PaintedText::Direction::painter, false);
    p.setFont(dateFont);
    p.setPen(AppColors::muted);
    // The date shares the amount's rectangle and differs in alignment, so both are centred on one
    // line although their fonts differ in size.
    PaintedText::drawLine(p, visual(QRectF(pad, bottom - amountHeight, inner, amountHeight)),
                          Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, leftToRight(m_date),
                          PaintedText::Direction::painter, false);
}
