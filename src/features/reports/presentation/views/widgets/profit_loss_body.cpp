/*
 * Shows one profit-and-loss map as a scrolling page of cards. The constructor lays out the whole
 * page with zero figures, and setReport then fills those same widgets, so it can run again for a
 * newer report without building anything twice. The money figures go in as text taken from the
 * map, while the months become bars whose signed heights are worked out here on a band of 60
 * units. A map that gives no chart points swaps the bars for a short text in the same box.
 */
#include "features/reports/presentation/views/widgets/profit_loss_body.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/icon_view.h"
#include "features/reports/data/models/report_maps.h"
#include "features/reports/presentation/views/widgets/report_parts.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/slim_scroll_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using json = nlohmann::json;
using report_parts::figureOf;

namespace {

// One figure row: the icon and the label at the start, the value in its colour and a small "$"
// at the end; every row but the last has a hairline under it.
QWidget *simpleRow(const QString &label, const QString &name, const QColor &color, AppIcon icon, bool isLast,
                   QLabel **value, QWidget *parent)
{
    // Gives back two things: the row itself, and through `value` the figure's label, which the
    // caller keeps to change the text later. `name` becomes that label's object name and, with
    // "_row" added, the row's.
    auto *row = new QWidget(parent);
    row->setObjectName(name + QStringLiteral("_row"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->addWidget(new IconView(icon, color, 20, row));
    line->addWidget(report_parts::text(label, AppColors::ink, 12, QFont::Normal, row));
    line->addStretch(1);
    *value = report_parts::text(QStringLiteral("0"), color, 14, QFont::Bold, row);
    (*value)->setObjectName(name);
    line->addWidget(*value);
    line->addWidget(report_parts::text(QStringLiteral("$"), AppColors::muted, 10, QFont::Normal, row));
    column->addLayout(line);
    QWidget *divider = nullptr;
    if (!isLast) {
        divider = new QWidget(row);
        divider->setFixedHeight(1);
        // A plain QWidget paints the Window colour of its palette only when it fills its
        // background; without this the hairline would not show.
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, AppColors::hairline);
        divider->setPalette(pal);
        column->addSpacing(0);
        column->addWidget(divider);
    }
    // The callback captures `line`, which belongs to the row's layout and so lives as long as the
    // row it is bound to.
    ScreenScale::instance().bind(row, [line] {
        const ScreenScale &s = ScreenScale::instance();
        line->setContentsMargins(0, s.hi(14), 0, s.hi(14));
        line->setSpacing(s.wi(10));
    });
    return row;
}

} // namespace

ProfitLossBody::ProfitLossBody(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("profit_loss_body"));
    setAccessibleName(QStringLiteral("تقرير الأرباح"));  // a Tab stop: the keys scroll the report
    setFrameShape(QFrame::NoFrame);
    // The content is resized with the viewport, so on a tall window the stretch at the end of the
    // column takes the spare height and the cards keep to the top.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBars(this);

    // Made without a parent; setWidget at the end hands it to the scroll area, which owns it from
    // then on.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    content->setPalette(pal);
    auto *column = new QVBoxLayout(content);

    auto *netCard = new ReportCard(AppColors::green, Qt::transparent, 20, content);
    netCard->setObjectName(QStringLiteral("profit_net_card"));
    netCard->setShadow(true);
    auto *netColumn = new QVBoxLayout(netCard);
    netColumn->addWidget(report_parts::text(QStringLiteral("صافي الربح"), QColor(255, 255, 255, 200), 12, QFont::Normal,
                                            netCard));
    FitValueLine::Look look;
    look.valueSize = 28;
    look.valueColor = Qt::white;
    look.unitSize = 16;
    look.unitColor = Qt::white;
    m_net = new FitValueLine(QStringLiteral("0"), QStringLiteral("$"), look, netCard);
    m_net->setObjectName(QStringLiteral("profit_net"));
    netColumn->addWidget(m_net);
    column->addWidget(netCard);

    auto *figures = new ReportCard(Qt::white, AppColors::hairline, 16, content);
    figures->setObjectName(QStringLiteral("profit_figures"));
    auto *figureRows = new QVBoxLayout(figures);
    figureRows->setSpacing(0);
    // simpleRow writes the figure's label into the member whose address it gets. setReport uses
    // both pointers unchecked, so both rows have to be built here.
    figureRows->addWidget(simpleRow(QStringLiteral("إجمالي المبيعات"), QStringLiteral("profit_sales"), AppColors::green,
                                    AppIcon::trendingUp, false, &m_sales, figures));
    figureRows->addWidget(simpleRow(QStringLiteral("المصاريف التشغيلية"), QStringLiteral("profit_expenses"),
                                    AppColors::red, AppIcon::accountBalance, true, &m_expenses, figures));
    column->addWidget(figures);

    column->addWidget(report_parts::text(QStringLiteral("مقارنة الأشهر الأخيرة"), AppColors::ink, 13, QFont::Bold, content));

