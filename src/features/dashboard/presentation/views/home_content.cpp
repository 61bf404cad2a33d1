/*
 * Draws the home tab from the dashboard states: a greeting, four figures, a chart of sales by day
 * and the latest sale invoices. HomeContent finds the DashboardBloc when it is shown and lets
 * render() pick one of three pages: spinner, error or list. The list, HomeBody, takes the whole
 * JSON map in setData(); the helpers above it turn missing or oddly shaped fields into defaults,
 * so the widgets get ready-made text, heights and colours. Retrying, pulling down and coming back
 * after a change only post a FetchDashboardData event, and the result arrives later as another
 * state.
 */
#include "features/dashboard/presentation/views/home_content.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/error_state.h"
#include "core/widgets/responsive_layout.h"
#include "kit/ui/slim_scroll_bar.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_badge.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/settings/presentation/bloc/profile_bloc.h"
#include "kit/ui/after_paint.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QCoro/QCoroTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using json = nlohmann::json;

namespace {

// Shared by all lists and read at each pull, so a new value also applies to a list that already
// exists.
std::chrono::milliseconds g_refreshHold{800};

const QString kDefaultName = QStringLiteral("مستخدم");

// ---- reading the dashboard data -------------------------------------------------------------

const json &fieldOf(const json &object, const char *key)
{
    // A missing key, a JSON null and a parent that is no object all come back as null, so lookups
    // can be chained without checks. The null is static because a reference is returned; a found
    // value is a reference into the given object, which must therefore outlive it.
    static const json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// The value's text, or `fallback` when it is missing or null.
QString textOr(const json &value, const QString &fallback)
{
    // Only null takes the fallback: an empty string in the reply stays empty, and a number is
    // turned into text.
    return value.is_null() ? fallback : jsonTextForm(value);
}

// A list under `key`; anything else counts as an empty list.
const json &listOf(const json &data, const char *key)
{
    static const json empty = json::array();
    const json &value = fieldOf(data, key);
    return value.is_array() ? value : empty;
}

// One invoice with its texts and colours already decided. It holds copies, so it does not depend
// on the JSON it was read from.
struct InvoiceRowData
{
    QString id;
    QString name;
    QString timeText;
    QString amountText;
    QString statusLabel;
    QColor statusColor;
    QColor statusBackground;
};

// The first three sale invoices of the reply, in its order.
QList<InvoiceRowData> latestSaleRows(const json &data)
{
    QList<InvoiceRowData> rows;
    for (const json &entry : listOf(data, "latest_invoices")) {
        // Counts the rows taken, not the entries read: for sale, purchase, sale, sale, sale, the
        // first, third and fourth are taken and the loop stops at the fifth.
        if (rows.size() == 3)
            break;
        // An entry that is no object has a null type here and is skipped like any other entry that
        // is not a sale.
        const json &type = fieldOf(entry, "type");
        if (!type.is_string() || type.get<std::string>() != "sale")
            continue;
        InvoiceRowData row;
        row.id = textOr(fieldOf(entry, "id"), QString());
        row.name = textOr(fieldOf(entry, "name"), QStringLiteral("غير معروف"));
        // The date stands in only when "time_ago" is missing or null; with neither, the line is
        // empty.
        row.timeText = textOr(fieldOf(entry, "time_ago"), textOr(fieldOf(entry, "date"), QString()));
        // kept left to right inside the right-to-left row: "$ 12.5"
        row.amountText = QStringLiteral("\u2066$ ") + textOr(fieldOf(entry, "total"), QStringLiteral("0"))
            + QStringLiteral("\u2069");
        // The match is exact, and whatever is neither "paid" nor "partial", a missing status
        // included, is shown as unpaid.
        const QString status = textOr(fieldOf(entry, "status"), QString());
        if (status == QLatin1String("paid")) {
            row.statusLabel = QStringLiteral("مدفوع");
            row.statusColor = AppColors::green;
            row.statusBackground = AppColors::greenTint;
        } else if (status == QLatin1String("partial")) {
            row.statusLabel = QStringLiteral("جزئي");
            row.statusColor = QColor(0xD9, 0x77, 0x06);
            row.statusBackground = QColor(0xFE, 0xF3, 0xC7);
        } else {
            row.statusLabel = QStringLiteral("غير مدفوع");
            row.statusColor = AppColors::red;
            row.statusBackground = AppColors::redTint;
        }
        rows.append(row);
    }
    return rows;
}

// One day's bar, worked out from the reply but without its colour, which setChartData() chooses
// from the filled flag.
struct ChartBarData
{
    double height = 0;   // design units
    bool filled = false;
    QString letter;
    QString day;     // as the reply names it
    QString total;   // the text form of the day's total
};

// Matches the day's exact spelling; a name outside the table gives an empty letter, and the bar
// then has none under it.
QString dayLetter(const QString &day)
{
    static const QHash<QString, QString> letters = {
        {QStringLiteral("السبت"), QStringLiteral("س")},   {QStringLiteral("الأحد"), QStringLiteral("ح")},
        {QStringLiteral("الاثنين"), QStringLiteral("ن")}, {QStringLiteral("الثلاثاء"), QStringLiteral("ث")},
        {QStringLiteral("الأربعاء"), QStringLiteral("ر")}, {QStringLiteral("الخميس"), QStringLiteral("خ")},
        {QStringLiteral("الجمعة"), QStringLiteral("ج")},
    };
    return letters.value(day);
}

// One bar per day entry: 70 units for the best day, down to a stub of 8 % for an empty one.
QList<ChartBarData> chartBars(const json &chartData)
{
    // Two passes are needed, since a bar's height depends on the largest total of all days. The
    // totals keep the order of the entries, so index i means the same day in both lists.
    QList<double> totals;
    double maximum = 0;
    for (const json &entry : chartData) {
        const json &total = fieldOf(entry, "total");
        // Going through the text form lets a total arrive as a number or as a string: 12.5 and
        // "12.5" count the same. Text that cannot be parsed counts as 0.
        const double value = total.is_null() ? 0.0 : tryParseDouble(jsonTextForm(total)).value_or(0.0);
        totals.append(value);
        maximum = std::max(maximum, value);
    }
    // With no sales at all the divisor would be 0; 1 leaves each ratio at 0 or below, and the
    // clamp turns it into the stub.
    if (maximum <= 0)
        maximum = 1;
    QList<ChartBarData> bars;
    for (qsizetype i = 0; i < totals.size(); ++i) {
        ChartBarData bar;
        // With totals 200, 50 and 0 the heights are 70, 17.5 and 5.6. A total of 10 would be 5 %
        // of the best day and is raised to the same 5.6 stub.
        bar.height = 70.0 * std::clamp(totals[i] / maximum, 0.08, 1.0);
        // Taken from the total and not from the height, so a day with very small sales still
        // differs in colour from an empty day of the same stub height.
        bar.filled = totals[i] > 0;
        bar.day = textOr(fieldOf(chartData[std::size_t(i)], "day"), QString());
        bar.letter = dayLetter(bar.day);
        const json &total = fieldOf(chartData[std::size_t(i)], "total");
        // Keeps the reply's own text, also for a total that could not be parsed and was drawn as
        // 0.
        bar.total = total.is_null() ? QStringLiteral("0") : jsonTextForm(total);
        bars.append(bar);
    }
    return bars;
}

// The first user-perceived character: an emoji or a letter with its marks stays whole.
QString firstGrapheme(const QString &text)
{
    // The boundary is counted in UTF-16 units: for a text that starts with 👋 it is 2, where
    // cutting after one unit would split the emoji. An empty text has no further boundary and
    // gives an empty result.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}

QLabel *makeLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and amounts come from the reply; without this QLabel would guess the format and could
    // render a text with tags as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// ---- the parts of the list --------------------------------------------------------------------

// The greeting band: the user's name (from the root's ProfileBloc, else the preferences store)
// and an amber disc with its initial. Asks for the profile once, when it starts.
class HomeHeader : public QWidget
{
public:
    explicit HomeHeader(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("home_header"));
        // its gradient covers every pixel
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_greeting = makeLabel(QStringLiteral("مرحباً،"), QColor(255, 255, 255, 178), this);
        m_name = makeLabel(QString(), Qt::white, this);
        m_name->setObjectName(QStringLiteral("home_header_name"));
        m_subtitle = makeLabel(QStringLiteral("لوحة التحكم المالية"), QColor(255, 255, 255, 138), this);
        m_initial = makeLabel(QString(), AppColors::ink, this);
        m_initial->setObjectName(QStringLiteral("home_header_initial"));
        m_initial->setAlignment(Qt::AlignCenter);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(m_greeting);
        texts->addWidget(m_name);
        texts->addWidget(m_subtitle);
        auto *row = new QHBoxLayout(this);
        row->addLayout(texts, 1);
        row->addWidget(m_initial, 0, Qt::AlignVCenter);
        // Bound after the labels and the layout are made, because applyScale() uses all of them.
        ScreenScale::instance().bind(this, [this] { applyScale(); });
    }

    // Connects to the root's ProfileBloc once the header is in the view tree, and asks for the
    // profile; later calls only draw the name again.
    void start()
    {
        if (!m_profile) {
            m_profile = findBloc<ProfileBloc>(this);
            // Without a ProfileBloc the header stays on the stored or default name. The connection
            // is made before the event is added, so no state that follows from the request is
            // missed.
            if (m_profile) {
                connect(m_profile, &BlocBase::stateChanged, this, [this] { refresh(); });
                m_profile->add(FetchUserProfile{});
            }
        }
        refresh();
    }

    // Settles the name in rising order of preference: the default, the stored name unless it is
    // blank, then the loaded profile's name unless it is blank. Runs for each profile state and
    // each setData() call.
    void refresh()
    {
        const auto stored = CacheHelper::getData(QStringLiteral("user_name"));
        const QString storedName = stored && !stored->is_null() ? jsonTextForm(*stored) : QString();
        QString name = storedName.trimmed().isEmpty() ? kDefaultName : storedName;
        if (m_profile) {
            if (const auto *loaded = std::get_if<ProfileLoaded>(&m_profile->state())) {
                // The loaded profile may hold the user under "user" or be the user itself; both
                // shapes are read.
                const json &user = fieldOf(loaded->user, "user").is_null() ? loaded->user : fieldOf(loaded->user, "user");
                const json &value = fieldOf(user, "name");
                const QString fresh = value.is_null() ? QString() : jsonTextForm(value).trimmed();
                if (!fresh.isEmpty()) {
                    // Compared first because refresh() runs often: a name that is already stored
                    // is not written again.
                    if (fresh != storedName)
                        CacheHelper::saveData(QStringLiteral("user_name"), toStd(fresh));  // not awaited
                    name = fresh;
                }
            }
        }
        // The wave is added to the label only, so it reaches neither the initial nor the stored
        // name.
        m_name->setText(name + QStringLiteral(" 👋"));
        m_initial->setText(name == kDefaultName || name.isEmpty() ? QStringLiteral("م") : firstGrapheme(name));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, AppColors::ink);
        gradient.setColorAt(1, AppColors::inkDeep);
        // Must go on filling the whole rectangle: with WA_OpaquePaintEvent Qt does not clear the
        // background first, and an unpainted part would show leftovers.
        p.fillRect(rect(), gradient);
    }

private:
    void applyScale()
    {
        const ScreenScale &s = ScreenScale::instance();
        // Read when the scale is applied. A window that crosses the desktop width gets a new
        // screen from DashboardView, so the margins need not switch in between.
        const bool desktop = ResponsiveLayout::isDesktop(this);
        layout()->setContentsMargins(s.wi(20), s.hi(desktop ? 20 : 50), s.wi(20), s.hi(desktop ? 12 : 20));
        m_greeting->setFont(AppTheme::font(11));
        m_name->setFont(AppTheme::font(16, QFont::Bold));
        m_subtitle->setFont(AppTheme::font(10));
        const int disc = s.wi(40);
        m_initial->setFixedSize(disc, disc);
        m_initial->setFont(AppTheme::font(14, QFont::Bold));
        // A radius of half the side makes the square label a disc: 40 pixels wide gives 20. The
        // radius is in pixels, so the style sheet is written again at each scale.
        m_initial->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; color: %3;")
                                     .arg(AppColors::amber.name()).arg(disc / 2).arg(AppColors::ink.name()));
    }

