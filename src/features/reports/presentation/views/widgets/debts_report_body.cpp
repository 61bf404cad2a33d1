/*
 * Shows who owes what: a red header with two switch buttons over a scrolling list whose first item
 * is the total card. The buttons, the pull gesture and the list's nearEnd signal send events to
 * the ReportsBloc; its answer comes back through stateChanged to render(), which takes rows, total
 * and kind from the state or from m_data and writes them to the labels and the list. The list's
 * row callbacks then read m_rows through readRow(). applyForm() switches between list and grid,
 * and shares m_desktop with those callbacks.
 */
#include "features/reports/presentation/views/widgets/debts_report_body.h"

#include "core/utils/data_extractor.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/responsive_layout.h"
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
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

using json = nlohmann::json;
using report_parts::figureOf;

namespace {

const QString kZero = QStringLiteral("٠");
const QColor kDarkRed{0x99, 0x1B, 0x1B};
const QColor kHeaderRed{0xDC, 0x26, 0x26};
const QColor kLightRed{0xFE, 0xF2, 0xF2};
constexpr double kRowHeight = 76;  // design units, as the account lists
constexpr int kDebtsPageRows = 10;  // a full page: more may follow

// One row's texts, ready to show. The tiles and rowTexts() both get it from readRow(), so a
// changed fallback reaches both.
struct DebtRow
{
    QString name, phone, amount, initial;
};

// Supplier and customer rows name their fields differently, so the candidate keys are listed in
// order of preference. {"customer_name": "Sami", "amount": 5} gives Sami, the words for no number,
// 5 and the initial S.
DebtRow readRow(const json &row)
{
    DebtRow out;
    const json *name = jsonFirst({jsonField(row, "name"), jsonField(row, "supplier_name"), jsonField(row, "customer_name")});
    out.name = name ? jsonTextForm(*name) : QStringLiteral("اسم مجهول");
    out.phone = figureOf(row, "phone", QStringLiteral("لا يوجد رقم"));
    const json *amount = jsonFirst({jsonField(row, "balance"), jsonField(row, "amount")});
    out.amount = amount ? jsonTextForm(*amount) : kZero;
    // Reached when the name is present but blank; a missing name already got the placeholder words
    // above and takes its initial from them.
    if (out.name.isEmpty()) {
        out.initial = QStringLiteral("؟");
    } else {
        // Cuts after the first whole character as a reader sees it, so a letter with a combining
        // mark, or a character stored as two QChars, is not split. Without a boundary, one QChar
        // is taken.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, out.name);
        const qsizetype end = finder.toNextBoundary();
        out.initial = out.name.left(end > 0 ? end : 1);
    }
    return out;
}

// The segments' track: white at 15 %.
class SwitchTrack : public QWidget
{
public:
    explicit SwitchTrack(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 38));
        const double r = ScreenScale::instance().r(12);
        drawRoundedBox(p, QRectF(rect()), r);
    }
};

} // namespace

