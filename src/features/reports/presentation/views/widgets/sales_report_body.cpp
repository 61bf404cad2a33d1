/*
 * Shows the sales report for one period: the period pills, three totals, a weekly bar chart and
 * the best-selling products. SalesReportBody builds the page once, and setReport fills it, passing
 * the week to WeeklyBarChart and rebuilding the product rows when their texts differ. A click on a
 * pill goes out through the callback, and the chosen pill changes when setReport is called with a
 * period. The chart scrolls sideways by arrows, Shift with the wheel, or dragging, and all three
 * move one hidden scroll bar.
 */
#include "features/reports/presentation/views/widgets/sales_report_body.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/responsive_layout.h"
#include "features/reports/data/models/report_maps.h"
#include "features/reports/presentation/views/widgets/report_parts.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

using json = nlohmann::json;
using report_parts::figureOf;
using report_parts::listOf;

namespace {

// Marks the days above 60 percent in the chart, and also colours the paid total.
const QColor kDarkBlue{0x1D, 0x4E, 0xD8};
const QColor kLightBlue{0xE0, 0xE7, 0xFF};

// Turns the map's "weekly_sales" entries into the chart's own points, in the order chartPoints
// gives them.
QList<WeeklyPoint> weeklyPoints(const json &data)
{
    QList<WeeklyPoint> points;
    for (const ReportMaps::ChartPoint &point : ReportMaps::chartPoints(data, "weekly_sales", "day"))
        points.append(WeeklyPoint{point.label, point.value});
    return points;
}

} // namespace

// ---- the chart --------------------------------------------------------------------------------

WeeklyBarChart::WeeklyBarChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sales_weekly_chart"));
    BarChart::Style style;
    style.columns = BarChart::Columns::packed;
    // Bar heights in setPoints are percentages, so a band of 100 lets the highest day fill it
    // exactly.
    style.bandHeight = 100;
    style.barWidth = 16;
    style.sideGap = 10;
    style.labelGap = 8;
    style.labelSize = 10;
    style.labelsBold = true;
    m_chart = new BarChart(style);
    m_chart->setObjectName(QStringLiteral("sales_chart_bars"));
    m_chart->setAccessibleName(QStringLiteral("المبيعات الأسبوعية"));

    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);  // scrolled by its arrows
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden, but the scroll bar object still keeps the range and the offset; the arrows, the
    // wheel and the drag all work through it.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // white like the box it stands in
    QPalette white = m_scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_scroll->setPalette(white);
    m_scroll->viewport()->setPalette(white);
    auto *holder = new QWidget;
    // The scroll area, its viewport and this holder each paint their own background, so each needs
    // the white.
    holder->setPalette(white);
    holder->setAutoFillBackground(true);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addStretch(1);
    holderLayout->addWidget(m_chart);
    m_scroll->setWidget(holder);
    // Qt runs the filter installed last first, so eventFilter sees the viewport's events before
    // the scroll area's own handling and can stop them there.
    m_scroll->viewport()->installEventFilter(this);

    m_empty = report_parts::text(QStringLiteral("لا تتوفر بيانات للمخطط"), AppColors::muted, 11, QFont::Normal, this);
    m_empty->setObjectName(QStringLiteral("sales_chart_empty"));
    m_empty->setAlignment(Qt::AlignCenter);

    // setPoints picks the page by its widget, so the order of these two does not matter.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_empty);

    m_forward = new IconButton(AppIcon::chevronStart, AppColors::ink, this);
    m_forward->setObjectName(QStringLiteral("sales_chart_forward"));
    m_forward->setAccessibleName(QStringLiteral("تمرير المخطط"));
    m_forward->setFocusPolicy(Qt::StrongFocus);
    m_back = new IconButton(AppIcon::chevronEnd, AppColors::ink, this);
    m_back->setObjectName(QStringLiteral("sales_chart_back"));
    m_back->setAccessibleName(QStringLiteral("تمرير المخطط للخلف"));
    m_back->setFocusPolicy(Qt::StrongFocus);

    // the first of a right-to-left row stands at the right edge
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_forward);
    row->addWidget(m_stack, 1);
    row->addWidget(m_back);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only carries a number; each step is written to the hidden bar, which moves the
    // bars.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->horizontalScrollBar()->setValue(value.toInt()); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { scrollChart(200); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { scrollChart(-200); });

    ScreenScale::instance().bind(this, [this] {
        const ScreenScale &s = ScreenScale::instance();
        setFixedHeight(s.hi(180));
        layout()->setContentsMargins(s.wi(8), s.hi(12), s.wi(8), s.hi(12));
        layout()->setSpacing(0);
        // Both sides use the width scale, so the arrows stay square when width and height scale
        // differently.
        m_forward->setFixedSize(s.wi(28), s.wi(28));
        m_back->setFixedSize(s.wi(28), s.wi(28));
    });
    // Starts on the empty text. Both calls use the chart, the stack and the arrows, so they have
    // to come after all of these are made.
    setPoints({});
    followWindowClass();
}