    // Not owned; becomes null by itself if the ProfileBloc is destroyed first, which refresh()
    // checks for.
    QPointer<ProfileBloc> m_profile;
    QLabel *m_greeting;
    QLabel *m_name;
    QLabel *m_subtitle;
    QLabel *m_initial;
};

// The chart: its title and one bar per day, right to left in the reply's order.
class ChartSection : public QWidget
{
public:
    explicit ChartSection(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("home_chart"));
        m_title = makeLabel(QStringLiteral("نشاط المبيعات (آخر 7 أيام)"), AppColors::ink, this);
        BarChart::Style style;
        style.bandHeight = 100;
        style.sideGap = 4;
        style.labelsBold = true;
        m_bars = new BarChart(style, this);
        m_bars->setObjectName(QStringLiteral("home_chart_bars"));
        m_bars->setAccessibleName(m_title->text());
        auto *column = new QVBoxLayout(this);
        column->addWidget(m_title);
        column->addWidget(m_bars);
        ScreenScale::instance().bind(this, [this] { applyScale(); });
    }

    BarChart *bars() const { return m_bars; }

    // Replaces all bars at once; an empty list leaves the chart with its title and no bars.
    void setChartData(const json &chartData)
    {
        QList<BarChart::Bar> bars;
        for (const ChartBarData &bar : chartBars(chartData))
            // a screen reader reads the day and its sales, which the eye reads from the bar's height
            bars.append({bar.height, bar.filled ? AppColors::amber : QColor(0xE0, 0xE7, 0xFF), bar.letter, false,
                         QStringLiteral("$ ") + bar.total, bar.day.isEmpty() ? bar.letter : bar.day});
        m_bars->setBars(bars);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintCard(this, 12);
    }

