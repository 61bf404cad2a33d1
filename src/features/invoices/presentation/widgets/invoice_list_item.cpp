/*
 * Paints an invoice as a card in one of two layouts, a list row or a grid cell. The setters store
 * the invoice, style and selection and ask for a repaint; the text and colour getters derive what
 * is shown from that state. paintEvent() draws the box and its border, then hands the painter to
 * paintRow() or paintGrid(), which share paintBadge(). Positions are worked out from the start
 * edge as logical rectangles and pass through visual() before text is drawn, so one set of sums
 * serves both reading directions.
 */
#include "features/invoices/presentation/widgets/invoice_list_item.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/painted_text.h"
#include "features/invoices/presentation/widgets/invoice_texts.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>
#include <QTextOption>

namespace {

const QColor kRowDivider(0xF0, 0xF0, 0xF8);
const QColor kGridBorder(0xE5, 0xE7, 0xEB);

// Ascent plus descent of the font, without the leading; the layouts below and rowHeight() measure
// their lines with it, so their sums agree.
double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

} // namespace

InvoiceListItem::InvoiceListItem(Style style, QWidget *parent) : PressableCard(parent), m_style(style)
{
    // A scale change repaints and does no more: this class does not set its own height, so whoever
    // gives the card rowHeight() has to ask for it again.
    ScreenScale::instance().bind(this, [this] { update(); });
}

int InvoiceListItem::rowHeight()
{
    // Mirrors the vertical steps of paintRow(): 14 of padding above and below, the four lines with
    // the same fonts, and 21 for the two gaps of 10 around the divider and the divider's own
    // pixel. A font or gap changed there must be changed here too, or the total and date no longer
    // fit the card.
    const ScreenScale &s = ScreenScale::instance();
    return s.hi(14) * 2 + int(lineHeight(AppTheme::font(11, QFont::Bold)) + lineHeight(AppTheme::font(14, QFont::Bold))
                              + lineHeight(AppTheme::font(10, QFont::Bold)) + lineHeight(AppTheme::font(17, QFont::Bold)))
           + s.hi(21);
}

void InvoiceListItem::setInvoice(const InvoiceModel &invoice, bool selected)
{
    // The same invoice and selection again cost neither a new accessible name nor a repaint, which
    // matters when a list hands out its cards anew.
    if (invoice == m_invoice && selected == m_selected)
        return;
    m_invoice = invoice;
    // Kept beside the invoice so that the colour getters need not classify the type at each paint;
    // it has to be set wherever m_invoice is.
    m_return = InvoiceTexts::isReturn(invoice.type);
    m_selected = selected;
    // Built after the members are set, because the text getters read them.
    setAccessibleName(QStringList{numberText(), personText(), QStringLiteral("الإجمالي ") + totalText(), dateText(), badgeText()}
                          .join(QStringLiteral("، ")));
    update();
}

void InvoiceListItem::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The accessible name starts with numberText(), which holds the type label in the grid but not
    // in a row, so a new style needs a new name as well.
    setAccessibleName(QStringList{numberText(), personText(), QStringLiteral("الإجمالي ") + totalText(), dateText(), badgeText()}
                          .join(QStringLiteral("، ")));
    update();
}

void InvoiceListItem::setSelected(bool selected)
{
    // The selection is not part of the accessible name, so a repaint is enough.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString InvoiceListItem::numberText() const
{
    const QString number = InvoiceTexts::numberOrId(m_invoice);
    if (m_style == Style::grid)
        return InvoiceTexts::typeLabel(m_invoice.type) + QStringLiteral(" #") + number;
    return QStringLiteral("#") + number;
}

QString InvoiceListItem::totalText() const
{
    return InvoiceTexts::totalText(m_invoice);
}

QString InvoiceListItem::dateText() const
{
    return InvoiceTexts::dateOnly(m_invoice.date);
}

QString InvoiceListItem::badgeText() const
{
    return InvoiceTexts::listBadge(m_invoice.status).text;
}

QColor InvoiceListItem::badgeInk() const
{
    return InvoiceTexts::listBadge(m_invoice.status).ink;
}

QColor InvoiceListItem::badgeFill() const
{
    return InvoiceTexts::listBadge(m_invoice.status).fill;
}

QColor InvoiceListItem::cardFill() const
{
    return m_return ? InvoiceTexts::roseFill : AppColors::white;
}

QColor InvoiceListItem::cardBorder() const
{
    // The order decides: a selected return in the grid gets the green border, not the rose one. In
    // a row the selection leaves the border unchanged.
    if (m_style == Style::grid && m_selected)
        return AppColors::green;
    if (m_return)
        return InvoiceTexts::roseBorder;
    return m_style == Style::grid ? kGridBorder : AppColors::hairline;
}

QColor InvoiceListItem::totalInk() const
{
    return m_return ? InvoiceTexts::roseInk : AppColors::ink;
}

QColor InvoiceListItem::numberInk() const
{
    // Outside returns the number is as dark as the total in the grid, where it forms the card's
    // title, and muted in a row, where it sits above the name.
    if (m_style == Style::grid)
        return m_return ? InvoiceTexts::roseInk : AppColors::ink;
    return m_return ? InvoiceTexts::roseInk : AppColors::muted;
}

void InvoiceListItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setLayoutDirection(layoutDirection());
    const ScreenScale &s = ScreenScale::instance();
    // Focus thickens the border in both styles, and selection does so in the grid alone.
    const bool thick = (m_style == Style::grid && m_selected) || hasFocus();
    const double border = thick ? 2.0 : 1.0;
    QColor borderColor = cardBorder();
    // A focused card takes a strong border colour, but a selected grid card keeps its green, so
    // focus does not hide the selection.
    if (hasFocus() && !(m_style == Style::grid && m_selected))
        borderColor = m_return ? InvoiceTexts::roseInk : AppColors::ink;
    QColor fill = cardFill();
    // A factor of 104 darkens the fill by about 4 percent while the card is held down.
    if (isPressed())
        fill = fill.darker(104);
    p.setPen(QPen(borderColor, border));
    p.setBrush(fill);
    const double radius = s.r(m_style == Style::grid ? 16 : 18);
    // The pen straddles the outline, so the box is drawn in by half its width: 1 pixel for a 2
    // pixel border. Without that the outer half of the stroke would be cut off at the widget's
    // edge.
    drawRoundedBox(p, QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius);
    p.setClipRect(rect());
    if (m_style == Style::row)
        paintRow(p);
    else
        paintGrid(p);
}

