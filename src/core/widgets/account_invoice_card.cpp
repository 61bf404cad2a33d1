/*
 * Shows one invoice or return as a card that paints its three texts itself and holds the payment
 * status in a child badge. setInvoice stores the record and caches its display strings, while
 * applyScale caches the fonts and line heights; sizeHint, paintEvent and placeChip work from those
 * caches. Positions are computed as if the card ran left to right and are mirrored by
 * QStyle::visualRect at the last step. The badge sits in no layout, so placeChip has to run
 * whenever its text, the scale or the card's size changes.
 */
#include "core/widgets/account_invoice_card.h"

#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/painted_text.h"
#include "core/widgets/status_badge.h"
#include "kit/ui/accessible_press.h"
#include "kit/ui/screen_scale.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

namespace {

// For returns: kRose colours the texts and the border while focused, kRoseBorder is the border
// without focus.
const QColor kRose(0xE1, 0x1D, 0x48);
const QColor kRoseFill(0xFF, 0xF1, 0xF2);
const QColor kRoseBorder(0xFE, 0xCD, 0xD3);

// A left-to-right run inside right-to-left text, so "150.0 $" and "$ 12.50" keep their order.
QString ltr(const QString &text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. They belong together: an unclosed
    // isolate would run on to the end of the paragraph.
    return QChar(0x2066) + text + QChar(0x2069);
}

QString dateOnly(const QString &date)
{
    // Cuts at the first 'T', so "2024-05-01T09:30" gives "2024-05-01". Text without a 'T' comes
    // back whole, and an empty date stays empty.
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

// How tall a label of one line in `font` is.
int lineHeight(const QFont &font)
{
    // The rectangle is far larger than one line, so it puts no limit on the measured height.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, QStringLiteral("S")).height();
}

} // namespace

AccountInvoiceCard::AccountInvoiceCard(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessiblePress(this, [this] { Q_EMIT activated(); });
    setCursor(Qt::PointingHandCursor);

    // The texts are painted: a history shows a screenful of cards at once, and three labels in
    // each (styled by the page's sheet) made opening a long one cost a frame.
    const Chip chip = chipFor(m_invoice.status);
    // Made before the scale is bound, since applyScale calls placeChip, which needs the badge. The
    // colours come from the default invoice's status until setInvoice replaces them.
    m_chip = new StatusBadge(chip.text, chip.ink, chip.fill, this);
    m_chip->setObjectName(QStringLiteral("invoice_status"));

    setAccessibleDescription(QStringLiteral("اضغط لعرض الفاتورة"));
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

// Rebinds the card to another entry. The record and the return flag are stored first because
// titleText, dateText and amountText read them, and what was derived from the old entry is then
// renewed.
void AccountInvoiceCard::setInvoice(InvoiceModel invoice, bool isReturn)
{
    // The argument is moved from here, so the lines below read m_invoice.
    m_invoice = std::move(invoice);
    m_isReturn = isReturn;
    m_title = titleText();
    m_date = ltr(dateText());
    m_amount = ltr(amountText());
    const Chip chip = chipFor(m_invoice.status);
    m_chip->setText(chip.text);
    m_chip->setColors(chip.ink, chip.fill);
    // The badge's width can change with its text, so its place at the end edge is worked out
    // again.
    placeChip();
    // Uses the texts without direction marks and without the title's leading spaces. The arguments
    // are filled in one pass, so a "%1" inside an invoice number would not be taken for a
    // placeholder.
    setAccessibleName(QStringLiteral("%1، %2، %3، %4").arg(titleText().trimmed(), dateText(), amountText(), chip.text));
    update();
}

int AccountInvoiceCard::heightAtCurrentScale()
{
    // An empty card is enough to measure, as the height rests on line heights and the badge, not
    // on the invoice's texts. Each call builds a whole widget, so a caller with many rows should
    // keep the result.
    AccountInvoiceCard probe;
    return probe.sizeHint().height();
}

// Measures two columns side by side with one side padding between them, and takes the taller one
// for the height. At scale 1, with a title of 20, a date of 16, an amount of 20 and a badge of 22,
// the columns are 20 + 2 + 16 = 38 and 20 + 4 + 22 = 46, so the card is 2 * 10 + 46 = 66 high.
QSize AccountInvoiceCard::sizeHint() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QSize chip = m_chip->sizeHint();
    const int start = m_titleHeight + s.hi(kStartGap) + m_dateHeight;
    const int end = m_amountHeight + s.hi(kEndGap) + chip.height();
    const int startWidth = std::max(QFontMetrics(m_titleFont).horizontalAdvance(m_title),
                                    QFontMetrics(m_dateFont).horizontalAdvance(m_date));
    const int endWidth = std::max(QFontMetrics(m_amountFont).horizontalAdvance(m_amount), chip.width());
    return {2 * s.wi(kSidePadding) + startWidth + s.wi(kSidePadding) + endWidth,
            2 * s.hi(kEndPadding) + std::max(start, end)};
}

QSize AccountInvoiceCard::minimumSizeHint() const
{
    // A layout may narrow the card freely, as paintEvent shrinks the start column down to zero,
    // but the height must hold both lines.
    return {0, sizeHint().height()};
}

QString AccountInvoiceCard::titleText() const
{
    return QStringLiteral("  ") + (m_invoice.number.isEmpty() ? QString::number(m_invoice.id) : m_invoice.number);
}

QString AccountInvoiceCard::dateText() const
{
    return dateOnly(m_invoice.date);
}

QString AccountInvoiceCard::amountText() const
{
    // The minus comes from m_isReturn and not from the total: a return of 40 first reads "40.0 $"
    // and then "- 40.0 $".
    const QString amount = jsonTextForm(nlohmann::json(m_invoice.total)) + QStringLiteral(" $");
    return m_isReturn ? QStringLiteral("- ") + amount : amount;
}

AccountInvoiceCard::Chip AccountInvoiceCard::chipFor(const QString &status)
{
    if (status == InvoiceModel::statusPaid)
        return {QStringLiteral("مدفوع"), AppColors::green, AppColors::greenTint};
    if (status == InvoiceModel::statusPartial)
        return {QStringLiteral("جزئي"), QColor(0xD9, 0x77, 0x06), QColor(0xFE, 0xF3, 0xC7)};
    return {QStringLiteral("غير مدفوع"), AppColors::red, AppColors::redTint};
}

void AccountInvoiceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ScreenScale &s = ScreenScale::instance();
    QColor border = m_isReturn ? kRoseBorder : AppColors::hairline;
    if (hasFocus())
        border = m_isReturn ? kRose : AppColors::ink;
    // Focus is shown by the border alone, with a darker colour and a pen of 1.5 in place of 1.
    const double penWidth = hasFocus() ? 1.5 : 1.0;
    painter.setPen(QPen(border, penWidth));
    painter.setBrush(m_isReturn ? kRoseFill : AppColors::white);
    // the outline on the pixel centres, as the card was always drawn
    drawRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.r(12));

    const QColor ink = m_isReturn ? kRose : AppColors::ink;
    const QRect content = contentBox();
    // The end column is measured first and the start column gets the rest. With 300 of content, an
    // end column of 80 and a gap of 14, the start has 206; the clamp keeps it from going negative
    // on a very narrow card.
    const int endWidth = std::max(qRound(PaintedText::advance(m_amountFont, m_amount)), m_chip->width());
    const int startWidth = std::max(0, content.width() - endWidth - s.wi(kSidePadding));
    // the start column on the reading side, the amount and its chip on the other
    const QRect startBox(content.left(), content.top(), startWidth, content.height());
    // QRect::right() is left + width - 1, hence the + 1. Content from 14 with width 300 has
    // right() 313, and an 80 wide box then starts at 234 and ends at 313 too.
    const QRect endBox(content.right() - endWidth + 1, content.top(), endWidth, content.height());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The boxes are mirrored by visualRect, so the side is chosen by hand as well; AlignAbsolute
    // stops Qt from swapping left and right a second time.
    const Qt::Alignment startSide = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment endSide = Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    // each text in its own direction, as a label sets it: "  S-1001" keeps its spaces at the left
    auto line = [&](const QRect &box, int top, int height, const QFont &font, const QColor &color,
                    Qt::Alignment side, const QString &text) {
        painter.setFont(font);
        painter.setPen(color);
        const QRect logical(box.left(), top, box.width(), height);
        PaintedText::drawLine(painter, QStyle::visualRect(layoutDirection(), rect(), logical), side | Qt::AlignVCenter,
                              text, PaintedText::Direction::ofText, false);
    };
    // as a column lays its two lines out: room to spare is shared between them
    const int spare = std::max(0, content.height() - (m_titleHeight + s.hi(kStartGap) + m_dateHeight));
    // The title gets the smaller half and the date the remainder, so an odd pixel is not lost.
    // With heights of 20 and 16 and 7 to spare, the cells are 23 and 20, which with the gap of 2
    // fill 45.
    const int titleCell = m_titleHeight + spare / 2;
    line(startBox, content.top(), titleCell, m_titleFont, ink, startSide, m_title);
    line(startBox, content.top() + titleCell + s.hi(kStartGap), m_dateHeight + spare - spare / 2, m_dateFont,
         AppColors::muted, startSide, m_date);
    // The cell's height comes from the same method placeChip uses, so the badge starts just below
    // this line.
    line(endBox, content.top(), amountCellHeight(), m_amountFont, ink, endSide, m_amount);
}