private:
    void applyScale()
    {
        const ScreenScale &s = ScreenScale::instance();
        layout()->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(12));
        layout()->setSpacing(s.hi(12));
        m_title->setFont(AppTheme::font(12, QFont::Bold));
    }

    QLabel *m_title;
    BarChart *m_bars;
};

// One of the latest sale invoices: the customer and the time at the start, the amount and the
// status at the end. It has no action.
class InvoiceRow : public QWidget
{
public:
    // A row takes its content once and has no setters; HomeBody makes new rows when the data
    // changes.
    InvoiceRow(const InvoiceRowData &row, bool last, QWidget *parent) : QWidget(parent), m_last(last)
    {
        // An invoice with id 12 is named "invoice_row_12"; without an id only the prefix remains.
        setObjectName(QStringLiteral("invoice_row_") + row.id);
        m_name = new ElidedLabel(row.name, AppColors::ink, this);
        m_name->setObjectName(QStringLiteral("invoice_row_name"));
        m_time = new ElidedLabel(row.timeText, AppColors::muted, this);
        m_time->setObjectName(QStringLiteral("invoice_row_time"));
        m_amount = makeLabel(row.amountText, row.statusColor, this);
        m_amount->setObjectName(QStringLiteral("invoice_row_amount"));
        m_amount->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_badge = new StatusBadge(row.statusLabel, row.statusColor, row.statusBackground, this);

        auto *start = new QVBoxLayout;
        start->setSpacing(0);
        start->addWidget(m_name);
        start->addWidget(m_time);
        auto *end = new QVBoxLayout;
        end->setSpacing(2);
        end->addWidget(m_amount, 0, Qt::AlignTrailing);
        end->addWidget(m_badge, 0, Qt::AlignTrailing);
        auto *rowLayout = new QHBoxLayout(this);
        // The name and time take all spare width and are elided when it runs out, while the amount
        // and status keep the width they ask for.
        rowLayout->addLayout(start, 1);
        rowLayout->addLayout(end, 0);
        ScreenScale::instance().bind(this, [this] { applyScale(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The line lies in the row's own lowest pixel, since the card leaves no spacing between
        // rows. The last row has nothing to be separated from.
        if (!m_last)
            p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::hairline);
    }

private:
    void applyScale()
    {
        const ScreenScale &s = ScreenScale::instance();
        layout()->setContentsMargins(s.wi(14), s.hi(10), s.wi(14), s.hi(10));
        layout()->setSpacing(s.wi(12));
        m_name->setFont(AppTheme::font(13, QFont::Bold));
        m_time->setFont(AppTheme::font(10));
        m_amount->setFont(AppTheme::font(13, QFont::Bold));
    }

    // Fixed for the row's life, so a row cannot simply be appended after the last one; the rows
    // have to be rebuilt together.
    bool m_last;
    ElidedLabel *m_name;
    ElidedLabel *m_time;
    QLabel *m_amount;
    StatusBadge *m_badge;
};

// A white card with rounded corners that holds the invoice rows.
class RowsCard : public QWidget
{
public:
    explicit RowsCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("home_invoices"));
        // HomeBody fetches this layout back with a static cast to QVBoxLayout, so its type must
        // not change alone. Zero margins let the separators run the card's full width.
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintCard(this, 12);
    }
};