QString DebtsReportBody::wholeTotal(double total)
{
    const double whole = std::round(total);  // halves away from zero
    // A total of -0.4 rounds to minus zero, which would print as -0; it compares equal to 0, so
    // the plain 0.0 is printed instead. The 'f' format writes large sums in full: 1250000.5 gives
    // 1250001, not an exponent.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

DebtsReportBody::DebtsReportBody(json data, QWidget *parent) : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("debts_report_body"));
    // Looked up once, from the parent given above, and null if none is found. As a QPointer it
    // also turns null when the bloc is destroyed, hence the check before each use.
    m_bloc = findBloc<ReportsBloc>(this);

    auto *page = new QVBoxLayout(this);
    auto *header = new ReportCard(kHeaderRed, Qt::transparent, 18, this);
    header->setObjectName(QStringLiteral("debts_header"));
    header->setGradient(kDarkRed, kHeaderRed);
    auto *headerColumn = new QVBoxLayout(header);
    m_title = report_parts::text(QString(), Qt::white, 15, QFont::Bold, header);
    m_title->setObjectName(QStringLiteral("debts_title"));
    headerColumn->addWidget(m_title);
    auto *track = new SwitchTrack(header);
    auto *segments = new QHBoxLayout(track);
    ReportPill::Look segment;
    segment.chosenFill = Qt::white;
    segment.chosenText = kDarkRed;
    segment.fill = Qt::transparent;
    segment.text = Qt::white;
    segment.radius = 10;
    segment.paddingH = 12;
    segment.fontSize = 12;
    segment.boldAlways = true;
    auto *suppliers = new ReportPill(QStringLiteral("الموردون"), segment, track);
    suppliers->setObjectName(QStringLiteral("debts_suppliers"));
    auto *customers = new ReportPill(QStringLiteral("الزبائن"), segment, track);
    customers->setObjectName(QStringLiteral("debts_customers"));
    m_suppliers = suppliers;
    m_customers = customers;
    segments->addWidget(suppliers, 1);
    segments->addWidget(customers, 1);
    headerColumn->addWidget(track);
    page->addWidget(header);

    m_list = new LazyListView;
    m_list->setObjectName(QStringLiteral("debts_list"));
    m_list->setEndThreshold(50);
    // the cards stand on the page, not on a white sheet
    m_list->viewport()->setAutoFillBackground(false);
    m_refresh = new PullToRefresh(m_list, this);
    m_refresh->setObjectName(QStringLiteral("debts_refresh"));
    m_refresh->setIndicatorColor(AppColors::red);
    page->addWidget(m_refresh, 1);

    // the total card (and the words for no rows): the first item of the list
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("debts_summary"));
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    auto *card = new ReportCard(kLightRed, QColor(0xFE, 0xCA, 0xCA), 16, top);
    card->setObjectName(QStringLiteral("debts_total_card"));
    auto *cardColumn = new QVBoxLayout(card);
    auto *firstLine = new QHBoxLayout;
    m_caption = report_parts::text(QString(), AppColors::ink, 12, QFont::Normal, card);
    m_caption->setObjectName(QStringLiteral("debts_caption"));
    m_count = report_parts::text(QString(), AppColors::red, 12, QFont::Bold, card);
    m_count->setObjectName(QStringLiteral("debts_count"));
    firstLine->addWidget(m_caption);
    firstLine->addStretch(1);
    firstLine->addWidget(m_count);
    cardColumn->addLayout(firstLine);
    FitValueLine::Look look;
    look.valueSize = 28;
    look.valueColor = AppColors::red;
    look.unitSize = 16;
    look.unitColor = AppColors::red;
    look.centred = true;
    m_total = new FitValueLine(QStringLiteral("0"), QStringLiteral("$ "), look, card);
    m_total->setObjectName(QStringLiteral("debts_total"));
    cardColumn->addWidget(m_total);
    topColumn->addWidget(card);
    m_noData = report_parts::text(QStringLiteral("لا توجد بيانات حالياً"), AppColors::muted, 12, QFont::Normal, top);
    m_noData->setObjectName(QStringLiteral("debts_no_data"));
    m_noData->setAlignment(Qt::AlignCenter);
    topColumn->addWidget(m_noData);
    m_list->setHeader(top);

    m_list->setRowFactory(
        [this]() -> QWidget * {
            auto *tile = new AccountTile(AccountTile::Shape::amountFirstRow, AppColors::red, m_list);
            tile->setPressable(false);  // a debtor's row is read, it opens nothing
            return tile;
        },
        [this](QWidget *widget, int index) {
            // The cast relies on the callback above creating nothing but AccountTiles. Shape and
            // content are both set on each call, because m_desktop may have changed since the tile
            // was made.
            auto *tile = static_cast<AccountTile *>(widget);
            // a list row: the amount at the start, the initial at the end; a card: the initial at
            // the start, the amount at the end with a small "$" under it
            tile->setShape(m_desktop ? AccountTile::Shape::row : AccountTile::Shape::amountFirstRow);
            const DebtRow row = readRow(m_rows[std::size_t(index)]);
            AccountTileContent content;
            content.title = row.name;
            content.subtitle = row.phone;
            content.avatarText = row.initial;
            content.avatarFill = kLightRed;
            content.avatarInk = AppColors::red;
            content.amount = row.amount;
            content.amountColor = AppColors::red;
            content.amountTint = kLightRed;
            if (m_desktop)
                content.label = QStringLiteral("$");
            content.labelColor = AppColors::red;
            tile->setContent(content);
        });
    // The key is the row's position, not the person: after a reset the same key can stand for
    // somebody else.
    m_list->setKeyFunction([](int index) { return QStringLiteral("debt_row_%1").arg(index); });
    m_list->setFooter(new PaginationLoader(AppColors::red));

    // The click only sends the event. m_supplierKind and the chosen pill follow in render(), once
    // the bloc's state says which kind it holds.
    connect(m_suppliers, &QAbstractButton::clicked, this, [this] {
        if (m_bloc)
            m_bloc->add(FetchSupplierDebts{});
    });
    connect(m_customers, &QAbstractButton::clicked, this, [this] {
        if (m_bloc)
            m_bloc->add(FetchCustomerDebts{});
    });
    connect(m_list, &LazyListView::nearEnd, this, [this] {
        if (m_bloc)
            m_bloc->add(LoadMoreDebts{});
    });
    // The body may be destroyed while the coroutine waits, so it is held by a QPointer and used
    // only before the co_await. Anything added after the wait must not touch the captures, which
    // live in the lambda and not in the coroutine.
    m_refresh->setOnRefresh([self = QPointer<DebtsReportBody>(this)]() -> QCoro::Task<> {
        if (self && self->m_bloc) {
            if (self->m_supplierKind)
                self->m_bloc->add(FetchSupplierDebts{});
            else
                self->m_bloc->add(FetchCustomerDebts{});
        }
        // A fixed wait, not tied to the reply: the new rows arrive separately through
        // stateChanged.
        co_await QCoro::sleepFor(report_parts::pagedRefreshHold());
    });
    if (m_bloc)
        connect(m_bloc, &BlocBase::stateChanged, this, [this] { render(); });

    ScreenScale::instance().bind(this, [this, page, headerColumn, segments, cardColumn] {
        const ScreenScale &s = ScreenScale::instance();
        page->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), 0);
        page->setSpacing(s.hi(12));
        headerColumn->setContentsMargins(s.wi(18), s.hi(14), s.wi(18), s.hi(14));
        headerColumn->setSpacing(s.hi(10));
        segments->setContentsMargins(s.wi(4), s.hi(4), s.wi(4), s.hi(4));
        segments->setSpacing(s.wi(4));
        cardColumn->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(14));
        cardColumn->setSpacing(s.hi(6));
        m_list->setSpacing(s.wi(10));
        m_list->setContentMargins(QMargins(0, 0, 0, s.hi(20)));
        // Forces applyForm() past its early return. The list's row height is computed from the
        // scale, so a phone that stays a phone would otherwise keep the height of the old scale.
        m_formSet = false;
        applyForm();
    });
    render();
}