// The badge at the end side of `box` (logical coordinates, vertically centred in it).
void InvoiceListItem::paintBadge(QPainter &p, const QRectF &box)
{
    const ScreenScale &s = ScreenScale::instance();
    const InvoiceTexts::Badge badge = InvoiceTexts::listBadge(m_invoice.status);
    const QFont font = AppTheme::font(10, QFont::Bold);
    // The text plus a padding of 10 at both sides. paintRow() and paintGrid() repeat this sum and
    // its font as badgeRoom to keep their text clear of the pill, so the three must change
    // together.
    const double w = PaintedText::advance(font, badge.text) + 2 * s.w(10);
    const double h = lineHeight(font) + s.h(4);
    const QRectF pill = visual(QRectF(box.right() - w, box.center().y() - h / 2, w, h));
    p.setPen(Qt::NoPen);
    p.setBrush(badge.fill);
    // A radius of half the height makes the ends full half circles.
    p.drawRoundedRect(pill, h / 2, h / 2);
    p.setFont(font);
    p.setPen(badge.ink);
    PaintedText::drawLine(p, pill, Qt::AlignCenter, badge.text, PaintedText::Direction::painter, false);
}

void InvoiceListItem::paintRow(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double padX = s.w(16);
    const double padY = s.h(14);
    const double inner = width() - 2 * padX;
    const QFont numberFont = AppTheme::font(11, QFont::Bold);
    const QFont nameFont = AppTheme::font(14, QFont::Bold);
    const QFont captionFont = AppTheme::font(10, QFont::Bold);
    const QFont totalFont = AppTheme::font(17, QFont::Bold);
    const QFont dateFont = AppTheme::font(11);

    // the number over the name at the start; the badge at the end
    double y = padY;
    // The number and name lines taken together, so that the badge is centred against both.
    const double topHeight = lineHeight(numberFont) + lineHeight(nameFont);
    const double badgeRoom = PaintedText::advance(AppTheme::font(10, QFont::Bold), badgeText()) + 2 * s.w(10);
    // The text gets what the badge and a gap of 12 leave: an inner width of 300 with a badge of 60
    // leaves 228. On a very narrow card the result stops at 0.
    const double textWidth = std::max(0.0, inner - badgeRoom - s.w(12));
    p.setFont(numberFont);
    p.setPen(numberInk());
    // Drawn left to right so that the "#" stays in front of the number in a right-to-left card.
    PaintedText::drawLine(p, visual(QRectF(padX, y, textWidth, lineHeight(numberFont))), start() | Qt::AlignVCenter,
                          numberText(), PaintedText::Direction::leftToRight);
    p.setFont(nameFont);
    p.setPen(AppColors::ink);
    PaintedText::drawLine(p, visual(QRectF(padX, y + lineHeight(numberFont), textWidth, lineHeight(nameFont))),
                          start() | Qt::AlignVCenter, personText());
    paintBadge(p, QRectF(padX, y, inner, topHeight));
    y += topHeight + s.h(10);

    p.setPen(QPen(m_return ? InvoiceTexts::roseBorder : kRowDivider, 1));
    // The line is inset equally at both sides, so it needs no mirroring; the half pixel keeps a 1
    // pixel pen sharp under antialiasing.
    p.drawLine(QPointF(padX, y + 0.5), QPointF(width() - padX, y + 0.5));
    y += s.h(10);

    // the caption over the total at the start; the date at the end, on the total's baseline
    const double totalTop = y + lineHeight(captionFont);
    p.setFont(captionFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, visual(QRectF(padX, y, inner, lineHeight(captionFont))), start() | Qt::AlignVCenter,
                          QStringLiteral("الإجمالي"), PaintedText::Direction::painter, false);
    p.setFont(totalFont);
    p.setPen(totalInk());
    // The date is measured first, with 4 to spare, and the total takes the rest. When space runs
    // out it is the total's box that shrinks, not the date's.
    const double dateWidth = PaintedText::advance(dateFont, dateText()) + s.w(4);
    const double totalWidth = std::max(0.0, inner - dateWidth - s.w(12));
    PaintedText::drawLine(p, visual(QRectF(padX, totalTop, totalWidth, lineHeight(totalFont))),
                          start() | Qt::AlignVCenter, totalText(), PaintedText::Direction::leftToRight);
    p.setFont(dateFont);
    p.setPen(AppColors::muted);
    // Takes the box of the total's line, placed against the end edge.
    PaintedText::drawLine(p, visual(QRectF(width() - padX - dateWidth, totalTop, dateWidth, lineHeight(totalFont))),
                          end() | Qt::AlignBottom, dateText(), PaintedText::Direction::leftToRight, false);
}