// The fixed part of one figure card. The key is both the field read from the reply's "cards" map
// and the suffix of the card's object name.
struct FigureSpec
{
    const char *key;
    QString title;
    QString unit;
    AppIcon icon;
    QColor color;
    QColor tint;
};

// The order here is the order on screen. The cards are created from this list and later paired
// with it by index, so it must stay the same while the program runs.
const QList<FigureSpec> &figureSpecs()
{
    static const QList<FigureSpec> specs = {
        {"today_sales", QStringLiteral("مبيعات اليوم"), QStringLiteral("$"), AppIcon::trendingUp, AppColors::green,
         AppColors::greenTint},
        {"today_purchases", QStringLiteral("مشتريات اليوم"), QStringLiteral("$"), AppIcon::trendingDown, AppColors::red,
         AppColors::redTint},
        {"debtors_count", QStringLiteral("مديونون"), QStringLiteral("زبون"), AppIcon::people, QColor(0xD9, 0x77, 0x06),
         QColor(0xFE, 0xF3, 0xC7)},
        {"inventory_value", QStringLiteral("قيمة المخزون"), QStringLiteral("$"), AppIcon::inventory,
         QColor(0x7C, 0x3A, 0xED), QColor(0xED, 0xE9, 0xFE)},
    };
    return specs;
}

} // namespace

