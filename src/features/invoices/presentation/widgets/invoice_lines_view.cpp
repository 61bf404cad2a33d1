/*
 * Draws the lines of an invoice by hand in three columns and gives assistive tools the same texts.
 * setItems() is the way in: it stores the lines, builds their spoken names and fixes the height at
 * the line count times rowHeight(). paintEvent() divides the exposed area by that same row height
 * to find the rows to draw, so the height, the painting and the accessible rectangles must all
 * keep using rowHeight(). A scale change sets the height again and repaints.
 */
#include "features/invoices/presentation/widgets/invoice_lines_view.h"

#include "core/utils/money.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/painted_text.h"
#include "kit/ui/accessible_items.h"
#include "kit/ui/screen_scale.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor kRule(0xF0, 0xF0, 0xF8);

QString quantityText(const InvoiceItem &item)
{
    return QString::number(item.quantity) + QStringLiteral(" وحدة");
}

QString priceText(const InvoiceItem &item)
{
    // A price that toCents() cannot convert is written as zero cents.
    return centsText(toCents(item.price).value_or(0)) + QStringLiteral(" $");
}

// What a screen reader says for a line: the painted texts, the price named as the unit's, and the
// line's amount, which the row leaves to the eye's arithmetic.
QString spokenLine(const InvoiceItem &item)
{
    // amountCents() may hold nothing; the line is then read with the model's own wording in place
    // of a figure.
    const std::optional<qint64> amount = item.amountCents();
    const QString amountText = amount ? centsText(*amount) + QStringLiteral(" $") : InvoiceModel::uncountableText();
    return QStringList{item.productName, quantityText(item), QStringLiteral("سعر الوحدة ") + priceText(item),
                       QStringLiteral("المبلغ ") + amountText}
        .join(QStringLiteral("، "));
}

} // namespace

InvoiceLinesView::InvoiceLinesView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoice_lines"));
    setItems({});
    setAccessibleName(QStringLiteral("بنود الفاتورة"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ScreenScale::instance().bind(this, [this] {
        setFixedHeight(heightForWidth(width()));
        update();
    });
}

void InvoiceLinesView::setItems(std::vector<InvoiceItem> items)
{
    m_items = std::move(items);
    AccessibleItems spoken;
    spoken.role = QAccessible::List;
    spoken.itemRole = QAccessible::ListItem;
    for (const InvoiceItem &item : m_items)
        spoken.names << spokenLine(item);
    // Worked out from the current width and row height when called, so the rectangles stay right
    // after a resize or a scale change. The row is the index in names, which follows m_items.
    spoken.where = [this](int row) { return QRect(0, row * rowHeight(), width(), rowHeight()); };
    setAccessibleItems(this, std::move(spoken));
    setFixedHeight(heightForWidth(width()));
    update();
}

QStringList InvoiceLinesView::rowTexts(int row) const
{
    // at() throws std::out_of_range for a bad row, a negative one included, as the cast turns it
    // into a huge index.
    const InvoiceItem &item = m_items.at(std::size_t(row));
    return {item.productName, quantityText(item), priceText(item)};
}

QStringList InvoiceLinesView::rowKeys() const
{
    QStringList keys;
    // Two lines of the same product get the same key.
    for (const InvoiceItem &item : m_items)
        keys << QStringLiteral("invoice_item_") + QString::number(item.productId);
    return keys;
}

int InvoiceLinesView::rowHeight() const
{
    return int(QFontMetricsF(AppTheme::font(12, QFont::Bold)).height()) + ScreenScale::instance().hi(12);
}

int InvoiceLinesView::heightForWidth(int) const
{
    // The width plays no part because a row is one line of text whatever its width; no lines give
    // a height of 0.
    return rowHeight() * count();
}

QSize InvoiceLinesView::sizeHint() const
{
    return {200, heightForWidth(200)};
}

QSize InvoiceLinesView::minimumSizeHint() const
{
    return {100, heightForWidth(100)};
}

void InvoiceLinesView::paintEvent(QPaintEvent *event)
{
    if (m_items.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int h = rowHeight();
    // With rows 30 high and an exposed area from 45 to 100, first is 1 and last is 3; with three
    // lines in all, last is held at 2.
    const int first = std::max(0, event->rect().top() / h);
    const int last = std::min(count() - 1, event->rect().bottom() / h);
    const QFont nameFont = AppTheme::font(12, QFont::Bold);
    const QFont plainFont = AppTheme::font(12);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double unit = width() / 4.0;
    // Mirrors the columns by hand: at width 400 the quantity column (2, 1) starts at 200 left to
    // right and at 400 - 300 = 100 right to left.
    const auto column = [&](double from, double span) {
        // logical columns from the start edge
        const double x = rtl ? width() - (from + span) * unit : from * unit;
        return std::pair<double, double>(x, span * unit);
    };
    // The sides are already chosen for the direction here; AlignAbsolute keeps Qt from mirroring
    // them a second time.
    const Qt::Alignment startSide = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment endSide = Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    const double gap = ScreenScale::instance().w(8);
    for (int row = first; row <= last; ++row) {
        const InvoiceItem &item = m_items[std::size_t(row)];
        const double y = row * h;
        const auto [nameX, nameW] = column(0, 2);
        const auto [countX, countW] = column(2, 1);
        const auto [priceX, priceW] = column(3, 1);
        p.setFont(nameFont);
        p.setPen(AppColors::ink);
        // The gap lies at the name's end side, which is the left one right to left, hence the
        // shifted x below. A very narrow column leaves no room rather than a negative width.
        const double nameRoom = std::max(0.0, nameW - gap);
        PaintedText::drawLine(p, QRectF(rtl ? nameX + gap : nameX, y, nameRoom, h), startSide | Qt::AlignVCenter,
                              item.productName);
        p.setFont(plainFont);
        p.setPen(AppColors::muted);
        PaintedText::drawLine(p, QRectF(countX, y, countW, h), startSide | Qt::AlignVCenter, quantityText(item));
        p.setFont(nameFont);
        p.setPen(AppColors::ink);
        PaintedText::drawLine(p, QRectF(priceX, y, priceW, h), endSide | Qt::AlignVCenter, priceText(item),
                              PaintedText::Direction::leftToRight, false);
        // A rule separates two rows, so the last row has none; the half pixel centres it on the
        // row's bottom pixel line.
        if (row + 1 < count()) {
            p.setPen(kRule);
            p.drawLine(QPointF(0, y + h - 0.5), QPointF(width(), y + h - 0.5));
        }
    }
}
