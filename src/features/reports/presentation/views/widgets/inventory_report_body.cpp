/*
 * Shows the stock as a fixed blue header over a scrolling list: a summary block with two figures,
 * a low-stock warning and the table's head, then one painted row per product. render() runs after
 * construction, on new data and on each stateChanged; it takes everything from the InventoryLoaded
 * state or else from m_data, fills the summary and sets the list's count. The list's callbacks
 * then read m_rows. The head and the rows are separate widgets that look like one table because
 * they share columnsFor() and paintTablePart().
 */
#include "features/reports/presentation/views/widgets/inventory_report_body.h"

#include "core/utils/data_extractor.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/status_badge.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/widgets/report_parts.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using json = nlohmann::json;
using report_parts::figureOf;

namespace {

const QString kZero = QStringLiteral("٠");
const QColor kBlue{0x1D, 0x4E, 0xD8};
const QColor kHeaderBlue{0x1E, 0x3A, 0x8A};
const QColor kTableHead{0xF1, 0xF5, 0xF9};

QString productName(const json &row) { return figureOf(row, "name", QString()); }
QString productQuantity(const json &row)
{
    // Both spellings are accepted, "qty" first; a product with neither shows the zero.
    const json *value = jsonFirst({jsonField(row, "qty"), jsonField(row, "quantity")});
    return value ? jsonTextForm(*value) : kZero;
}
QString productValue(const json &row)
{
    // Listed from the most specific key to the least. The figure is shown as it was sent, with no
    // sum done here.
    const json *value = jsonFirst({jsonField(row, "stock_value"), jsonField(row, "total_price"), jsonField(row, "price")});
    return value ? jsonTextForm(*value) : kZero;
}

// The column widths of the table, 3 : 1 : 2 from the start edge, inside `width` less padding.
struct Columns
{
    QRectF name, quantity, value;
};
Columns columnsFor(const QRectF &box, bool rtl)
{
    // Six units across: a box 300 wide starting at x = 14 has units of 50, so the name takes 150,
    // the quantity 50 and the value 100. Left to right they start at 14, 164 and 214; right to
    // left at 164, 114 and 14.
    const double unit = box.width() / 6.0;
    QRectF name(0, box.top(), 3 * unit, box.height());
    QRectF quantity(3 * unit, box.top(), unit, box.height());
    QRectF value(4 * unit, box.top(), 2 * unit, box.height());
    auto place = [&](QRectF r) {
        // Up to here each rectangle's left is its distance from the start edge; this turns it into
        // a real x, measured from the right edge in a right-to-left layout.
        r.moveLeft(rtl ? box.right() - r.left() - r.width() : box.left() + r.left());
        return r;
    };
    return {place(name), place(quantity), place(value)};
}

// The box the table's rows and header are drawn in: white, hairline sides, rounded at the top of
// the header and at the bottom of whatever closes the table.
void paintTablePart(QPainter &p, const QRectF &rect, const QColor &fill, bool roundTop, bool closeBottom)
{
    const double r = ScreenScale::instance().r(14);
    QPainterPath path;
    // Half a pixel inwards puts the 1-pixel outline inside one pixel line instead of blurring it
    // over two. Open edges are not moved, so the sides of stacked parts meet without a gap.
    const QRectF box = rect.adjusted(0.5, roundTop ? 0.5 : 0, -0.5, closeBottom ? -0.5 : 0);
    path.moveTo(box.left(), box.top() + (roundTop ? r : 0));
    if (roundTop) {
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    } else {
        path.lineTo(box.left(), box.top());
        // Jumps to the right side without drawing, which leaves the top open where this part meets
        // the one above.
        path.moveTo(box.right(), box.top());
    }
    if (closeBottom) {
        path.lineTo(box.right(), box.bottom() - r);
        path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
        path.lineTo(box.left() + r, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
    } else {
        path.lineTo(box.right(), box.bottom());
        // The same jump along an open bottom; the line after it then draws the left side back up
        // to the start.
        path.moveTo(box.left(), box.bottom());
    }
    path.lineTo(box.left(), box.top() + (roundTop ? r : 0));
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath fillPath;
    fillPath.addRoundedRect(box, 0, 0);
    // The clip is a rounded box made longer by r on an open side, so the corners there fall
    // outside the part and are cut away. A head 44 high with r = 14 and an open bottom gets a clip
    // 58 high: round at the top, square at the bottom.
    QPainterPath clip;
    if (roundTop || closeBottom) {
        // the fill follows the rounded corners too
        clip.addRoundedRect(box.adjusted(0, roundTop ? 0 : -r, 0, closeBottom ? 0 : r), r, r);
        fillPath = clip.intersected(fillPath);
    }
    p.fillPath(fillPath, fill);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// One product of the table: the name in bold, the quantity centred, "$ value" in bold blue at the
// end; painted in one go.
class InventoryRow : public QWidget
{
public:
    // Takes the focus by Tab or click; paintEvent() then draws the amber frame.
    explicit InventoryRow(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

    void set(QString name, QString quantity, QString value, bool last)
    {
        m_name = std::move(name);
        m_quantity = std::move(quantity);
        m_value = std::move(value);
        m_last = last;
        // The texts are painted, not held in labels, so a screen reader has only this name to go
        // by.
        setAccessibleName(QStringLiteral("%1، %2، $ %3").arg(m_name, m_quantity, m_value));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ScreenScale &s = ScreenScale::instance();
        paintTablePart(p, rect(), Qt::white, false, m_last);
        // The last row has no divider, as the outline's closed bottom already ends it.
        if (!m_last) {
            p.setPen(QPen(AppColors::hairline, 1));
            p.drawLine(QPointF(s.w(14), height() - 0.5), QPointF(width() - s.w(14), height() - 0.5));
        }
        if (hasFocus()) {
            p.setPen(QPen(AppColors::amber, 2));
            p.drawRect(QRectF(rect()).adjusted(2, 1, -2, -1));
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The same side padding as in TableHeader, which keeps the titles over their columns;
        // change both together.
        const Columns c = columnsFor(QRectF(rect()).adjusted(s.w(14), 0, -s.w(14), 0), rtl);
        // absolute: the painter of a right-to-left widget would mirror them again
        const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        QFont bold = AppTheme::font(12, QFont::Bold);
        p.setFont(bold);
        p.setPen(AppColors::ink);
        // The name is shortened a little before its column ends, so that it does not run into the
        // quantity.
        p.drawText(c.name, start | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(m_name, Qt::ElideRight, int(c.name.width()) - s.wi(4)));
        p.setFont(AppTheme::font(12));
        p.drawText(c.quantity, Qt::AlignCenter, m_quantity);
        p.setFont(bold);
        p.setPen(kBlue);
        // "$ 12.5" keeps its order inside the right-to-left row
        const QString money = report_parts::ltr(QStringLiteral("$ ") + m_value);
        // Left in both directions: in a right-to-left row that is the outer edge of the table.
        p.drawText(c.value, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(money, Qt::ElideRight, int(c.value.width())));
    }

private:
    QString m_name, m_quantity, m_value;
    bool m_last = false;
};

// The table's head: its three column titles (and, with no rows, the words for none below them).
class TableHeader : public ReportCard
{
public:
    explicit TableHeader(QWidget *parent) : ReportCard(Qt::white, AppColors::hairline, 14, parent)
    {
        setAccessibleName(titles().join(QStringLiteral("، ")));
    }
    // the column titles, painted and read
    static const QStringList &titles()
    {
        // The order must match the columns, since paintEvent() takes the titles by index: name,
        // quantity, value.
        static const QStringList names = {QStringLiteral("اسم المنتج"), QStringLiteral("الكمية"),
                                          QStringLiteral("القيمة الكلية")};
        return names;
    }
    // With no rows the head has to draw the table's bottom edge itself; otherwise the last
    // InventoryRow does.
    void setClosed(bool closed)
    {
        m_closed = closed;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintTablePart(p, rect(), Qt::white, true, m_closed);
        const ScreenScale &s = ScreenScale::instance();
        const QRectF band(0.5, 0.5, width() - 1.0, s.h(44));
        QPainterPath head;
        const double r = s.r(14);
        head.addRoundedRect(band, r, r);
        // Rounds only the top of the grey band: the plain rectangle starts r below the top and
        // covers the rounded lower corners. With a height of 44 and r = 14 it fills from 14 to 44.
        QPainterPath square;
        square.addRect(band.adjusted(0, r, 0, 0));
        p.fillPath(head.united(square), kTableHead);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const Columns c = columnsFor(band.adjusted(s.w(14), 0, -s.w(14), 0), rtl);
        p.setFont(AppTheme::font(11, QFont::Bold));
        p.setPen(QColor(0x64, 0x74, 0x8B));
        p.drawText(c.name, Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, titles()[0]);
        p.drawText(c.quantity, Qt::AlignCenter, titles()[1]);
        p.drawText(c.value, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, titles()[2]);
    }

private:
    bool m_closed = true;
};

// The fixed blue header: the title and a small white badge.
class BlueHeader : public ReportCard
{
public:
    explicit BlueHeader(QWidget *parent) : ReportCard(kBlue, Qt::transparent, 18, parent)
    {
        setObjectName(QStringLiteral("inventory_header"));
        setGradient(kHeaderBlue, kBlue);
        auto *row = new QHBoxLayout(this);
        row->addWidget(report_parts::text(QStringLiteral("تقرير المخزون"), Qt::white, 15, QFont::Bold, this));
        row->addStretch(1);
        row->addWidget(new StatusBadge(QStringLiteral("الجرد الفعلي"), kBlue, Qt::white, this));
        ScreenScale::instance().bind(this, [row] {
            const ScreenScale &s = ScreenScale::instance();
            row->setContentsMargins(s.wi(18), s.hi(16), s.wi(18), s.hi(16));
        });
    }

};

// A stat card of the summary: its label over its figure.
ReportCard *statCard(const QString &label, const QString &name, FitValueLine **value, QWidget *parent)
{
    auto *card = new ReportCard(Qt::white, AppColors::hairline, 14, parent);
    card->setObjectName(name + QStringLiteral("_card"));
    auto *column = new QVBoxLayout(card);
    column->addWidget(report_parts::text(label, AppColors::muted, 10, QFont::Normal, card));
    // The figure line starts blank; the caller gets it through `value` and render() fills it in.
    FitValueLine::Look look;
    look.valueSize = 16;
    look.valueColor = AppColors::ink;
    *value = new FitValueLine(QString(), QString(), look, card);
    (*value)->setObjectName(name);
    column->addWidget(*value);
    ScreenScale::instance().bind(card, [column] {
        const ScreenScale &s = ScreenScale::instance();
        column->setContentsMargins(s.wi(14), s.hi(12), s.wi(14), s.hi(12));
        column->setSpacing(s.hi(4));
    });
    return card;
}

} // namespace

InventoryReportBody::InventoryReportBody(json data, QWidget *parent) : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("inventory_report_body"));
    // Null when no ReportsBloc is found above the parent; the body then shows m_data alone and
    // sends no events.
    m_bloc = findBloc<ReportsBloc>(this);

    auto *page = new QVBoxLayout(this);
    auto *header = new BlueHeader(this);
    page->addWidget(header);

    m_list = new LazyListView;
    m_list->setObjectName(QStringLiteral("inventory_list"));
    m_list->setEndThreshold(50);
    // the cards stand on the page, not on a white sheet
    m_list->viewport()->setAutoFillBackground(false);
    m_refresh = new PullToRefresh(m_list, this);
    m_refresh->setObjectName(QStringLiteral("inventory_refresh"));
    m_refresh->setIndicatorColor(kBlue);
    page->addWidget(m_refresh, 1);

    // the summary block: the first item of the list
    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("inventory_summary"));
    auto *summary = new QVBoxLayout(m_summary);
    auto *cards = new QHBoxLayout;
    cards->addWidget(statCard(QStringLiteral("إجمالي القطع"), QStringLiteral("inventory_pieces"), &m_pieces, m_summary), 1);
    cards->addWidget(statCard(QStringLiteral("قيمة المخزون"), QStringLiteral("inventory_value"), &m_value, m_summary), 1);
    summary->addLayout(cards);

    m_warning = new ReportCard(QColor(0xFE, 0xF2, 0xF2), QColor(0xFC, 0xA5, 0xA5), 14, m_summary);
    m_warning->setObjectName(QStringLiteral("inventory_low_stock"));
    auto *warning = new QVBoxLayout(m_warning);
    auto *warningHead = new QHBoxLayout;
    warningHead->addWidget(new IconView(AppIcon::errorOutline, AppColors::red, 18, m_warning));
    warningHead->addWidget(report_parts::text(QStringLiteral("نواقص في المستودع"), AppColors::red, 12, QFont::Bold, m_warning), 1);
    warning->addLayout(warningHead);
    // The lines have a layout of their own, so renderLowStock() can empty it without touching the
    // icon and heading above.
    m_warningLines = new QVBoxLayout;
    warning->addLayout(m_warningLines);
    summary->addWidget(m_warning);

    m_tableHeader = new TableHeader(m_summary);
    m_tableHeader->setObjectName(QStringLiteral("inventory_table_header"));
    // Holds only the words for no products. The titles are painted, so render() sets a top margin
    // that keeps the words below them.
    auto *headerColumn = new QVBoxLayout(m_tableHeader);
    m_noProducts = report_parts::text(QStringLiteral("لا توجد منتجات مسجلة"), AppColors::muted, 11, QFont::Normal,
                                      m_tableHeader);
    m_noProducts->setObjectName(QStringLiteral("inventory_no_products"));
    m_noProducts->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(m_noProducts);
    summary->addWidget(m_tableHeader);
    m_list->setHeader(m_summary);

    m_list->setRowFactory([this]() -> QWidget * { return new InventoryRow(m_list); },
                          [this](QWidget *widget, int index) {
                              const json &row = m_rows[std::size_t(index)];
                              // The last flag depends on the current number of rows: with 20
                              // products only index 19 closes the table. A row filled before the
                              // number grew keeps its old flag until it is filled again.
                              static_cast<InventoryRow *>(widget)->set(productName(row), productQuantity(row),
                                                                       productValue(row), index + 1 == int(m_rows.size()));
                          });
    m_list->setKeyFunction([](int index) { return QStringLiteral("inventory_row_%1").arg(index); });
    m_list->setFooter(new PaginationLoader(kBlue));

    connect(m_list, &LazyListView::nearEnd, this, [this] {
        if (m_bloc)
            m_bloc->add(LoadMoreInventory{});
    });
    // The QPointer covers a body destroyed during the wait, and nothing captured is used after the
    // co_await. The wait is a fixed time; the products arrive through stateChanged.
    m_refresh->setOnRefresh([self = QPointer<InventoryReportBody>(this)]() -> QCoro::Task<> {
        if (self && self->m_bloc)
            self->m_bloc->add(FetchInventory{});
        co_await QCoro::sleepFor(report_parts::pagedRefreshHold());
    });
    if (m_bloc)
        connect(m_bloc, &BlocBase::stateChanged, this, [this] { render(); });

    ScreenScale::instance().bind(this, [this, page, summary, cards, warning, warningHead, headerColumn] {
        const ScreenScale &s = ScreenScale::instance();
        page->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), 0);
        page->setSpacing(s.hi(12));
        // No margin at the bottom, where the table's head has to touch the first row.
        summary->setContentsMargins(0, 0, 0, 0);
        summary->setSpacing(s.hi(14));
        cards->setSpacing(s.wi(12));
        warning->setContentsMargins(s.wi(14), s.hi(12), s.wi(14), s.hi(12));
        warning->setSpacing(s.hi(6));
        warningHead->setSpacing(s.wi(8));
        m_warningLines->setSpacing(s.hi(4));
        // The height of the painted title band, so the head does not shrink below it when the
        // words for no products are hidden.
        m_tableHeader->setMinimumHeight(s.hi(44));
        m_list->setListMode(s.hi(48));
        m_list->setContentMargins(QMargins(0, 0, 0, s.hi(20)));
    });
    render();
}