// The scrolling list of the home tab, kept while newer dashboard states arrive (so its header
// asks for the profile only once) and filled anew from each.
class HomeBody : public QWidget
{
public:
    HomeBody(std::function<void()> onRefresh, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("home_body"));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("home_scroll"));
        // nothing in the home tab takes the focus: the column does, so the keys scroll it
        scroll->setAccessibleName(QStringLiteral("الرئيسية"));
        scroll->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(scroll);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("home_list"));
        content->setAutoFillBackground(true);
        QPalette pal = content->palette();
        pal.setColor(QPalette::Window, AppColors::shellBackground);
        content->setPalette(pal);

        m_header = new HomeHeader(content);
        m_figures = new QWidget(content);
        m_figures->setObjectName(QStringLiteral("home_figures"));
        m_figureGrid = new QGridLayout(m_figures);
        m_figureGrid->setContentsMargins(0, 0, 0, 0);
        // The cards start at "0" and are not placed here; arrangeFigures() puts them in the grid,
        // as their cells depend on the window's class.
        for (const FigureSpec &spec : figureSpecs()) {
            auto *card = new StatCard(spec.title, QStringLiteral("0"), spec.unit, spec.icon, spec.color, spec.tint, m_figures);
            card->setObjectName(QStringLiteral("figure_") + QString::fromLatin1(spec.key));
            m_cards.append(card);
        }
        m_chart = new ChartSection(content);
        m_invoicesTitle = makeLabel(QStringLiteral("آخر فواتير الزبائن"), AppColors::ink, content);
        m_rows = new RowsCard(content);
        m_empty = makeLabel(QStringLiteral("لا توجد فواتير مبيعات حالياً"), AppColors::muted, content);
        m_empty->setObjectName(QStringLiteral("home_no_invoices"));
        m_empty->setAlignment(Qt::AlignCenter);

        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->addWidget(m_header);
        // A layout of its own, so these sections can have side margins while the header above
        // spans the full width.
        m_sections = new QVBoxLayout;
        m_sections->addWidget(m_figures);
        m_sections->addWidget(m_chart);
        m_sections->addWidget(m_invoicesTitle);
        m_sections->addWidget(m_rows);
        m_sections->addWidget(m_empty);
        m_column->addLayout(m_sections);
        // Takes the leftover height when the content is shorter than the window, which keeps the
        // sections at the top.
        m_column->addStretch(1);
        scroll->setWidget(content);

        m_refresh = new PullToRefresh(scroll, this);
        m_refresh->setIndicatorColor(AppColors::amber);
        // The callback only posts the fetch and cannot be waited for, so the refresh lasts for the
        // hold time, 800 ms unless changed, however long the reply takes.
        m_refresh->setOnRefresh([onRefresh = std::move(onRefresh)]() -> QCoro::Task<> {
            onRefresh();
            co_await QCoro::sleepFor(g_refreshHold);
        });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_refresh);
        // Comes last because applyScale() reaches the sections, the labels and the grid.
        ScreenScale::instance().bind(this, [this] { applyScale(); });
    }

    // Once, when the list is first shown
    void start()
    {
        // HomeContent calls this for each state that shows the list; only the first call may reach
        // the header.
        if (m_started)
            return;
        m_started = true;
        m_header->start();
    }

    // Fills the list from a whole dashboard map; fields that are missing fall back to "0", no bars
    // or the no-invoices text. The m_shown flag makes the first call fill the list whatever m_data
    // holds at the start.
    void setData(const json &data)
    {
        // a refetch that brought the same figures changes nothing on screen
        if (m_shown && data == m_data) {
            // The name does not come from this data, so it may have changed although the figures
            // did not.
            m_header->refresh();
            return;
        }
        m_shown = true;
        m_data = data;
        const json &cards = fieldOf(data, "cards");
        // The card at index i belongs to the spec at index i, as both follow figureSpecs().
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            const FigureSpec &spec = figureSpecs()[i];
            m_cards[i]->setValue(textOr(fieldOf(cards, spec.key), QStringLiteral("0")), spec.unit);
        }
        m_chart->setChartData(listOf(data, "chart_data"));

        auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
        // takeAt() only detaches an item and hands it over, so the row widget and the layout item
        // each have to be deleted here, the widget first because it is reached through the item.
        while (QLayoutItem *item = rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QList<InvoiceRowData> latest = latestSaleRows(data);
        for (qsizetype i = 0; i < latest.size(); ++i)
            rows->addWidget(new InvoiceRow(latest[i], i + 1 == latest.size(), m_rows));
        // Exactly one of the two is visible: the card with rows, or the text that says there are
        // none.
        m_rows->setVisible(!latest.isEmpty());
        m_empty->setVisible(latest.isEmpty());
        m_header->refresh();
        // Arranged again with each new data, so the grid follows the window's class of that moment
        // even if the list was made earlier while hidden.
        arrangeFigures();
    }