void DebtsReportBody::setData(json data)
{
    // Equal data leaves the list and its position alone. New data is stored even while the bloc
    // holds DebtsLoaded, but render() goes on showing the state until that changes.
    if (data == m_data)
        return;
    m_data = std::move(data);
    render();
}

void DebtsReportBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyForm();
}

void DebtsReportBody::applyForm()
{
    const bool desktop = ResponsiveLayout::isDesktop(this);
    // Resizing calls this again and again; the list is set up anew only when the window crosses
    // the desktop limit or m_formSet was cleared.
    if (m_formSet && desktop == m_desktop)
        return;
    m_formSet = true;
    m_desktop = desktop;
    if (desktop)
        m_list->setGridMode(ResponsiveLayout::gridColumnsForWidth, 2.4);
    else
        m_list->setListMode(ScreenScale::instance().hi(kRowHeight));
    // The count stays the same, but the rows have to be filled again, as their shape depends on
    // m_desktop.
    m_list->reset(m_list->count());
}

void DebtsReportBody::render()
{
    const ReportsState *state = m_bloc ? &m_bloc->state() : nullptr;
    const auto *loaded = state ? std::get_if<DebtsLoaded>(state) : nullptr;
    const bool loading = state && std::holds_alternative<ReportsLoading>(*state);
    const bool failed = state && std::holds_alternative<ReportsError>(*state);
    PagedItems<json> rows;
    double total = 0;
    bool loadingMore = false;
    if (loaded) {
        rows = loaded->parsedDebtsList;
        total = loaded->totalDebts;
        m_supplierKind = loaded->isSupplier;
        loadingMore = loaded->isLoadingMore;
    } else {
        // an error is a notice only: page 1's rows in place of the rows shown would lose the
        // reader's place (a failed next page)
        if (failed && !m_sourceRows.empty()) {
            rows = m_sourceRows;
        } else {
            const json &list = safeExtractList(m_data);
            rows = PagedItems<json>(list.begin(), list.end());
        }
        total = extractTotal(m_data);
        // A payload with a "suppliers" or "total_suppliers" key means suppliers. Anything else
        // that is not null means customers, a bare array included, since it has no keys to tell
        // by.
        if (m_data.is_null())
            m_supplierKind = m_bloc && m_bloc->isSupplierDebts();  // nothing kept: the kind last asked for
        else
            m_supplierKind = m_data.is_object() && (m_data.contains("suppliers") || m_data.contains("total_suppliers"));
    }
    // rows that are not objects are skipped; a page appended is looked through alone
    const std::size_t before = m_rows.size();
    // Growing from 10 rows to 20 can count as an append; the first page, from 0 to 10, cannot, nor
    // can a page that adds no object. The old size has to be read before takeObjectRows() changes
    // m_rows.
    const bool appended = report_parts::takeObjectRows(rows, m_sourceRows, m_rows) && before > 0 && m_rows.size() > before;

    m_title->setText(m_supplierKind ? QStringLiteral("ديون الموردين") : QStringLiteral("ديون الزبائن"));
    // The members are declared as QAbstractButton; the cast holds because the constructor stores
    // ReportPills in them.
    static_cast<ReportPill *>(m_suppliers)->setChosen(m_supplierKind);
    static_cast<ReportPill *>(m_customers)->setChosen(!m_supplierKind);
    m_caption->setText(m_supplierKind ? QStringLiteral("مطلوب للموردين") : QStringLiteral("إجمالي الديون لنا"));
    // the people the reply counts; without that count, the rows loaded so far, said to be only
    // those while more pages may follow
    const std::optional<qint64> counted = extractCount(loaded ? loaded->data : m_data);
    // Without a count, a loaded state says itself whether more follows, while a bare payload is
    // judged by its length: 10 rows are a full page and get the word for "shown" in front, 9 are
    // taken as the whole list.
    const bool partial = !counted && (loaded ? loaded->hasMore : m_rows.size() >= std::size_t(kDebtsPageRows));
    const QString people = QString::number(counted.value_or(qint64(m_rows.size()))) + QLatin1Char(' ')
                           + (m_supplierKind ? QStringLiteral("مورد") : QStringLiteral("زبون"));
    m_count->setText(partial ? QStringLiteral("المعروض ") + people : people);
    m_total->set(wholeTotal(total), QStringLiteral("$ "));
    // Kept hidden while loading, so an empty list is not called empty before the reply is in.
    m_noData->setVisible(m_rows.empty() && !loading);

    applyForm();
    m_list->setFooterVisible(loadingMore);
    // An append leaves the rows already listed as they were, so raising the count is enough. In
    // the other cases any position may hold a different person, and the list starts over.
    if (appended)
        m_list->setCount(int(m_rows.size()));
    else
        m_list->reset(int(m_rows.size()));
}

QString DebtsReportBody::title() const { return m_title->text(); }
QString DebtsReportBody::caption() const { return m_caption->text(); }
QString DebtsReportBody::countText() const { return m_count->text(); }
QString DebtsReportBody::totalText() const { return m_total->value() + m_total->unit(); }
// isHidden() reads the label's own flag. isVisible() would also be false whenever a parent is not
// on screen.
bool DebtsReportBody::showsNoData() const { return !m_noData->isHidden(); }

QStringList DebtsReportBody::rowTexts(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    // Read again from the JSON and not from a tile, so it works for rows that have no widget at
    // the moment.
    const DebtRow row = readRow(m_rows[std::size_t(index)]);
    return {row.name, row.phone, row.amount, row.initial};
}

DebtsReportBody *buildDebtsReport(const json &data, QWidget *parent)
{
    return new DebtsReportBody(data, parent);
}