void InventoryReportBody::setData(json data)
{
    // Skips the reset of the list when the payload is the same.
    if (data == m_data)
        return;
    m_data = std::move(data);
    render();
}

void InventoryReportBody::render()
{
    const ReportsState *state = m_bloc ? &m_bloc->state() : nullptr;
    // Only a loaded state supplies the figures. Loading, an error, any other state or no bloc at
    // all falls back to m_data, except that an error keeps the rows already listed.
    const auto *loaded = state ? std::get_if<InventoryLoaded>(state) : nullptr;
    const bool loading = state && std::holds_alternative<ReportsLoading>(*state);
    const bool failed = state && std::holds_alternative<ReportsError>(*state);
    PagedItems<json> rows;
    json lowStock;
    QString value, pieces;
    bool loadingMore = false;
    if (loaded) {
        rows = loaded->parsedProducts;
        lowStock = loaded->lowStock;
        value = loaded->totalValue;
        pieces = loaded->totalItems;
        loadingMore = loaded->isLoadingMore;
    } else {
        const json *products = jsonField(m_data, "products");
        // an error is a notice only: page 1's rows in place of the rows shown would lose the
        // reader's place (a failed next page)
        if (failed && !m_sourceRows.empty()) {
            rows = m_sourceRows;
        } else {
            // Without a "products" key the list is simply empty, which is not treated as a
            // failure.
            const json &list = products ? safeExtractList(*products) : json::array();
            rows = PagedItems<json>(list.begin(), list.end());
        }
        const json *low = jsonField(m_data, "low_stock");
        lowStock = low ? safeExtractList(*low) : json::array();
        // The inner call is the fallback of the outer one: "total_value" first, then
        // "total_stock_value", then the zero.
        value = figureOf(m_data, "total_value", figureOf(m_data, "total_stock_value", kZero));
        pieces = figureOf(m_data, "total_items", kZero);
    }
    // rows that are not objects are skipped; a page appended is looked through alone
    const std::size_t before = m_rows.size();
    const bool appended = report_parts::takeObjectRows(rows, m_sourceRows, m_rows) && before > 0 && m_rows.size() > before;

    // The word for pieces is made part of the value, so the separate unit stays empty and
    // piecesText() returns both.
    m_pieces->set(pieces + QStringLiteral(" قطعة"), QString());
    m_value->set(report_parts::ltr(QStringLiteral("$ ") + value), QString());
    renderLowStock(lowStock);
    // The words wait until loading is over, but the table is closed as soon as it has no rows,
    // since no row is there to draw its bottom edge.
    const bool none = m_rows.empty() && !loading;
    m_noProducts->setVisible(none);
    static_cast<TableHeader *>(m_tableHeader)->setClosed(m_rows.empty());
    // With no products the words sit 14 under the 44-high title band, with 18 below them, in
    // design units. Otherwise the margins leave just the band, and the first row follows directly.
    const ScreenScale &s = ScreenScale::instance();
    // below the painted titles: the words for none, or nothing
    m_tableHeader->layout()->setContentsMargins(s.wi(14), s.hi(44) + (none ? s.hi(14) : 0), s.wi(14),
                                                none ? s.hi(18) : 0);

    m_list->setFooterVisible(loadingMore);
    if (appended) {
        // the row that closed the table no longer does
        m_list->setCount(int(m_rows.size()));
        // Growing from 10 rows to 20, row 9 was filled as the last one and has to lose its closed
        // bottom. An append needs before > 0, so the index is never negative.
        m_list->refreshRow(int(before) - 1);
    } else {
        m_list->reset(int(m_rows.size()));
    }
}