private:
    void arrangeFigures()
    {
        const ScreenScale &s = ScreenScale::instance();
        const bool desktop = ResponsiveLayout::isDesktop(this);
        // Each card leaves its old cell before it is placed again, so none stays behind in the
        // former arrangement. Removing does not delete it, and does nothing on the first call.
        for (StatCard *card : std::as_const(m_cards))
            m_figureGrid->removeWidget(card);
        // The fourth card, index 3, goes to row 0, column 3 on a desktop window and to row 1,
        // column 1 on a narrower one.
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            // one row of four on a desktop window, else two by two
            const int row = desktop ? 0 : int(i) / 2;
            const int column = desktop ? int(i) : int(i) % 2;
            m_figureGrid->addWidget(m_cards[i], row, column);
            if (desktop) {
                m_cards[i]->setFixedHeight(110);
            } else {
                // as high as its content, whatever the scaled fonts need
                m_cards[i]->setMinimumHeight(0);
                // setFixedHeight() sets both the minimum and the maximum, so both must be lifted
                // here or a card that was once in the desktop layout would stay 110 high.
                m_cards[i]->setMaximumHeight(QWIDGETSIZE_MAX);
                m_cards[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            }
        }
        // All four columns are set each time, because the grid keeps a column's stretch after its
        // cards are gone; columns 2 and 3 would otherwise still take half the width in the two by
        // two layout.
        for (int c = 0; c < 4; ++c)
            m_figureGrid->setColumnStretch(c, desktop || c < 2 ? 1 : 0);
        m_figureGrid->setHorizontalSpacing(desktop ? 20 : s.wi(10));
        m_figureGrid->setVerticalSpacing(desktop ? 20 : s.hi(10));
    }

    void applyScale()
    {
        const ScreenScale &s = ScreenScale::instance();
        m_sections->setContentsMargins(s.wi(16), s.hi(16), s.wi(16), s.hi(20));
        m_sections->setSpacing(s.hi(16));
        m_invoicesTitle->setFont(AppTheme::font(12, QFont::Bold));
        m_empty->setFont(AppTheme::font(11));
        m_empty->setContentsMargins(0, s.hi(40), 0, s.hi(40));
        // The narrow layout's spacing is scaled, so the grid is set up again too.
        arrangeFigures();
    }

    HomeHeader *m_header;
    QWidget *m_figures;
    QGridLayout *m_figureGrid;
    // In the order of figureSpecs(), on which setData() relies.
    QList<StatCard *> m_cards;
    ChartSection *m_chart;
    QLabel *m_invoicesTitle;
    RowsCard *m_rows;
    QLabel *m_empty;
    QVBoxLayout *m_column;
    QVBoxLayout *m_sections;
    PullToRefresh *m_refresh;
    // The data last drawn, kept to recognise a refetch that brought nothing new.
    json m_data;
    bool m_shown = false;
    bool m_started = false;
};

