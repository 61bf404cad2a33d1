/*
 * Shows four reports over one ReportsBloc. Taps become events through selectTab, _fetchData and
 * the period callback; each new state comes back through onState, which files its payload in the
 * slot of its report and then calls render. For the tab in view, render chooses between a spinner,
 * a kept body that is updated and a body made anew, while a page out of sight is left alone or
 * emptied. The tab bar and the desktop strip are both built once and then only shown or hidden by
 * width.
 */
#include "features/reports/presentation/views/reports_view.h"

#include "core/di/service_locator.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "features/reports/presentation/views/widgets/profit_loss_body.h"
#include "features/reports/presentation/views/widgets/report_parts.h"
#include "features/reports/presentation/views/widgets/sales_report_body.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using json = nlohmann::json;

namespace {

// The white track behind the desktop strip's buttons.
class StripTrack : public QWidget
{
public:
    explicit StripTrack(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(Qt::white);
        const double r = ScreenScale::instance().r(16);
        // The one-pixel pen is centred on the outline, so the box is drawn half a pixel inside the
        // widget; otherwise the outer half of the line would be cut off.
        drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r);
    }
};

// A centred spinner: a tab whose report is loading with nothing to show meanwhile.
QWidget *centredSpinner()
{
    // Made without a parent: replaceContent places it below the page's holder, which then owns it.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("reports_spinner"));
    auto *layout = new QVBoxLayout(holder);
    auto *spinner = new ProgressSpinner(AppColors::ink, 3, holder);
    spinner->setFixedSize(36, 36);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

const QList<QString> &ReportsView::tabLabels()
{
    // The order has to match the Tab enum, because a label's position serves as the tab index for
    // the tab bar, the strip, the pages and the slots.
    static const QList<QString> labels = {QStringLiteral("المبيعات"), QStringLiteral("الأرباح"),
                                          QStringLiteral("المخزون"), QStringLiteral("الديون")};
    return labels;
}

ReportsView::ReportsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reports"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_bloc = new ReportsBloc(sl.get<ReportsRepository>(), this);
    // Has to come before render(), which builds the first body.
    provideBloc<ReportsBloc>(this, m_bloc);
    // the state listener runs before the bodies that read the same states
    connect(m_bloc, &BlocBase::stateChanged, this, &ReportsView::onState);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_appBar = new AppGradientBar(QStringLiteral("التقارير المالية"), true, AppGradientBar::darkGradient(), this);
    page->addWidget(m_appBar);

    m_tabStrip = new GradientStrip(this);
    auto *tabRow = new QHBoxLayout(m_tabStrip);
    tabRow->setContentsMargins(8, 0, 8, 0);
    m_tabBar = new QTabBar(m_tabStrip);
    m_tabBar->setObjectName(QStringLiteral("reports_tabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFocusPolicy(Qt::StrongFocus);
    for (const QString &label : tabLabels())
        m_tabBar->addTab(label);
    tabRow->addWidget(m_tabBar);
    page->addWidget(m_tabStrip);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("reports_desktop_strip"));
    auto *stripOuter = new QHBoxLayout(m_strip);
    auto *track = new StripTrack(m_strip);
    auto *stripRow = new QHBoxLayout(track);
    for (int i = 0; i < tabLabels().size(); ++i) {
        ReportPill::Look look;
        look.chosenFill = AppColors::ink;
        look.chosenText = Qt::white;
        look.fill = Qt::transparent;
        look.text = QColor(0x6B, 0x72, 0x80);
        look.radius = 12;
        look.paddingV = 10;
        look.paddingH = 0;
        look.fontSize = 12;
        look.boldAlways = true;
        auto *button = new ReportPill(tabLabels()[i], look, track);
        // Expanding width, together with the equal stretch of 1 given below, shares the strip
        // evenly among the buttons whatever the length of their labels.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setObjectName(QStringLiteral("reports_strip_%1").arg(i));
        // `i` is captured by value, so each button keeps its own index after the loop has moved
        // on.
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        m_stripButtons.append(button);
        stripRow->addWidget(button, 1);
    }
    stripOuter->addWidget(track);
    page->addWidget(m_strip);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("reports_pages"));
    // The holders stay for the life of the screen and only their contents are swapped, so the
    // stack index remains the tab index. The 4 is also the length of m_slots and m_pages.
    for (int i = 0; i < 4; ++i) {
        auto *holder = new QWidget(m_stack);
        holder->setObjectName(QStringLiteral("reports_page_%1").arg(i));
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages[i].holder = holder;
        m_stack->addWidget(holder);
    }
    page->addWidget(m_stack, 1);

    // Connected only after the tabs were added, since adding the first one already moves the
    // current index from -1 to 0.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });
    // Everything here that is measured by the scale is set in this one callback, so a run of it
    // brings margins, spacing, font and tab padding to the same scale together.
    ScreenScale::instance().bind(this, [this, stripOuter, stripRow] {
        const ScreenScale &s = ScreenScale::instance();
        stripOuter->setContentsMargins(s.wi(16), s.hi(14), s.wi(16), s.hi(2));
        stripRow->setContentsMargins(s.wi(6), s.hi(6), s.wi(6), s.hi(6));
        stripRow->setSpacing(s.wi(6));
        m_tabBar->setFont(AppTheme::font(12, QFont::Bold));
        // The tab padding is part of the style sheet, so the whole sheet is written again with it:
        // %1 is the vertical padding, %2 the horizontal one and %3 the colour of the line under
        // the chosen tab.
        m_tabBar->setStyleSheet(QStringLiteral(
            "QTabBar::tab { color: rgba(255, 255, 255, 0.6); background: transparent; border: none;"
            " padding: %1px %2px; border-bottom: 3px solid transparent; }"
            "QTabBar::tab:selected { color: white; border-bottom: 3px solid %3; }"
            "QTabBar::tab:focus { background: rgba(255, 255, 255, 0.08); }")
            .arg(s.hi(10)).arg(s.wi(16)).arg(AppColors::amber.name()));
    });

    followWindowClass();
    // The state is still ReportsInitial and the slots are empty, so this makes a sales body from
    // an empty map; the loading state of the first fetch then puts the spinner in its place.
    render();
    // the first report: today's sales
    m_bloc->add(FetchSalesReport{m_period});
}

