/*
 * Paints one account as a row or as a centred card, directly on the widget and without child
 * labels. The setters store state and ask for a repaint when something has changed; those that
 * alter what is spoken also rebuild the accessible name. paintEvent draws the frame shared by all
 * shapes and then hands over to paintRow or paintCard. No sizes are kept between paints: they are
 * worked out from ScreenScale, the fonts and the widget's current size.
 */
#include "core/widgets/account_tile.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/painted_text.h"
#include "kit/ui/screen_scale.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {

// The font's full line height, used by rows, which have room for it; cards use tightHeight.
double textHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

// The height a single line takes in a compact stack: Cairo's line box is tall (its accents and
// descenders), and a card has little height to give.
double tightHeight(const QFont &font)
{
    // A font height of 25 counts as 20 here. Text is centred in the shorter box, so the lines of a
    // card move closer together.
    return QFontMetricsF(font).height() * 0.8;
}

} // namespace

AccountTile::AccountTile(Shape shape, const QColor &accent, QWidget *parent)
    : PressableCard(parent), m_shape(shape), m_accent(accent)
{
    // The rounded corners leave pixels unpainted, so Qt must still paint what lies behind the
    // tile.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A repaint is enough when the scale changes, because the paint methods read it afresh.
    ScreenScale::instance().bind(this, [this] { update(); });
}

void AccountTile::setShape(Shape shape)
{
    // A list sets the shape at every binding, so the usual case of no change costs no repaint.
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

QString AccountTile::wholeAmount(double value)
{
    // std::round rounds halves away from zero; a value whose shortest form ends in .5 is exactly that
    return QStringLiteral("$ ") + QString::number(std::round(std::fabs(value)), 'f', 0);
}

void AccountTile::setContent(const AccountTileContent &content)
{
    // Binding the same content again costs neither a repaint nor a new accessible name.
    if (content == m_content)
        return;
    m_content = content;
    updateAccessibleName();
    update();
}

void AccountTile::updateAccessibleName()
{
    // The title and subtitle are included even when empty, while an empty amount or label is left
    // out so that the spoken list has no blank entry for it.
    QStringList spoken{m_content.title, m_content.subtitle};
    for (const QString &part : {m_content.amount, m_content.label})
        if (!part.isEmpty())
            spoken << part;
    // Being chosen is spoken, so setChosen must call this method. Selection is not spoken, and
    // setSelected only repaints.
    if (m_chosen)
        spoken << QStringLiteral("تم الاختيار");
    setAccessibleName(spoken.join(QStringLiteral("، ")));
}

void AccountTile::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    updateAccessibleName();
    update();
}

void AccountTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Stored for any shape although only a card shows it, so a tile that turns from row to card
    // shows its selection at once.
    m_selected = selected;
    update();
}

void AccountTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setLayoutDirection(layoutDirection());
    const ScreenScale &s = ScreenScale::instance();
    const double radius = s.r(14);
    // Selection marks cards alone, while being chosen marks every shape.
    const bool selected = (m_shape == Shape::card && m_selected) || m_chosen;
    const double border = selected || hasFocus() ? 2.0 : 1.0;
    // Selection wins over focus. A selected or chosen tile has a border of 2 in the accent, a tile
    // with focus alone has 2 in a lighter accent, and the rest have 1 in the hairline colour.
    QColor borderColor = selected ? m_accent : hasFocus() ? m_accent.lighter(150) : AppColors::hairline;
    QColor fill = Qt::white;
    // Tested before hover because a pressed tile usually has the pointer over it as well.
    if (isPressed())
        fill = AppColors::pageBackground;
    else if (isHovered())
        fill = QColor(0xFB, 0xFC, 0xFE);
    p.setPen(QPen(borderColor, border));
    p.setBrush(fill);
    // A pen paints half its width on each side of the path, so the box is inset by that half. A
    // border of 2 is inset by 1 and stays whole inside the widget.
    drawRoundedBox(p, QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius);
    p.setClipRect(rect());
    if (m_shape == Shape::card)
        paintCard(p);
    else
        paintRow(p);
}