QRect AccountInvoiceCard::contentBox() const
{
    const ScreenScale &s = ScreenScale::instance();
    return rect().adjusted(s.wi(kSidePadding), s.hi(kEndPadding), -s.wi(kSidePadding), -s.hi(kEndPadding));
}

int AccountInvoiceCard::amountCellHeight() const
{
    // the chip keeps its height; the amount's line takes what the card has to spare
    const int chip = m_chip->sizeHint().height();
    // With 50 of content, a gap of 4, a badge of 22 and an amount line of 20, the cell is 24. With
    // 40 of content only 14 would be left, so the line keeps its 20 and the badge moves down.
    return std::max(m_amountHeight, contentBox().height() - ScreenScale::instance().hi(kEndGap) - chip);
}

void AccountInvoiceCard::resizeEvent(QResizeEvent *event)
{
    placeChip();
    QWidget::resizeEvent(event);
}

void AccountInvoiceCard::placeChip()
{
    // under the amount, at the end side
    const ScreenScale &s = ScreenScale::instance();
    // The size hint is asked for and not the current size, which may still belong to the previous
    // text.
    const QSize chip = m_chip->sizeHint();
    const QRect content = contentBox();
    const QRect box(content.right() - chip.width() + 1, content.top() + amountCellHeight() + s.hi(kEndGap), chip.width(),
                    chip.height());
    // Mirrored within the same rectangle as the painted texts, so badge and amount stay on the
    // same side in either direction.
    m_chip->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
}

void AccountInvoiceCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Pressing and then dragging off the card before release cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
    QWidget::mouseReleaseEvent(event);
}

void AccountInvoiceCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT activated();
        // Returning here leaves the key event accepted. Other keys go to QWidget, which ignores
        // those it does not use so that a parent can act on them.
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AccountInvoiceCard::focusInEvent(QFocusEvent *event)
{
    // The border shows the focus, so the card must be repainted when it arrives or leaves.
    update();
    QWidget::focusInEvent(event);
}

void AccountInvoiceCard::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void AccountInvoiceCard::applyScale()
{
    // Fonts come first because the heights below are measured from them. sizeHint depends on both,
    // so updateGeometry then tells the layout to ask again, and the badge is placed with the new
    // heights.
    m_titleFont = AppTheme::font(14, QFont::Bold);
    m_dateFont = AppTheme::font(11);
    m_amountFont = AppTheme::font(14, QFont::Bold);
    m_titleHeight = lineHeight(m_titleFont);
    m_dateHeight = lineHeight(m_dateFont);
    m_amountHeight = lineHeight(m_amountFont);
    updateGeometry();
    placeChip();
    update();
}