// One percentage for each point in the same order; setPoints relies on this when it reads both
// lists by one index.
QList<double> WeeklyBarChart::percentages(const QList<WeeklyPoint> &points)
{
    QList<double> values;
    for (const WeeklyPoint &point : points)
        values.append(point.value);
    return ReportMaps::percentOfHighest(values);
}

// Replaces all bars. A day at 100 percent gets a dark bar of height 100; one at exactly 60 is
// still light, as dark begins above 60; one at 2 is raised to a light stub of 5, so a weak day can
// still be seen. The spoken value is the amount itself, not the percentage.
void WeeklyBarChart::setPoints(const QList<WeeklyPoint> &points)
{
    const QList<double> percent = percentages(points);
    QList<BarChart::Bar> bars;
    for (int i = 0; i < points.size(); ++i) {
        BarChart::Bar bar;
        bar.height = std::max(percent[i], 5.0);
        bar.color = percent[i] > 60 ? kDarkBlue : kLightBlue;
        bar.label = points[i].day;
        bar.spokenValue = QStringLiteral("$ ") + QString::number(points[i].value, 'g', 15);
        bars.append(bar);
    }
    m_chart->setBars(bars);
    m_stack->setCurrentWidget(points.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll);
}

// Glides the bars by `pixels`, positive towards the later days. With the offset at 100 and a
// maximum of 250, a step of 200 ends at 250. Nothing happens without bars or when they all fit.
void WeeklyBarChart::scrollChart(int pixels)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    if (m_chart->bars().isEmpty() || bar->maximum() <= 0)
        return;
    const int from = bar->value();
    const int to = std::clamp(from + pixels, bar->minimum(), bar->maximum());
    // A click during a glide starts again from where the bars are now: at 80 on the way to 200,
    // the next click aims at 280, not 400.
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

// Handles the wheel and dragging over the chart. True means the event ends here; whatever breaks
// out of the switch goes on to the usual handling.
bool WeeklyBarChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scroll->viewport())
        return QWidget::eventFilter(watched, event);
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Without Shift, with a sideways wheel, or with nothing to scroll, the wheel is left to
        // the usual handling, so the chart does not hold up scrolling of the page.
        if (!(wheel->modifiers() & Qt::ShiftModifier) || wheel->angleDelta().x() != 0 || bar->maximum() <= 0)
            break;
        // a notch (120) moves the bars 60 pixels; turning the wheel down goes on to the later days
        m_animation->stop();
        // Turning down gives a negative delta: -120 adds 60 to the offset. The scroll bar keeps
        // the result within its range.
        bar->setValue(bar->value() - wheel->angleDelta().y() / 2);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Remembers where the pointer and the offset were; a drag cannot begin while all bars fit.
        // The press itself is still passed on.
        if (mouse->button() == Qt::LeftButton && bar->maximum() > 0) {
            m_animation->stop();
            m_dragFrom = mouse->position().toPoint();
            m_dragOffset = bar->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Needs both a remembered press and the left button still held, so plain pointer moves are
        // ignored.
        if (!m_dragFrom || !(mouse->buttons() & Qt::LeftButton))
            break;
        // the bars follow the pointer: right to left, a larger offset shows the bars further left
        const int moved = mouse->position().toPoint().x() - m_dragFrom->x();
        // Counted from the press, not from the last move, so small steps do not add up to an
        // error. Right to left, a press at offset 100 and a pointer 30 pixels further right give
        // 130; left to right it would be 70.
        bar->setValue(m_dragOffset + (m_scroll->isRightToLeft() ? moved : -moved));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Forgets the start, so that later moves are not taken for a drag.
        m_dragFrom.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The arrows are there on the desktop layout only; elsewhere the bars are dragged. It runs at
// construction, on resizing and on showing, because the widget may join its window, or the window
// change its size, after it was made.
void WeeklyBarChart::followWindowClass()
{
    const bool desktop = ResponsiveLayout::isDesktop(this);
    m_forward->setVisible(desktop);
    m_back->setVisible(desktop);
}

void WeeklyBarChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindowClass();
}

void WeeklyBarChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindowClass();
}

void WeeklyBarChart::paintEvent(QPaintEvent *)
{
    // Paints just the white box and its border; the arrows and the bars are child widgets and come
    // on top.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(Qt::white);
    const double r = ScreenScale::instance().r(16);
    drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r);
}

// ---- the body ---------------------------------------------------------------------------------

const QList<SalesReportBody::Period> &SalesReportBody::periods()
{
    // Built at the first call and kept, so references to it stay valid. Its order is the order of
    // the pills, and applyPills matches the two by index.
    static const QList<Period> list = {
        {QStringLiteral("today"), QStringLiteral("اليوم")},
        {QStringLiteral("week"), QStringLiteral("هذا الأسبوع")},
        {QStringLiteral("month"), QStringLiteral("هذا الشهر")},
        {QStringLiteral("year"), QStringLiteral("هذه السنة")},
    };
    return list;
}

SalesReportBody::SalesReportBody(PeriodCallback onPeriod, QWidget *parent)
    : QScrollArea(parent), m_onPeriod(std::move(onPeriod))
{
    setObjectName(QStringLiteral("sales_report_body"));
    setAccessibleName(QStringLiteral("تقرير المبيعات"));  // a Tab stop: the keys scroll the report
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(this);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sales_report_content"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    auto *column = new QVBoxLayout(content);

    auto *pills = new QHBoxLayout;
    for (const Period &period : periods()) {
        ReportPill::Look look;
        // The chosen colours wait in the look until setChosen; a new pill starts as not chosen.
        look.chosenFill = AppColors::ink;
        look.chosenText = Qt::white;
        look.fill = Qt::white;
        look.text = QColor(0x6B, 0x72, 0x80);
        look.border = QColor(0xE5, 0xE7, 0xEB);
        auto *pill = new ReportPill(period.label, look, content);
        pill->setObjectName(QStringLiteral("sales_period_") + period.value);
        // A copy for the callback, which keeps it for as long as the pill can be clicked.
        const QString value = period.value;
        connect(pill, &QAbstractButton::clicked, this, [this, value] {
            // The click only reports the period and does not mark the pill; applyPills does that
            // once setReport brings a period. An empty callback is skipped.
            if (m_onPeriod)
                m_onPeriod(value);
        });
        m_pills.append(pill);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    column->addLayout(pills);

    auto *totals = new QHBoxLayout;
    // The keys serve twice: as the map's keys and, after "sales_", as the object names that
    // total() looks up. Their order must match `keys` in setReport, which fills m_totals by index.
    const struct { const char *key; QString label; QColor color; } boxes[] = {
        {"total_sales", QStringLiteral("المبيعات"), AppColors::green},
        {"total_paid", QStringLiteral("المدفوع"), kDarkBlue},
        {"total_remaining", QStringLiteral("المتبقي"), AppColors::red},
    };
    for (const auto &box : boxes) {
        auto *card = new ReportCard(Qt::white, AppColors::hairline, 14, content);
        card->setObjectName(QStringLiteral("sales_box_") + QLatin1String(box.key));
        auto *boxColumn = new QVBoxLayout(card);
        auto *label = report_parts::text(box.label, AppColors::muted, 10, QFont::Normal, card);
        label->setAlignment(Qt::AlignCenter);
        FitValueLine::Look look;
        look.valueSize = 16;
        look.valueColor = box.color;
        look.centred = true;
        auto *value = new FitValueLine(QStringLiteral("0"), QString(), look, card);
        value->setObjectName(QStringLiteral("sales_") + QLatin1String(box.key));
        m_totals.append(value);
        auto *unit = report_parts::text(QStringLiteral("$"), AppColors::muted, 9, QFont::Normal, card);
        unit->setAlignment(Qt::AlignCenter);
        boxColumn->addWidget(label);
        boxColumn->addWidget(value);
        boxColumn->addWidget(unit);
        ScreenScale::instance().bind(card, [boxColumn] {
            const ScreenScale &s = ScreenScale::instance();
            boxColumn->setContentsMargins(s.wi(8), s.hi(12), s.wi(8), s.hi(10));
            boxColumn->setSpacing(s.hi(2));
        });
        // Equal stretch shares the width among the three cards, however long their figures are.
        totals->addWidget(card, 1);
    }
    column->addLayout(totals);

    column->addWidget(report_parts::text(QStringLiteral("المبيعات الأسبوعية"), AppColors::ink, 13, QFont::Bold, content));
    m_chart = new WeeklyBarChart(content);
    column->addWidget(m_chart);

    column->addWidget(report_parts::text(QStringLiteral("أكثر المنتجات مبيعاً"), AppColors::ink, 13, QFont::Bold, content));
    m_products = new ReportCard(Qt::white, AppColors::hairline, 16, content);
    m_products->setObjectName(QStringLiteral("sales_top_products"));
    m_productRows = new QVBoxLayout(m_products);
    m_noProducts = report_parts::text(QStringLiteral("لا توجد منتجات مباعة في هذه الفترة"), AppColors::muted, 11,
                                      QFont::Normal, m_products);
    m_noProducts->setObjectName(QStringLiteral("sales_no_products"));
    m_noProducts->setAlignment(Qt::AlignCenter);
    // Stays the first item of this layout for good: setTopProducts clears from index 1 on and
    // shows or hides this text instead of making it anew.
    m_productRows->addWidget(m_noProducts);
    column->addWidget(m_products);
    column->addStretch(1);

    ScreenScale::instance().bind(this, [this, column, pills, totals] {
        const ScreenScale &s = ScreenScale::instance();
        column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(24));
        column->setSpacing(s.hi(14));
        pills->setSpacing(s.wi(8));
        totals->setSpacing(s.wi(10));
        m_productRows->setContentsMargins(s.wi(14), s.hi(10), s.wi(14), s.hi(10));
        m_productRows->setSpacing(0);
    });
    // Set last, when the content has its layout, as QScrollArea asks for; it also makes the
    // content a child, which findChild in total() needs.
    setWidget(content);
}