// Draws the disc and then its text, or the icon when there is no text. The circle must already be
// in painted coordinates, since nothing is mirrored here.
void AccountTile::paintAvatar(QPainter &p, const QRectF &circle, double fontSize)
{
    p.setPen(Qt::NoPen);
    p.setBrush(m_content.avatarFill);
    p.drawEllipse(circle);
    if (m_content.avatarText.isEmpty()) {
        // The icon is a square centred in the disc: a circle 50 wide gives a side of 26.
        const double side = circle.width() * 0.52;
        AppIcons::paint(&p, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                        m_content.avatarIcon, m_content.avatarInk, layoutDirection());
        return;
    }
    p.setFont(AppTheme::font(fontSize, QFont::Bold));
    p.setPen(m_content.avatarInk);
    PaintedText::drawLine(p, circle, Qt::AlignCenter, m_content.avatarText, PaintedText::Direction::painter, false);
}

// Places the avatar and the end column first and leaves the middle for the name and phone.
// Positions are measured from one edge, then passed through place, which reverses the order for
// amountFirstRow, and through visual.
void AccountTile::paintRow(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double pad = s.w(14);
    const double h = height();
    // Limited by the row's height as well as by the design size. At scale 1 a row of 76 allows 52,
    // so the avatar is 46; a row of 60 allows just 36.
    const double avatar = std::min(h - 2 * s.h(12), s.w(46));
    // logical x from the start edge: the row's own order, or the other way round
    const bool amountFirst = m_shape == Shape::amountFirstRow;
    // Reverses a span within the tile's width: at 360 wide, a box at 14 with width 46 moves to
    // 300, which leaves the same 14 on the other side.
    const auto place = [&](double x, double w) { return amountFirst ? width() - x - w : x; };
    paintAvatar(p, visual(QRectF(place(pad, avatar), (h - avatar) / 2, avatar, avatar)), 16);

    // a chosen row's check mark at the very end
    const double check = m_chosen ? s.w(22) : 0;
    if (m_chosen)
        AppIcons::paint(&p, visual(QRectF(place(width() - pad - check, check), (h - check) / 2, check, check)),
                        AppIcon::checkCircleOutline, m_accent, layoutDirection());
    // The end column moves inwards to make room for the check mark. At 360 wide and scale 1 its
    // outer edge is 346, or 346 - 22 - 10 = 314 when chosen.
    const double endEdge = width() - pad - (m_chosen ? check + s.w(10) : 0);

    // the end column: the amount over its label or badge
    const QFont amountFont = AppTheme::font(14, QFont::Bold);
    // A tint turns the label into a badge: bold type, padding of 8 on each side and 4 more in
    // height, which the measurements below include.
    const QFont labelFont = AppTheme::font(11, m_content.labelTint ? QFont::Bold : QFont::Normal);
    const QString amount = m_content.amount;
    const double amountWidth = PaintedText::advance(amountFont, amount);
    const double labelWidth = PaintedText::advance(labelFont, m_content.label)
                              + (m_content.labelTint ? 2 * s.w(8) : 0);
    const double endWidth = std::max(amountWidth, labelWidth);
    const double gap = s.h(4);
    // an amount without a label stands alone in the middle of the row
    const bool labelled = !m_content.label.isEmpty();
    const double labelHeight = labelled ? textHeight(labelFont) + (m_content.labelTint ? s.h(4) : 0) : 0;
    // Centres the amount and label as one block. In a row of 76, an amount of 26, a gap of 4 and a
    // label of 20 start at 13, while an amount alone starts at 25.
    const double endTop = (h - textHeight(amountFont) - (labelled ? gap + labelHeight : 0)) / 2;
    const double endX = endEdge - endWidth;
    // The texts hug the tile's outer edge, which is the start side when the amount comes first.
    const Qt::Alignment amountSide = amountFirst ? start() : end();
    p.setFont(amountFont);
    p.setPen(m_content.amountColor);
    PaintedText::drawLine(p, visual(QRectF(place(endX, endWidth), endTop, endWidth, textHeight(amountFont))),
                          amountSide | Qt::AlignVCenter, amount, PaintedText::Direction::leftToRight, false);
    // Sized to the label and not to the whole column, so a badge under a wider amount stays small
    // and keeps to the outer edge.
    const QRectF labelBox = visual(QRectF(place(endEdge - labelWidth, labelWidth),
                                          endTop + textHeight(amountFont) + gap, labelWidth, labelHeight));
    if (m_content.labelTint) {
        p.setPen(Qt::NoPen);
        p.setBrush(*m_content.labelTint);
        p.drawRoundedRect(labelBox, labelBox.height() / 2, labelBox.height() / 2);
    }
    p.setFont(labelFont);
    p.setPen(m_content.labelColor);
    PaintedText::drawLine(p, labelBox, (m_content.labelTint ? Qt::AlignHCenter : amountSide) | Qt::AlignVCenter,
                          m_content.label, PaintedText::Direction::painter, false);

    // the middle: the name over the phone, cut to the room between avatar and amount
    const double textX = pad + avatar + s.w(12);
    // With textX at 72 and an end column starting at 276, the text gets 276 - 12 - 72 = 192. The
    // gap of 12 is dropped when the end column is empty, and the clamp stops the width going
    // negative in a narrow row.
    const double textWidth = std::max(0.0, endX - (endWidth > 0 ? s.w(12) : 0) - textX);
    const QFont titleFont = AppTheme::font(14, QFont::Bold);
    const QFont subtitleFont = AppTheme::font(12);
    // The two lines are centred on their own and need not line up with the amount and label.
    const double textTop = (h - textHeight(titleFont) - gap - textHeight(subtitleFont)) / 2;
    // beside the avatar, on whichever side it stands
    const Qt::Alignment textSide = amountFirst ? end() : start();
    p.setFont(titleFont);
    p.setPen(m_chosen ? m_accent : AppColors::ink);
    PaintedText::drawLine(p, visual(QRectF(place(textX, textWidth), textTop, textWidth, textHeight(titleFont))),
                          textSide | Qt::AlignVCenter, m_content.title);
    p.setFont(subtitleFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, visual(QRectF(place(textX, textWidth), textTop + textHeight(titleFont) + gap, textWidth,
                                           textHeight(subtitleFont))),
                          textSide | Qt::AlignVCenter, m_content.subtitle);
}