    auto *chartBox = new ReportCard(Qt::white, AppColors::hairline, 16, content);
    chartBox->setObjectName(QStringLiteral("profit_chart_box"));
    auto *chartLayout = new QVBoxLayout(chartBox);
    m_chartStack = new QStackedWidget(chartBox);
    BarChart::Style style;
    // The same 60 units as `band` in setReport, which works out the bar heights; change the two
    // together.
    style.bandHeight = 60;
    style.barWidth = 25;
    style.sideGap = 2;
    style.labelGap = 6;
    style.labelSize = 10;
    style.shrinkLabels = true;
    // a darker grey than the page's captions: the month names are small and sit on white
    style.labelColor = QColor(0x6B, 0x72, 0x80);
    m_chart = new BarChart(style);
    m_chart->setObjectName(QStringLiteral("profit_chart_bars"));
    m_chart->setAccessibleName(QStringLiteral("مقارنة الأشهر الأخيرة"));
    auto *chartHolder = new QWidget;
    auto *holderLayout = new QVBoxLayout(chartHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch above the chart takes any spare height, so the bars and their labels stay at the
    // bottom of the box.
    holderLayout->addStretch(1);
    holderLayout->addWidget(m_chart);
    m_emptyChart = report_parts::text(QStringLiteral("لا توجد بيانات مخطط حالياً"), AppColors::muted, 11, QFont::Normal,
                                      chartBox);
    m_emptyChart->setObjectName(QStringLiteral("profit_chart_empty"));
    m_emptyChart->setAlignment(Qt::AlignCenter);
    // The order counts: setReport shows page 0 for the bars and page 1 for the empty text.
    m_chartStack->addWidget(chartHolder);
    m_chartStack->addWidget(m_emptyChart);
    chartLayout->addWidget(m_chartStack);
    column->addWidget(chartBox);
    column->addStretch(1);

    ScreenScale::instance().bind(this, [column, netColumn, figureRows, chartLayout, chartBox] {
        const ScreenScale &s = ScreenScale::instance();
        column->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(24));
        column->setSpacing(s.hi(16));
        netColumn->setContentsMargins(s.wi(20), s.hi(18), s.wi(20), s.hi(24));
        netColumn->setSpacing(s.hi(6));
        figureRows->setContentsMargins(s.wi(16), s.hi(2), s.wi(16), s.hi(2));
        chartLayout->setContentsMargins(s.wi(12), s.hi(10), s.wi(12), s.hi(8));
        // Of these 120 units 18 go to the margins, and the 102 left hold the band of 60, the gap
        // of 6 and the labels. The height is fixed, so going from bars to the empty text does not
        // move the page.
        chartBox->setFixedHeight(s.hi(120));
    });
    setWidget(content);
}

// Replaces everything shown with the figures of `data`; a missing or null figure reads "0", so
// nothing of the report before it stays behind.
void ProfitLossBody::setReport(const json &data)
{
    m_net->set(figureOf(data, "net_profit", QStringLiteral("0")), QStringLiteral("$"));
    m_sales->setText(figureOf(data, "total_sales", QStringLiteral("0")));
    m_expenses->setText(figureOf(data, "total_expenses", QStringLiteral("0")));

    // Filled side by side, so one index gives a month's name and its value.
    QList<QString> labels;
    QList<double> values;
    for (const ReportMaps::ChartPoint &point : ReportMaps::chartPoints(data, "monthly_chart", "month")) {
        labels.append(point.label);
        values.append(point.value);
    }
    // The highest month reaches 60 units. A month at a loss hangs below the base line in red, so
    // it never looks like a month without sales (a grey stub of 5 on the line): with losses, the
    // 60 units are shared between the highest gain and the deepest loss, at least 5 each.
    double maximum = 0;
    // Both are sizes from 0 up: a gain can raise only `maximum`, a loss only `deepest`. With no
    // losses `deepest` stays 0 and the whole band is left to the gains.
    double deepest = 0;
    for (double value : values) {
        maximum = value > maximum ? value : maximum;
        deepest = -value > deepest ? -value : deepest;
    }
    constexpr double band = 60.0;
    constexpr double stub = 5.0;
    // Highest gain 300 and deepest loss 100: 60 * 100 / 400 gives 15 below the line and 45 above.
    // With losses alone the share would be the full 60, and the clamp holds it at 55 so a month at
    // zero still has room for its stub.
    const double below = deepest > 0 ? std::clamp(band * deepest / (maximum + deepest), stub, band - stub) : 0.0;
    const double above = band - below;
    QList<BarChart::Bar> bars;
    for (int i = 0; i < values.size(); ++i) {
        const bool last = i + 1 == values.size();
        const bool loss = values[i] < 0;
        BarChart::Bar bar;
        if (loss) {
            // A loss means `deepest` is above 0, so the division is defined. With 15 units below
            // for a deepest loss of 100, a loss of 100 gives -15, and one of 20 comes to 3 and is
            // raised to the stub, -5.
            bar.height = -std::max(-values[i] / deepest * below, stub);
        } else {
            // With 45 units above for a highest gain of 300, a month of 150 gets 22.5. The test on
            // `maximum` avoids dividing by zero when no month has a gain.
            const double height = maximum > 0 ? values[i] / maximum * above : 0.0;
            bar.height = height >= stub ? height : stub;
        }
        const QColor &colour = loss ? AppColors::red : AppColors::ink;
        // Alpha 51 of 255 is a fifth: the earlier months are faint, the last one is in full
        // colour.
        bar.color = last ? colour : QColor(colour.red(), colour.green(), colour.blue(), 51);
        bar.label = labels[i];
        bar.boldLabel = last;
        // Up to 15 significant digits without padding zeros: 1250.50 is spoken as "$ 1250.5". The
        // sign is kept, so a loss is heard as well as seen.
        bar.spokenValue = QStringLiteral("$ ") + QString::number(values[i], 'g', 15);
        bars.append(bar);
    }
    m_chart->setBars(bars);
    m_chartStack->setCurrentIndex(bars.isEmpty() ? 1 : 0);
}

// The body comes back without a parent, already filled; the caller has to place it in a widget or
// delete it.
ProfitLossBody *buildProfitLossBody(const json &data)
{
    auto *body = new ProfitLossBody;
    body->setReport(data);
    return body;
}