void InvoiceListItem::paintGrid(QPainter &p)
{
    const ScreenScale &s = ScreenScale::instance();
    const double padX = s.w(14);
    const QFont numberFont = AppTheme::font(12, QFont::Bold);
    const QFont nameFont = AppTheme::font(13);
    const QFont totalFont = AppTheme::font(15, QFont::Bold);
    const QFont dateFont = AppTheme::font(10);
    const double inner = width() - 2 * padX;
    const double gap = s.h(6);
    // Three lines of text, three gaps and the divider's pixel, the same steps that y takes below;
    // a line added there must be counted here to keep the block centred.
    const double content = lineHeight(numberFont) + lineHeight(nameFont) + lineHeight(totalFont) + 3 * gap + 1;
    // Centres the block in the card but starts no higher than a gap of 6: a height of 120 with a
    // content of 90 starts at 15, while a height of 90 starts at 6 and runs past the bottom.
    double y = std::max(s.h(6), (height() - content) / 2);

    // the type and number, cut to what the badge leaves
    const double badgeRoom = PaintedText::advance(AppTheme::font(10, QFont::Bold), badgeText()) + 2 * s.w(10);
    const double titleWidth = std::max(0.0, inner - badgeRoom - s.w(8));
    p.setFont(numberFont);
    p.setPen(numberInk());
    // the Arabic label leads, the number keeps its own order
    const QString title = InvoiceTexts::typeLabel(m_invoice.type) + QStringLiteral(" #") + QChar(0x2066)
                          + InvoiceTexts::numberOrId(m_invoice) + QChar(0x2069);
    // The title is numberText() with two invisible marks added, U+2066 and U+2069, which isolate
    // the number as left-to-right text. They are put in here so that the accessible name stays
    // free of them.
    PaintedText::drawLine(p, visual(QRectF(padX, y, titleWidth, lineHeight(numberFont))), start() | Qt::AlignVCenter,
                          title);
    // The box is the title's line alone, so the badge is centred on it, unlike in a row, where it
    // spans two lines.
    paintBadge(p, QRectF(padX, y, inner, lineHeight(numberFont)));
    y += lineHeight(numberFont) + gap;

    p.setFont(nameFont);
    p.setPen(AppColors::muted.darker(150));
    PaintedText::drawLine(p, visual(QRectF(padX, y, inner, lineHeight(nameFont))), start() | Qt::AlignVCenter,
                          personText());
    y += lineHeight(nameFont) + gap;

    p.setPen(QPen(m_return ? InvoiceTexts::roseBorder : kRowDivider, 1));
    p.drawLine(QPointF(padX, y + 0.5), QPointF(width() - padX, y + 0.5));
    // The divider's own pixel is counted here, as it is in content.
    y += 1 + gap;

    const double dateWidth = PaintedText::advance(dateFont, dateText()) + s.w(4);
    // The same sharing as in a row, with a narrower gap of 8.
    const double totalWidth = std::max(0.0, inner - dateWidth - s.w(8));
    p.setFont(totalFont);
    p.setPen(totalInk());
    PaintedText::drawLine(p, visual(QRectF(padX, y, totalWidth, lineHeight(totalFont))), start() | Qt::AlignVCenter,
                          totalText(), PaintedText::Direction::leftToRight);
    p.setFont(dateFont);
    p.setPen(AppColors::muted);
    PaintedText::drawLine(p, visual(QRectF(width() - padX - dateWidth, y, dateWidth, lineHeight(totalFont))),
                          end() | Qt::AlignVCenter, dateText(), PaintedText::Direction::leftToRight, false);
}