// Fills the whole page for one report, in any order of periods and as often as needed. A missing
// total reads "0", and a missing list of products brings up the empty text.
void SalesReportBody::setReport(const json &data, const QString &selectedPeriod)
{
    m_period = selectedPeriod;
    applyPills();
    const char *keys[] = {"total_sales", "total_paid", "total_remaining"};
    for (int i = 0; i < 3; ++i)
        m_totals[i]->set(figureOf(data, keys[i], QStringLiteral("0")), QString());
    m_chart->setPoints(weeklyPoints(data));
    setTopProducts(listOf(data, "top_products"));
}

void SalesReportBody::applyPills()
{
    // A period that is not in periods() leaves all pills unchosen. The cast holds because the
    // constructor puts nothing but ReportPill objects into m_pills.
    for (int i = 0; i < m_pills.size(); ++i)
        static_cast<ReportPill *>(m_pills[i])->setChosen(periods()[i].value == m_period);
}

// Finds the pill by its period value, not its label: "week", for example. An unknown value gives
// null.
QAbstractButton *SalesReportBody::pill(const QString &period) const
{
    for (int i = 0; i < periods().size(); ++i) {
        if (periods()[i].value == period)
            return m_pills[i];
    }
    return nullptr;
}

// Takes the map's key: "total_paid" finds the widget named "sales_total_paid". A key without a box
// gives null.
FitValueLine *SalesReportBody::total(const QString &key) const
{
    return findChild<FitValueLine *>(QStringLiteral("sales_") + key);
}