// Stacks the avatar, title, subtitle and amount pill from top to bottom. Every box is centred
// across the width, so no mirroring is needed for right-to-left layouts.
void AccountTile::paintCard(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double pad = s.w(12);
    const double inner = width() - 2 * pad;
    const QFont titleFont = AppTheme::font(13, QFont::Bold);
    const QFont subtitleFont = AppTheme::font(11);
    const QFont amountFont = AppTheme::font(12, QFont::Bold);
    const double gap = s.h(3);
    const double pillHeight = tightHeight(amountFont) + s.h(4);
    // The height of everything but the avatar. The three gaps lie under the avatar, the title and
    // the subtitle.
    const double fixed = tightHeight(titleFont) + tightHeight(subtitleFont) + pillHeight + 3 * gap;
    // the avatar takes what the texts leave, within bounds
    const double avatar = std::clamp(height() - 2 * s.h(8) - fixed, s.h(18.0), s.w(40));
    // Centres the stack once the avatar is bounded. At scale 1 with 77 of fixed height, a card of
    // 120 gives the avatar 27 and starts at 8; a card of 150 would give it 57, so it stops at 40
    // and the stack starts at 16.5.
    double y = (height() - avatar - fixed) / 2;
    paintAvatar(p, QRectF((width() - avatar) / 2, y, avatar, avatar), 13);
    y += avatar + gap;
    p.setFont(titleFont);
    p.setPen(AppColors::ink);
    PaintedText::drawLine(p, QRectF(pad, y, inner, tightHeight(titleFont)), Qt::AlignCenter, m_content.title);
    y += tightHeight(titleFont) + gap;
    p.setFont(subtitleFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, QRectF(pad, y, inner, tightHeight(subtitleFont)), Qt::AlignCenter, m_content.subtitle);
    y += tightHeight(subtitleFont) + gap;
    const QString amount = m_content.amount;
    // The pill fits its text with 12 on each side but never exceeds the inner width. With 156
    // inside, a text of 50 gives 74, and one of 150 gives 156.
    const double pillWidth = std::min(inner, PaintedText::advance(amountFont, amount) + 2 * s.w(12));
    const QRectF pill((width() - pillWidth) / 2, y, pillWidth, pillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(m_content.amountTint);
    // A radius of half the height makes the pill's ends fully round.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(amountFont);
    p.setPen(m_content.amountColor);
    // Drawn left to right so that the currency sign stays before the number in a right-to-left
    // layout.
    PaintedText::drawLine(p, pill, Qt::AlignCenter, amount, PaintedText::Direction::leftToRight, false);
}