ReportsView::~ReportsView()
{
    // the bodies read the state holder; they go first
    for (Page &page : m_pages)
        delete page.content.data();
    m_bloc->close();
}

SalesReportBody *ReportsView::salesBody() const
{
    return qobject_cast<SalesReportBody *>(m_pages[salesTab].body.data());
}
ProfitLossBody *ReportsView::profitBody() const
{
    return qobject_cast<ProfitLossBody *>(m_pages[profitsTab].body.data());
}
InventoryReportBody *ReportsView::inventoryBody() const
{
    return qobject_cast<InventoryReportBody *>(m_pages[inventoryTab].body.data());
}
DebtsReportBody *ReportsView::debtsBody() const
{
    return qobject_cast<DebtsReportBody *>(m_pages[debtsTab].body.data());
}
bool ReportsView::showsSpinner(int tab) const
{
    // The flag alone is not enough: `content` is a QPointer and turns null if the spinner widget
    // is destroyed, while the flag would stay true.
    return tab >= 0 && tab < 4 && m_pages[tab].spinner && m_pages[tab].content;
}

json ReportsView::_safeMap(const std::optional<json> &value)
{
    if (!value)
        return json::object();
    if (value->is_object())
        return *value;
    // The inner braces form one key and value pair, which nlohmann/json reads as an object: [a, b]
    // becomes {"data": [a, b]}.
    if (value->is_array())
        return json{{"data", *value}};
    return json::object();
}