QList<QPair<QString, QString>> SalesReportBody::topProductRows() const
{
    return m_rowTexts;
}

// Compares the finished texts with those shown now and rebuilds the rows only when they differ, so
// a refresh with the same products keeps its widgets.
void SalesReportBody::setTopProducts(const json &list)
{
    QList<QPair<QString, QString>> rows;
    for (const auto &[name, pieces] : ReportMaps::topProducts(list))
        rows.append({name, QString::number(pieces) + QStringLiteral(" قطعة")});
    // isVisibleTo asks whether the text would show if the card did; isVisible would be false while
    // the page itself is hidden, and the comparison would fail.
    if (rows == m_rowTexts && !m_productRows->isEmpty() && (rows.isEmpty() == m_noProducts->isVisibleTo(m_products)))
        return;
    m_rowTexts = rows;
    // Three products leave six items: the empty text, three rows and two separators; this removes
    // five. takeAt only unhooks an item from the layout, so the widget and the item are both
    // deleted here.
    while (m_productRows->count() > 1) {
        QLayoutItem *item = m_productRows->takeAt(1);
        delete item->widget();
        delete item;
    }
    m_noProducts->setVisible(rows.isEmpty());
    const ScreenScale &s = ScreenScale::instance();
    for (int i = 0; i < rows.size(); ++i) {
        auto *row = new QWidget(m_products);
        row->setObjectName(QStringLiteral("sales_top_product_%1").arg(i));
        // Name and quantity joined, so a screen reader can give the row as one phrase.
        row->setAccessibleName(rows[i].first + QStringLiteral("، ") + rows[i].second);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, s.hi(10), 0, s.hi(10));
        line->setSpacing(s.wi(10));
        line->addWidget(new IconView(AppIcon::shoppingBag, AppColors::amber, 18, row));
        auto *name = report_parts::text(rows[i].first, AppColors::ink, 12, QFont::Bold, row);
        name->setObjectName(QStringLiteral("sales_top_product_name"));
        // The name takes the spare width, which puts the quantity at the far end of the row.
        line->addWidget(name, 1);
        auto *pieces = report_parts::text(rows[i].second, AppColors::muted, 11, QFont::Normal, row);
        pieces->setObjectName(QStringLiteral("sales_top_product_quantity"));
        line->addWidget(pieces);
        m_productRows->addWidget(row);
        // Separators stand between rows only, so a single product has none.
        if (i + 1 < rows.size()) {
            auto *separator = new QWidget(m_products);
            separator->setObjectName(QStringLiteral("sales_top_product_separator"));
            separator->setFixedHeight(1);
            separator->setAutoFillBackground(true);
            QPalette pal = separator->palette();
            pal.setColor(QPalette::Window, AppColors::hairline);
            separator->setPalette(pal);
            m_productRows->addWidget(separator);
        }
    }
}

// Returns a filled body without a parent; the caller has to place or delete it. `onPeriod` is
// moved into the body and called from there on each click of a pill.
SalesReportBody *buildSalesReportBody(const json &data, const QString &selectedPeriod,
                                      SalesReportBody::PeriodCallback onPeriod)
{
    auto *body = new SalesReportBody(std::move(onPeriod));
    body->setReport(data, selectedPeriod);
    return body;
}