void InventoryReportBody::renderLowStock(const json &rows)
{
    // render() runs on every state change; the line widgets are rebuilt only when the low-stock
    // data differs.
    if (rows == m_lowStock)
        return;
    m_lowStock = rows;
    // takeAt() hands the item over, so it must be deleted here. The widget goes first, as it is
    // reached through the item, and the layout does not delete it.
    while (QLayoutItem *item = m_warningLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_lowStockTexts.clear();
    int shown = 0;
    for (const json &row : rows) {
        if (!row.is_object())
            continue;
        const QString name = figureOf(row, "name", QStringLiteral("منتج غير معروف"));
        const QString remaining = QStringLiteral("باقي ") + figureOf(row, "qty", kZero) + QStringLiteral(" قطع فقط");
        auto *line = new QWidget(m_warning);
        // Counts only the lines made, so the names have no gaps: an object, a number and another
        // object give _0 and _1.
        line->setObjectName(QStringLiteral("inventory_low_stock_%1").arg(shown++));
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto *nameLabel = new ElidedLabel(name, AppColors::ink, line);
        nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
        nameLabel->setFont(AppTheme::font(11));
        lineLayout->addWidget(nameLabel, 1);
        lineLayout->addWidget(report_parts::text(remaining, AppColors::red, 11, QFont::Bold, line));
        m_warningLines->addWidget(line);
        // Kept in full for lowStockLines(), because the label on screen may cut a long name short.
        m_lowStockTexts << name + QStringLiteral(" — ") + remaining;
    }
    m_warning->setVisible(shown > 0);
}

QString InventoryReportBody::piecesText() const { return m_pieces->value(); }
QString InventoryReportBody::valueText() const
{
    QString text = m_value->value();
    // Takes out the two invisible direction marks (left-to-right isolate and its end), so the
    // caller gets plain text such as "$ 900".
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}
// Asks for the card's own flag, which does not depend on the window being shown.
bool InventoryReportBody::showsLowStock() const { return !m_warning->isHidden(); }
QStringList InventoryReportBody::lowStockLines() const { return m_lowStockTexts; }
bool InventoryReportBody::showsNoProducts() const { return !m_noProducts->isHidden(); }

QStringList InventoryReportBody::rowTexts(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    const json &row = m_rows[std::size_t(index)];
    // The value comes without the "$ " that InventoryRow adds when painting.
    return {productName(row), productQuantity(row), productValue(row)};
}