void ReportsView::selectTab(int index)
{
    // Choosing the tab already in view does nothing, so it does not fetch the report again either.
    if (index < 0 || index >= 4 || index == m_index)
        return;
    m_index = index;
    {
        // Keeps setCurrentIndex from signalling back into this method when the change came from
        // the desktop strip or from code.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    m_stack->setCurrentIndex(index);
    // Drawn before the fetch, so the tab shows the last figures from its slot at once, and the
    // page just left drops its content if that was not made from data.
    render();
    _fetchData(index);
}

// Serves both a change of tab and a pull on the sales or profits page. It only queues the request
// with the bloc; the answer arrives through onState.
void ReportsView::_fetchData(int index)
{
    switch (index) {
    case salesTab: m_bloc->add(FetchSalesReport{m_period}); break;
    case profitsTab: m_bloc->add(FetchProfitLoss{}); break;
    case inventoryTab: m_bloc->add(FetchInventory{}); break;
    case debtsTab: m_bloc->add(FetchCustomerDebts{}); break;
    default: break;
    }
}

void ReportsView::onState()
{
    const ReportsState &state = m_bloc->state();
    if (const auto *map = std::get_if<ProfitLossLoaded>(&state)) {
        // The slot follows from the kind of report in the state, not from the tab in view, so
        // figures cannot land under another report's tab.
        m_slots[map->report == ProfitLossLoaded::Report::sales ? salesTab : profitsTab] = map->data;
        if (map->report == ProfitLossLoaded::Report::sales)
            m_shownPeriod = map->period;
    } else if (const auto *inventory = std::get_if<InventoryLoaded>(&state)) {
        // Only page 1's payload is kept here; the rows of later pages live in the state itself.
        m_slots[inventoryTab] = inventory->data;
    } else if (const auto *debts = std::get_if<DebtsLoaded>(&state)) {
        m_slots[debtsTab] = debts->data;
    } else if (std::holds_alternative<ReportsLoading>(state) && m_index == debtsTab) {
        // entering the debts, switching their kind or pulling: the next debts start afresh
        m_slots[debtsTab].reset();
    } else if (const auto *error = std::get_if<ReportsError>(&state)) {
        // another period's figures could not be had: the pill goes back to the period of the
        // figures still shown, so they are never read as the chosen period's
        if (m_index == salesTab && m_slots[salesTab] && !m_shownPeriod.isEmpty())
            m_period = m_shownPeriod;
        showAppSnackBar(this, error->message, true);
    }
    // a report the cache answered for: said once while the reports shown are saved copies
    std::visit([this](const auto &s) {
        // Decided at compile time for each state type: those without a fromCache member, such as
        // loading and error, leave the notice as it was.
        if constexpr (requires { s.fromCache; })
            m_savedCopy.update(this, s.fromCache);
    }, state);
    // Comes last because renderPage reads the slots and the period settled above.
    render();
}

void ReportsView::render()
{
    applyStrip();
    // Goes through the hidden pages too, as this is where the page just left is emptied.
    for (int i = 0; i < 4; ++i)
        renderPage(i);
}

void ReportsView::renderPage(int index)
{
    Page &page = m_pages[index];
    // True while whichever report is loading, not just this tab's; the slot then decides whether
    // the page has something to show meanwhile.
    const bool loading = std::holds_alternative<ReportsLoading>(m_bloc->state());
    const std::optional<json> &slot = m_slots[index];
    if (index != m_index) {
        // a page out of sight keeps a body made from data (its scroll position); others are made
        // again when the tab is shown
        if (page.content && !page.keyed)
            replaceContent(index, nullptr, nullptr, false, false);
        return;
    }
    // A filled slot wins over the loading state, so a reload keeps the old figures on screen. The
    // debts get their spinner back because onState empties their slot first.
    const bool spinner = loading && !slot;
    if (spinner) {
        // A spinner already in place is kept, so repeated loading states do not restart it.
        if (!page.spinner || !page.content)
            replaceContent(index, centredSpinner(), nullptr, false, true);
        return;
    }
    // Updating in place keeps the body's scroll position. `body` is checked as well because it is
    // a QPointer and may have turned null.
    if (slot && page.keyed && page.body) {
        updateBody(index);
        return;
    }
    // with no data the body is made anew on every state; with data it is made once and kept
    QWidget *body = makeBody(index);
    QWidget *content = body;
    if (index == salesTab || index == profitsTab) {
        // The cast is unchecked: it relies on the sales and profits builders returning scroll
        // areas, which the pull gesture works on. A new tab added to this branch has to meet the
        // same condition.
        auto *refresh = new PullToRefresh(static_cast<QAbstractScrollArea *>(body));
        refresh->setObjectName(QStringLiteral("reports_refresh_%1").arg(index));
        refresh->setIndicatorColor(index == salesTab ? AppColors::green : AppColors::green);
        // The screen may be gone by the time of a pull, hence the QPointer. The captures are read
        // only before the wait, so the rest of the coroutine does not depend on them.
        refresh->setOnRefresh([self = QPointer<ReportsView>(this), index]() -> QCoro::Task<> {
            if (self)
                self->_fetchData(index);
            // The indicator is held for a set time and not until the answer, which comes
            // separately as a state.
            co_await QCoro::sleepFor(report_parts::mapRefreshHold());
        });
        content = refresh;
    }
    // `body` is passed beside `content` because for sales and profits the content is the wrapper
    // around it. A body made from an empty slot is not keyed, so the next state replaces it: empty
    // body, spinner, then a keyed body that stays.
    replaceContent(index, content, body, slot.has_value(), false);
    updateBody(index);
}

// The one place where a page's widgets and flags change, all together, so that they keep
// describing the same content. A null `content` empties the page.
void ReportsView::replaceContent(int index, QWidget *content, QWidget *body, bool keyed, bool spinner)
{
    Page &page = m_pages[index];
    if (page.content) {
        // not deleted at once: the old body may be in the middle of its own click
        QWidget *old = page.content;
        // Hidden at once, as deleteLater only acts when control is back in the event loop and the
        // old content would otherwise show beside the new.
        old->hide();
        page.holder->layout()->removeWidget(old);
        old->deleteLater();
    }
    page.content = content;
    page.body = body;
    page.keyed = keyed;
    page.spinner = spinner;
    if (content) {
        // Changing the parent leaves a widget hidden, which is why show() is called once it is in
        // the layout.
        content->setParent(page.holder);
        page.holder->layout()->addWidget(content);
        content->show();
    }
}

QWidget *ReportsView::makeBody(int index)
{
    // The period callback is stored in the body and may be called later, so it holds a guarded
    // pointer to the screen.
    const QPointer<ReportsView> self(this);
    switch (index) {
    case salesTab:
        return buildSalesReportBody(_safeMap(m_slots[salesTab]), m_period, [self](const QString &period) {
            if (!self)
                return;
            // Set before the answer is known so that the pill moves at once. If the request fails,
            // onState puts the old period back: today's figures shown, "week" tapped, failure,
            // "today" chosen again.
            self->m_period = period;
            // While there is no sales data, this replaces the very body whose tap is being
            // handled; that body lives on until the event loop deletes it, so the callback can
            // finish.
            self->render();
            self->m_bloc->add(FetchSalesReport{period});
        });
    case profitsTab:
        return buildProfitLossBody(_safeMap(m_slots[profitsTab]));
    case inventoryTab:
        // the bodies that read the state holder find it from their place below this screen
        return new InventoryReportBody(_safeMap(m_slots[inventoryTab]), m_pages[inventoryTab].holder);
    case debtsTab:
        // Unlike the other three, the debts body gets its slot unwrapped: a list stays a list, and
        // an empty slot becomes a JSON null.
        return buildDebtsReport(m_slots[debtsTab].value_or(json()), m_pages[debtsTab].holder);
    default:
        return nullptr;
    }
}

// Hands the current slot to the body through its own setter, in the same form makeBody gave it.
// With no body of the expected type on that tab, nothing happens.
void ReportsView::updateBody(int index)
{
    if (auto *sales = salesBody(); index == salesTab && sales)
        sales->setReport(_safeMap(m_slots[salesTab]), m_period);
    else if (auto *profit = profitBody(); index == profitsTab && profit)
        profit->setReport(_safeMap(m_slots[profitsTab]));
    else if (auto *inventory = inventoryBody(); index == inventoryTab && inventory)
        inventory->setData(_safeMap(m_slots[inventoryTab]));
    else if (auto *debts = debtsBody(); index == debtsTab && debts)
        debts->setData(m_slots[debtsTab].value_or(json()));
}

void ReportsView::applyStrip()
{
    // The list holds buttons by their base class, but the constructor fills it with ReportPill
    // objects alone, which is what this unchecked cast relies on.
    for (int i = 0; i < m_stripButtons.size(); ++i)
        static_cast<ReportPill *>(m_stripButtons[i])->setChosen(i == m_index);
}

void ReportsView::followWindowClass()
{
    const bool desktop = ResponsiveLayout::isDesktop(this);
    // m_desktop starts as false, so without m_formSet a first call at narrow width would look
    // already done and leave the desktop strip visible. Later calls return here unless the width
    // class has changed, which matters as each resize comes through.
    if (m_formSet && desktop == m_desktop)
        return;
    m_formSet = true;
    m_desktop = desktop;
    m_appBar->setVisible(!desktop);
    m_tabStrip->setVisible(!desktop);
    m_strip->setVisible(desktop);
}

void ReportsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindowClass();
}

void ReportsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Checked again on showing, since the screen may have been given its place in a window only
    // after the constructor made its first choice.
    followWindowClass();
}