HomeContent::HomeContent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home_content"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_spinnerPage = new QWidget(this);
    m_spinnerPage->setObjectName(QStringLiteral("home_loading"));
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new ProgressSpinner(AppColors::amber, 3, m_spinnerPage);
    spinner->setFixedSize(36, 36);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first page added becomes the current one, so the spinner shows until a state is
    // rendered.
    m_stack->addWidget(m_spinnerPage);

    // No bloc is known yet at this point; the callback looks at m_bloc only when a retry is asked
    // for.
    m_error = new ErrorState(QString(), [this] {
        if (m_bloc)
            m_bloc->add(FetchDashboardData{});
    }, this);
    m_stack->addWidget(m_error);
}

void HomeContent::setRefreshHoldTime(std::chrono::milliseconds duration) { g_refreshHold = duration; }

void HomeContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on showing and not in the constructor, because createDestinationScreen() makes this
    // widget without a parent, and the bloc is found through the widget tree.
    connectBloc();
    // a sale, a payment or any other change made elsewhere in the program since the figures were
    // asked for: they are asked for again as home comes back
    if (m_bloc && m_bloc->behindTheBooks())
        m_bloc->add(FetchDashboardData{});
}

void HomeContent::connectBloc()
{
    // Each showing comes through here; leaving early keeps it to one connection. If no bloc was
    // found, the next showing looks again.
    if (m_bloc)
        return;
    m_bloc = findBloc<DashboardBloc>(this);
    if (!m_bloc)
        return;
    connect(m_bloc, &BlocBase::stateChanged, this, [this] { render(m_bloc->state()); });
    // The signal tells only of later changes, so the state the bloc already has is drawn here.
    render(m_bloc->state());
}

// The spinner and the error page appear only while there is no data at all. Once a dashboard has
// been loaded, a refetch or a failure leaves the list and its last figures in place.
void HomeContent::render(const DashboardState &state)
{
    const bool hasData = state.data.has_value();
    QWidget *page = nullptr;
    if (state.status == DashboardStatus::loading && !hasData) {
        page = m_spinnerPage;
    } else if (state.status == DashboardStatus::error && !hasData) {
        m_error->setMessage(state.errorMessage);
        page = m_error;
    }
    if (page) {
        // the list is made anew when it comes back, and with it the header's profile request
        if (m_body) {
            // deleteLater() leaves the widget alive until control returns to the event loop, so it
            // is taken out of the stack at once.
            m_stack->removeWidget(m_body);
            m_body->deleteLater();
            m_body.clear();  // a later state makes its own, not this one on its way out
        }
        m_stack->setCurrentWidget(page);
        if (page == m_spinnerPage)
            prepareBodyLater();
        return;
    }
    // a fetch answered from the cache: said once, while the figures shown are that copy
    if (state.status == DashboardStatus::success)
        m_savedCopy.update(this, state.fromCache);
    ensureBody();
    // The initial state has no data and is neither loading nor error, so it gets the list too,
    // filled from an empty map.
    m_body->setData(hasData ? *state.data : json::object());
    // Made current only after it is filled, so its first paint has the figures. The profile is
    // asked for last, once the list is really shown.
    m_stack->setCurrentWidget(m_body);
    m_body->start();
}

void HomeContent::ensureBody()
{
    if (m_body)
        return;
    m_body = new HomeBody([this] {
        if (m_bloc)
            m_bloc->add(FetchDashboardData{});
    }, this);
    m_stack->addWidget(m_body);  // hidden until it is made current
}

// Not started here, so a list prepared in advance asks for no profile. Another state that still
// needs the spinner drops it, and it is prepared anew.
void HomeContent::prepareBodyLater()
{
    // While the spinner waits for the figures, the list is made, hidden, in a turn after the
    // spinner's first paint; the figures then only fill it in.
    runAfterPaint(this, [this] {
        // By now a reply may have put another page in front, or an earlier queued call may have
        // made the list; in both cases there is nothing to prepare.
        if (m_stack->currentWidget() != m_spinnerPage || m_body)
            return;
        ensureBody();
        // Does the styling work now, which Qt would otherwise do when the list is first shown.
        m_body->ensurePolished();
    });
}
