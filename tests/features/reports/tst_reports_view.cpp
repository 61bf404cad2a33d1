// The reports screen on the test back end: its tabs and what each sends, the slots that keep each
// report's last data (the sales and the profits apart), the four bodies with the demo shop's
// figures, their charts, paging and texts for missing figures, the debts' switch and fallback,
// failures shown as notices, and screenshots of every tab at 1280×800 and 960×700.
#include "core/local_db/database_helper.h"
#include "core/utils/json_text.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/responsive_layout.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "kit/navigation/navigator.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "features/reports/presentation/views/widgets/profit_loss_body.h"
#include "features/reports/presentation/views/widgets/report_parts.h"
#include "features/reports/presentation/views/widgets/sales_report_body.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/pull_to_refresh.h"
#include "support/json_checks.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/shop_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Replies are scripted, paths taken offline and requests counted by these exact texts. The sales,
// profits and inventory tabs each ask for one path; the debts tab asks for customers or suppliers,
// depending on its switch.
const QString kSales = QStringLiteral("/api/reports/sales");
const QString kProfit = QStringLiteral("/api/reports/profit-loss");
const QString kInventory = QStringLiteral("/api/reports/inventory");
const QString kCustomers = QStringLiteral("/api/reports/customer-debts");
const QString kSuppliers = QStringLiteral("/api/reports/supplier-debts");

// dump() writes UTF-8, so the Arabic names in a scripted reply arrive as they are written here.
QByteArray body(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

} // namespace

// A test scripts its replies with answer(), shows the view with open(), waits until idle() holds
// together with the state or body it wants, and then compares the widgets with the scripted values
// or with the cached JSON. A reply has to be scripted before the step that sends its request, and
// opening the screen already sends one for today's sales.
class TestReportsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // open() hands the view to this fixture and m_view just points at it. Once m_screen is reset,
    // m_view must not be used until open() sets it again.
    std::unique_ptr<ScreenFixture> m_screen;
    ReportsView *m_view = nullptr;

    TestBackend &backend() { return m_shop->backend(); }
    // The count is a static of BlocBase, so it is not tied to this view. It can also be zero
    // before a new event is taken up, which is why the waits pair it with a state, a body or a
    // request count.
    bool idle() const { return BlocBase::runningHandlers() == 0; }

    // The view is made before the old fixture is replaced. A test that opens a second screen
    // therefore resets m_screen first, so that two views never stand side by side.
    void open(QSize size = {1280, 800})
    {
        m_view = new ReportsView;
        m_screen = std::make_unique<ScreenFixture>(m_view, size);
    }

    // Periods come in the order they were sent. A request without the parameter is listed as an
    // empty text and not left out, so it shows up in a comparison.
    QStringList periodsAsked() const
    {
        QStringList periods;
        for (const HttpRequest &request : m_shop->backend().requests()) {
            if (request.path == kSales)
                periods << request.queryValue(QStringLiteral("period")).value_or(QString());
        }
        return periods;
    }

    // A failed QVERIFY returns from this helper alone: after a null widget the test counts as
    // failed, but its next lines still run.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // A key with no entry reads as a null json. A read that throws is not caught here and leaves
    // the test.
    json stored(const QString &key)
    {
        return awaitTask(DatabaseHelper::instance().getLocalReport(key)).value_or(json());
    }

    // The sales use the state ProfitLossLoaded too, so the type alone does not say which report is
    // shown; the period is compared as well. idle() rules out the time when a new request runs and
    // the last figures are still on screen.
    bool salesShown(const QString &period)
    {
        const auto *loaded = std::get_if<ProfitLossLoaded>(&m_view->bloc()->state());
        return idle() && loaded && loaded->period == period && m_view->salesBody();
    }

    // The caller writes the "data" wrapper itself. delayMs holds the reply back, which gives a
    // test time to see the spinner or to leave the tab before the figures come.
    void answer(const QString &path, const json &value, int delayMs = 0)
    {
        Fault fault = Fault::reply(body(value));
        fault.delayMs = delayMs;
        backend().script("GET", path, fault);
    }

    void shot(const QString &name) const
    {
        // Layouts and repaints posted by the last step are carried out first, so the picture shows
        // their result.
        QCoreApplication::processEvents();
        m_screen->screenshot(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
        // The tests close their window between screens, which would otherwise ask the application
        // to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // Notices stay for a minute, longer than the waits in most steps: one that faded before it
        // was checked would read as no notice at all.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        // The holds of a pull to refresh are cut to 100 ms each, so the tests that pull do not sit
        // through the usual ones.
        report_parts::setRefreshHoldsForTesting(100ms, 100ms);
    }

    void init() { m_shop = std::make_unique<ShopFixture>(); }

    void cleanup()
    {
        // Handlers still running must end first: one that went on after the screen and the shop
        // were gone would work on destroyed objects. After that the screen goes before the shop
        // whose back end it talks to.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        m_screen.reset();
        m_view = nullptr;
        m_shop.reset();
    }

    // ---- the screen ----------------------------------------------------------------------------

    void openingAsksForTodaysSalesOnce()
    {
        // The 400 ms keep the reply away long enough for the spinner to be seen right after
        // open().
        answer(kSales, json{{"data", {{"total_sales", 1}}}}, 400);
        open();
        QVERIFY(m_view->showsSpinner(ReportsView::salesTab));
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        // A view that asked once when it was built and again when its first tab was shown would
        // list "today" twice.
        QCOMPARE(periodsAsked(), QStringList{QStringLiteral("today")});
        QVERIFY(!m_view->showsSpinner(ReportsView::salesTab));
        QCOMPARE(m_view->currentTab(), 0);
        QVERIFY(m_view->desktopStrip()->isVisible());
        // At this width the strip stands in for the tab bar, which is hidden but still holds its
        // four tabs.
        QVERIFY(!m_view->tabBar()->isVisible());
        QCOMPARE(m_view->tabBar()->count(), 4);
        QCOMPARE(ReportsView::tabLabels(), (QList<QString>{"المبيعات", "الأرباح", "المخزون", "الديون"}));
    }

    // The demo shop's figures: today's sales are the home tab's, the bars the home tab's week.
    void theSalesOfEachPeriod()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        // The expected figures are taken from the shop itself, so a change to the demo data does
        // not break the test.
        const json home = backend().shop().dashboard();
        SalesReportBody *sales = m_view->salesBody();
        QCOMPARE(sales->total(QStringLiteral("total_sales"))->value().toDouble(), home["cards"]["today_sales"].get<double>());
        // The line above compares the total as a number with the home tab; this one fixes its
        // exact text as the text form of the payload's own value.
        QCOMPARE(sales->total(QStringLiteral("total_sales"))->value(), jsonTextForm(*m_view->salesData()->find("total_sales")));
        QVERIFY(static_cast<ReportPill *>(sales->pill(QStringLiteral("today")))->isChosen());
        shot(QStringLiteral("reports_sales_today_1280"));

        QStringList seen;
        for (const QString &period : {QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("year")}) {
            // The body is asked for through m_view at each step and not through the pointer taken
            // above, so the checks hold whether or not a new report brings a new body.
            click(m_view->salesBody()->pill(period));
            // the pill is active at once; the figures follow the reply
            QCOMPARE(m_view->selectedPeriod(), period);
            QVERIFY(static_cast<ReportPill *>(m_view->salesBody()->pill(period))->isChosen());
            QVERIFY(!static_cast<ReportPill *>(m_view->salesBody()->pill(QStringLiteral("today")))->isChosen());
            QTRY_VERIFY_WITH_TIMEOUT(salesShown(period), 30000);
            const json data = stored(ReportsRepository::salesKey(period));
            QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_paid"))->value(), jsonTextForm(data["total_paid"]));
            // One bar is drawn for each entry of weekly_sales, whatever the length of the period.
            QCOMPARE(m_view->salesBody()->weeklyChart()->chart()->bars().size(), qsizetype(data["weekly_sales"].size()));
            seen << m_view->salesBody()->total(QStringLiteral("total_sales"))->value();
            shot(QStringLiteral("reports_sales_%1_1280").arg(period));
        }
        // the week's bars are the home tab's seven days
        const json week = stored(ReportsRepository::salesKey(QStringLiteral("week")));
        for (std::size_t i = 0; i < 7; ++i) {
            // A missing entry, or a value that is no number, leaves the optional empty, and the
            // QVERIFY below stops before it is dereferenced.
            const std::optional<double> bar = valueAs<double>(fieldOf(itemOf(fieldOf(week, "weekly_sales"), i), "value"));
            const std::optional<double> day = valueAs<double>(fieldOf(itemOf(fieldOf(home, "chart_data"), i), "total"));
            QVERIFY(bar && day);
            QCOMPARE(*bar, *day);
        }
        QCOMPARE(periodsAsked(), (QStringList{"today", "week", "month", "year"}));
        // seen holds the totals of week, month and year in that order. If the week and the year
        // were equal, the loop could not show that the figures follow the pill.
        QVERIFY(seen[0] != seen[2]);

        // a pull asks for the period chosen, and so does a return to the tab
        m_screen->resize({960, 700});
        // The narrower window swaps the strip for the tab bar. The change comes with the layout,
        // so it is waited for.
        QTRY_VERIFY(m_view->tabBar()->isVisible());
        shot(QStringLiteral("reports_sales_year_960"));
        // The number at the end of the object name is the tab's index; 0 is the sales.
        auto *refresh = m_view->findChild<PullToRefresh *>(QStringLiteral("reports_refresh_0"));
        QVERIFY(refresh);
        refresh->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!refresh->isRefreshing() && idle(), 30000);
        // Leaving for the profits and coming back makes the sales tab ask again, although it still
        // has its figures.
        m_view->tabBar()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody(), 30000);
        m_view->tabBar()->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("year")), 30000);
        // Four requests come from the opening and the three pills; the fifth is the pull and the
        // sixth the return to the tab, both for the year still chosen.
        QCOMPARE(periodsAsked(), (QStringList{"today", "week", "month", "year", "year", "year"}));
        for (const QString &period : {QStringLiteral("today"), QStringLiteral("week"), QStringLiteral("month")}) {
            click(m_view->salesBody()->pill(period));
            QTRY_VERIFY_WITH_TIMEOUT(salesShown(period), 30000);
            shot(QStringLiteral("reports_sales_%1_960").arg(period));
        }
    }

    // The profits tab shows its spinner until its own figures come, never the sales map; a late
    // sales reply never takes the profits' place.
    void theProfitsKeepTheirOwnFigures()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        // A copy and not a reference, so the later comparisons are made with the figures of this
        // moment.
        const json sales = *m_view->salesData();
        // The reply also carries total_sales, a key the sales body reads as well. If the two
        // reports shared one slot, the 3000 would turn up among the sales.
        answer(kProfit, json{{"data", {{"net_profit", -1200}, {"total_sales", 3000}}}}, 500);
        click(m_view->desktopTabs()[1]);
        QCOMPARE(m_view->currentTab(), 1);
        QVERIFY(static_cast<ReportPill *>(m_view->desktopTabs()[1])->isChosen());
        QVERIFY(!static_cast<ReportPill *>(m_view->desktopTabs()[0])->isChosen());
        // During the 500 ms the tab shows a spinner and has no body, although a loaded sales
        // report is at hand.
        QVERIFY(m_view->showsSpinner(ReportsView::profitsTab));
        QVERIFY(!m_view->profitBody());
        QTRY_VERIFY_WITH_TIMEOUT(m_view->profitBody(), 30000);
        QCOMPARE(m_view->profitBody()->netProfit()->value(), QStringLiteral("-1200"));
        QCOMPARE(m_view->profitBody()->salesValue()->text(), QStringLiteral("3000"));
        // total_expenses is missing from the scripted reply, so it reads as 0.
        QCOMPARE(m_view->profitBody()->expensesValue()->text(), QStringLiteral("0"));
        QCOMPARE(*m_view->salesData(), sales);

        // back to the sales, whose reply comes late, then to the profits again before it does
        answer(kSales, json{{"data", {{"total_sales", 77}}}}, 500);
        // The next two tab clicks follow each other without a wait, so the sales reply with 77 is
        // still held back when the profits are chosen again.
        click(m_view->desktopTabs()[0]);
        // A return to a tab keeps its last figures on screen while the new request runs.
        QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_sales"))->value(), jsonTextForm(sales["total_sales"]));
        click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        // The scripted profit reply was used up, so this visit got the shop's own report and the
        // expected text is read from the cache.
        QCOMPARE(m_view->profitBody()->netProfit()->value(), jsonTextForm(stored(ReportsRepository::profitLossKey())["net_profit"]));
        // The 77 arrived after the tab was left and did not replace the sales kept.
        QCOMPARE(*m_view->salesData(), sales);
    }

    void theDemoShopsProfitAndLoss()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody(), 30000);
        // The cached payload gives the expected texts, so the test checks how the body shows the
        // report and not the shop's arithmetic.
        const json data = stored(ReportsRepository::profitLossKey());
        QCOMPARE(m_view->profitBody()->netProfit()->value(), jsonTextForm(data["net_profit"]));
        QCOMPARE(m_view->profitBody()->salesValue()->text(), jsonTextForm(data["total_sales"]));
        QCOMPARE(m_view->profitBody()->expensesValue()->text(), jsonTextForm(data["total_expenses"]));
        QCOMPARE(m_view->profitBody()->miniChart()->bars().size(), 6);
        // this month's sales are the sales report's month
        click(m_view->desktopTabs()[0]);
        // The pill has not been touched yet, so the return asks for today again. The wait also
        // keeps that request apart from the month's below.
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        click(m_view->salesBody()->pill(QStringLiteral("month")));
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("month")), 30000);
        QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_sales"))->value(), jsonTextForm(data["total_sales"]));
        click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        shot(QStringLiteral("reports_profit_1280"));
        m_screen->resize({960, 700});
        QTRY_VERIFY(m_view->tabBar()->isVisible());
        shot(QStringLiteral("reports_profit_960"));
    }

    // ---- the charts ----------------------------------------------------------------------------

    void theSalesBars_data()
    {
        QTest::addColumn<json>("values");
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QList<bool>>("dark");
        // A height is the value's share of the highest, out of 100, and a bar is dark above 60.
        // With 30 as the highest, 10 gives 33.3 and is light, while 20 gives 66.7 and is dark.
        QTest::newRow("10, 30, 20") << json::array({10, 30, 20}) << QList<double>{100.0 / 3, 100, 200.0 / 3}
                                    << QList<bool>{false, true, true};
        // With no value above zero there is nothing to divide by, so each bar is a light stub of
        // 5.
        QTest::newRow("all zero") << json::array({0, 0}) << QList<double>{5, 5} << QList<bool>{false, false};
        QTest::newRow("all negative") << json::array({-3, -1}) << QList<double>{5, 5} << QList<bool>{false, false};
        // The limit itself is light: 60 of 100 stays light and 60.01 turns dark. The 3 is raised
        // to the least height of 5.
        QTest::newRow("60 is light, 3 is a stub") << json::array({60, 100, 3, 60.01}) << QList<double>{60, 100, 5, 60.01}
                                                  << QList<bool>{false, true, false, true};
        // The text "125.5" is read as a number and becomes the highest. "abc" and null count as
        // nothing and give stubs.
        QTest::newRow("texts") << json::array({"abc", "125.5", nullptr}) << QList<double>{5, 100, 5}
                               << QList<bool>{false, true, false};
    }

    void theSalesBars()
    {
        QFETCH(json, values);
        QFETCH(QList<double>, heights);
        QFETCH(QList<bool>, dark);
        json points = json::array();
        // The labels d0, d1 and so on carry the index, so a bar out of order is caught by its
        // label.
        for (std::size_t i = 0; i < values.size(); ++i)
            points.push_back({{"day", "d" + std::to_string(i)}, {"value", values[i]}});
        answer(kSales, json{{"data", {{"weekly_sales", points}}}});
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        const QList<BarChart::Bar> bars = m_view->salesBody()->weeklyChart()->chart()->bars();
        QCOMPARE(bars.size(), heights.size());
        for (int i = 0; i < bars.size(); ++i) {
            // Heights such as 100 / 3 have no exact binary form, so a tiny difference is allowed.
            QVERIFY2(qAbs(bars[i].height - heights[i]) < 1e-9, qPrintable(QString::number(bars[i].height)));
            QCOMPARE(bars[i].color, dark[i] ? QColor(0x1D, 0x4E, 0xD8) : QColor(0xE0, 0xE7, 0xFF));
            QCOMPARE(bars[i].label, QStringLiteral("d%1").arg(i));
        }
        // the first point stands at the start edge, the right one
        const BarChart *chart = m_view->salesBody()->weeklyChart()->chart();
        QVERIFY(chart->barRect(0).center().x() > chart->barRect(1).center().x());
    }

    // Totals as their text, unformatted; the first three best sellers in the order received, a
    // quantity only when it is a whole number, a line between rows but under the last.
    void theSalesFiguresAsReceived()
    {
        // Five products are sent and three may be shown. The third has no name and a quantity of
        // 7.0, which JSON keeps as a floating-point number.
        answer(kSales, json{{"data", {{"total_sales", 12.375}, {"total_paid", "1,200"}, {"total_remaining", nullptr},
                                      {"top_products", json::array({{{"name", "a"}, {"quantity", 7}},
                                                                    {{"name", "b"}, {"quantity", "7"}},
                                                                    {{"quantity", 7.0}},
                                                                    {{"name", "d"}, {"quantity", "7.5"}},
                                                                    {{"name", "e"}}})}}}});
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        SalesReportBody *sales = m_view->salesBody();
        QCOMPARE(sales->total(QStringLiteral("total_sales"))->value(), QStringLiteral("12.375"));
        // "1,200" is no number to a parser, yet it is shown as it came: the totals are not
        // converted on their way to the screen.
        QCOMPARE(sales->total(QStringLiteral("total_paid"))->value(), QStringLiteral("1,200"));
        QCOMPARE(sales->total(QStringLiteral("total_remaining"))->value(), QStringLiteral("0"));
        using Row = QPair<QString, QString>;
        // The number 7 and the text "7" both give 7. The 7.0 gives 0, the missing name is replaced
        // by the word for a product, and "d" and "e" are left out.
        QCOMPARE(sales->topProductRows(), (QList<Row>{{"a", "7 قطعة"}, {"b", "7 قطعة"}, {"منتج", "0 قطعة"}}));
        // Three rows have two lines between them.
        QCOMPARE(sales->findChildren<QWidget *>(QStringLiteral("sales_top_product_separator")).size(), 2);
        QVERIFY(!sales->noProductsText()->isVisible());

        // 7.0 and the text 7.5 are no whole numbers
        answer(kSales, json{{"data", {{"top_products", json::array({{{"name", "d"}, {"quantity", "7.5"}}})}}}});
        // Another period is chosen to send a new request, which takes the reply scripted above.
        click(sales->pill(QStringLiteral("week")));
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("week")), 30000);
        QCOMPARE(m_view->salesBody()->topProductRows(), (QList<Row>{{"d", "0 قطعة"}}));
        // A single row is also the last one, so it has no line under it.
        QCOMPARE(m_view->salesBody()->findChildren<QWidget *>(QStringLiteral("sales_top_product_separator")).size(), 0);
    }

    // Below the desktop width the chart has no arrows, and a month of days is wider than the box:
    // a mouse moves it all the same, by a drag (the bars follow the pointer) or by Shift and the
    // wheel (turning down brings the later days, which stand further left, into view).
    void theChartMovesUnderTheMouse()
    {
        json points = json::array();
        // Thirty days make the chart wider than its box at this window size; with fewer there
        // might be nothing to scroll.
        for (int day = 1; day <= 30; ++day)
            points.push_back({{"day", std::to_string(day)}, {"value", day}});
        answer(kSales, json{{"data", {{"weekly_sales", points}}}});
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        WeeklyBarChart *chart = m_view->salesBody()->weeklyChart();
        QVERIFY(!chart->forwardArrow()->isVisible());
        QWidget *viewport = chart->scrollArea()->viewport();
        // The range of the scroll bar is known after the layout, so it is waited for. With a
        // maximum of 0 the drag below could not move anything.
        QTRY_VERIFY(chart->scrollArea()->horizontalScrollBar()->maximum() > 0);
        // The place of the first bar is measured in the viewport and not read from the scroll bar,
        // so the checks speak of what the user sees, whichever way the scroll values run in a
        // right-to-left layout.
        const auto firstBarX = [&] { return chart->chart()->mapTo(viewport, chart->chart()->barRect(0).center().toPoint()).x(); };
        // The events are built by hand so that each move can say that the left button is held.
        // sendEvent delivers them at once, so the result can be read on the next line.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };

        const int before = firstBarX();
        const QPoint from(viewport->width() / 2, viewport->height() / 2);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
        // The second move is again measured from the press, so the pointer has gone 100 in all and
        // not 150.
        send(QEvent::MouseMove, from + QPoint(100, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(100, 0), Qt::LeftButton, Qt::NoButton);
        // The bars follow the pointer one to one: 100 to the right for the pointer is 100 to the
        // right for the first bar.
        QCOMPARE(firstBarX(), before + 100);

        // The pixel delta is left empty and the angle delta is -120, one notch of a common wheel
        // turned down.
        QWheelEvent wheel(QPointF(from), viewport->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        // The drag's 100 are still in force and the notch adds 60 in the same direction.
        QCOMPARE(firstBarX(), before + 160);
    }

    // The highest month reaches 60 and a month without sales is a stub of 5 on the base line,
    // dark (the last month solid, the others at 20 %). A month at a loss hangs below the line in
    // red: with losses, the 60 units go to the highest gain and the deepest loss in proportion,
    // at least 5 to each side.
    void theMonthsBars_data()
    {
        QTest::addColumn<json>("values");
        QTest::addColumn<QList<double>>("heights");  // below the base line when negative
        // Without a loss the highest month takes the full 60, so half as much gives 30.
        QTest::newRow("100, 50") << json::array({100, 50}) << QList<double>{60, 30};
        QTest::newRow("0, 0, 0") << json::array({0, 0, 0}) << QList<double>{5, 5, 5};
        // The gain of 200 and the loss of 40 share the 60 units by 240: 200 gives 50 and 40 gives
        // 10, written as -10 because it hangs below the line.
        QTest::newRow("200, -40") << json::array({200, -40}) << QList<double>{50, -10};
        QTest::newRow("texts") << json::array({"250.5", "abc", nullptr}) << QList<double>{60, 5, 5};
        // 150 and 50 share the 60 as 45 and 15. The empty month is still a stub of 5 above the
        // line.
        QTest::newRow("a loss between a gain and an empty month") << json::array({150, -50, 0}) << QList<double>{45, -15, 5};
        QTest::newRow("a loss as text, last") << json::array({150, "-50"}) << QList<double>{45, -15};
        // The side of the gains keeps its 5 though no month gained, so the deepest loss gets 55.
        // The loss of 20 is a quarter of 80 and gets 13.75.
        QTest::newRow("losses only") << json::array({-20, -80, 0}) << QList<double>{-13.75, -55, 5};
        // In proportion the loss would get less than a thousandth of a unit. It is raised to 5,
        // and the gain gives way from 60 to 55.
        QTest::newRow("a cent's loss beside a large gain") << json::array({1000, -0.01}) << QList<double>{55, -5};
    }

    void theMonthsBars()
    {
        QFETCH(json, values);
        QFETCH(QList<double>, heights);
        json months = json::array();
        for (std::size_t i = 0; i < values.size(); ++i)
            months.push_back({{"month", "m" + std::to_string(i)}, {"value", values[i]}});
        months.push_back({{"value", nullptr}});
        months.erase(months.size() - 1);
        answer(kProfit, json{{"data", {{"monthly_chart", months}}}});
        open();
        // The tab is clicked without waiting for today's sales. The wait below therefore asks for
        // a profit body as well as for no running handler.
        click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody(), 30000);
        const QList<BarChart::Bar> bars = m_view->profitBody()->miniChart()->bars();
        QCOMPARE(bars.size(), heights.size());
        for (int i = 0; i < bars.size(); ++i) {
            QVERIFY2(qAbs(bars[i].height - heights[i]) < 1e-9, qPrintable(QString::number(bars[i].height)));
            const bool last = i + 1 == bars.size();
            // The colour goes by the sign of the height. For a month before the last it is used
            // with an alpha of 51, which is 20 % of 255.
            const QColor ink = heights[i] < 0 ? QColor(0xEF, 0x44, 0x44) : QColor(0x1A, 0x1A, 0x2E);
            QCOMPARE(bars[i].color, last ? ink : QColor(ink.red(), ink.green(), ink.blue(), 51));
            QCOMPARE(bars[i].boldLabel, last);
        }
        // isHidden() asks about the text's own flag and not about its parents, so the check does
        // not depend on the window being on screen.
        QVERIFY(m_view->profitBody()->emptyChartText()->isHidden());
    }

    // On screen, at both sizes: October's loss hangs below the line the other months stand on,
    // in red, and never reaches the month names; an empty month stays a stub on the line.
    void aMonthAtALossIsDrawnAsALoss_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    void aMonthAtALossIsDrawnAsALoss()
    {
        QFETCH(QSize, size);
        // The best month is 620 and the deepest loss 146.79, together 766.79. Of the 60 units
        // about 48.5 go above the line and 11.5 below it, well over the stub of 5.
        answer(kProfit, json{{"data", {{"net_profit", 240.5},
                                       {"monthly_chart", {{{"month", "آب"}, {"value", 620}},
                                                          {{"month", "أيلول"}, {"value", 0}},
                                                          {{"month", "تشرين الأول"}, {"value", -146.79}},
                                                          {{"month", "تشرين الثاني"}, {"value", 310.25}}}}}}});
        open(size);
        // selectTab() works at both sizes, whereas the strip is there in the wide window alone.
        m_view->selectTab(ReportsView::profitsTab);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody() && m_view->profitBody()->isVisible(), 30000);
        BarChart *chart = m_view->profitBody()->miniChart();
        // The geometry read below has no meaning until the chart is laid out and has a width.
        QTRY_VERIFY(chart->isVisible() && chart->width() > 0);
        const double base = chart->baseLine();
        const QRectF gain = chart->barRect(0), empty = chart->barRect(1), loss = chart->barRect(2);
        // Half a unit is allowed for rounding when the bars' edges are compared with the base
        // line.
        QVERIFY2(qAbs(gain.bottom() - base) < 0.5 && qAbs(empty.bottom() - base) < 0.5, qPrintable(QString::number(base)));
        QVERIFY2(qAbs(loss.top() - base) < 0.5, qPrintable(QString::number(loss.top())));
        QVERIFY(loss.height() > empty.height());  // -146.79 of 620 is more than a stub
        // The room below the line has to hold the whole loss, or it would be cut off at the
        // chart's edge.
        QVERIFY(loss.bottom() <= chart->height());
        // the pixels: red below the line where the loss hangs, nothing there under the empty month
        const QImage picture = chart->grab().toImage();
        // The grabbed picture is in device pixels while barRect() is in widget units, so each
        // point is scaled before its pixel is read.
        const double ratio = picture.devicePixelRatio();
        const auto pixel = [&](QPointF at) { return picture.pixelColor((at * ratio).toPoint()); };
        shot(QStringLiteral("reports_profit_loss_month_%1").arg(size.width()));
        // (a month before the last is drawn lighter: red at 20 %, on white)
        const QColor lossInk = pixel(QPointF(loss.center().x(), loss.top() + loss.height() * 0.6));
        // Red is tested by its lead over green and blue and not by an exact colour. The loss
        // colour at 20 % on white comes to about (252, 218, 218), a lead of some 34.
        QVERIFY2(lossInk.red() - lossInk.green() > 25 && lossInk.red() - lossInk.blue() > 20, qPrintable(lossInk.name()));
        const QColor background = pixel(QPointF(1, 1));  // beside the bars, above the line
        // The same depth below the line is looked at under the empty month. A stub drawn
        // downwards, or a loss drawn in the wrong column, would differ from the background there.
        QCOMPARE(pixel(QPointF(empty.center().x(), base + loss.height() * 0.6)), background);
    }

    // Each bar of the sales chart and of the profits chart reaches the accessibility tree on its
    // own, with its label and its value, where it stands.
    void eachBarIsReadOnItsOwn_data()
    {
        QTest::addColumn<bool>("profits");
        QTest::addColumn<QStringList>("said");
        // A bar is read as its label, a dollar sign and its value. A day without sales is read
        // too, with 0, although it is drawn as a stub of 5.
        QTest::newRow("sales") << false << QStringList{"السبت $ 120.5", "الأحد $ 0", "الاثنين $ 75"};
        QTest::newRow("profits") << true << QStringList{"كانون الثاني $ 300", "شباط $ 1250.25"};
    }
    void eachBarIsReadOnItsOwn()
    {
        QFETCH(bool, profits);
        QFETCH(QStringList, said);
        if (profits)
            answer(kProfit, json{{"data", {{"monthly_chart", {{{"month", "كانون الثاني"}, {"value", 300}},
                                                              {{"month", "شباط"}, {"value", 1250.25}}}}}}});
        else
            answer(kSales, json{{"data", {{"weekly_sales", {{{"day", "السبت"}, {"value", 120.5}},
                                                            {{"day", "الأحد"}, {"value", 0}},
                                                            {{"day", "الاثنين"}, {"value", 75}}}}}}});
        open();
        if (profits)
            click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && (profits ? m_view->profitBody() != nullptr : m_view->salesBody() != nullptr),
                                 30000);
        BarChart *chart = profits ? m_view->profitBody()->miniChart() : m_view->salesBody()->weeklyChart()->chart();
        // The numbers of bars must agree before the loop below uses said and the chart with one
        // index.
        QTRY_COMPARE(chart->bars().size(), said.size());
        // Qt makes the interface on request and keeps it, so it is not deleted here.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(chart);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Chart);
        QCOMPARE(node->childCount(), said.size());
        for (int i = 0; i < said.size(); ++i) {
            QAccessibleInterface *bar = node->child(i);
            QVERIFY(bar && bar->isValid());
            QCOMPARE(bar->text(QAccessible::Name), said[i]);
            // A screen reader walks the tree both ways, so the child has to lead back to the chart
            // and the chart has to find the child at the same index.
            QCOMPARE(bar->parent(), node);
            QCOMPARE(node->indexOfChild(bar), i);
            // barRect() is relative to the chart and the accessible rectangle is on the screen, so
            // the bar is moved by the chart's global origin. The centre alone is checked, which
            // leaves room for rounding at the edges.
            const QRectF drawn = chart->barRect(i).translated(chart->mapToGlobal(QPoint(0, 0)));
            QVERIFY(bar->rect().contains(drawn.center().toPoint()));
        }
    }

    // ---- missing figures -----------------------------------------------------------------------

    void missingFiguresShowZero()
    {
        // One total is null and the other two are missing: both cases have to read as 0.
        answer(kSales, json{{"data", {{"total_sales", nullptr}}}});
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        SalesReportBody *sales = m_view->salesBody();
        for (const char *key : {"total_sales", "total_paid", "total_remaining"})
            QCOMPARE(sales->total(QLatin1String(key))->value(), QStringLiteral("0"));
        QVERIFY(sales->weeklyChart()->emptyText()->isVisible());
        QCOMPARE(sales->weeklyChart()->emptyText()->text(), QStringLiteral("لا تتوفر بيانات للمخطط"));
        QVERIFY(sales->noProductsText()->isVisible());
        QCOMPARE(sales->noProductsText()->text(), QStringLiteral("لا توجد منتجات مباعة في هذه الفترة"));
        // desktop-wide the arrows are there, and with nothing to scroll do nothing
        QVERIFY(sales->weeklyChart()->forwardArrow()->isVisible());
        click(sales->weeklyChart()->forwardArrow());
        // An arrow clicked with nothing to scroll must leave the bar at 0 and not push it past its
        // range.
        QCOMPARE(sales->weeklyChart()->scrollArea()->horizontalScrollBar()->value(), 0);
        shot(QStringLiteral("reports_sales_empty_1280"));

        // The sales tab's figures stay in their slot, so each tab's empty reply is scripted just
        // before that tab is first opened.
        answer(kProfit, json{{"data", {{"net_profit", nullptr}}}});
        click(m_view->desktopTabs()[1]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody(), 30000);
        QCOMPARE(m_view->profitBody()->netProfit()->value(), QStringLiteral("0"));
        QCOMPARE(m_view->profitBody()->salesValue()->text(), QStringLiteral("0"));
        QCOMPARE(m_view->profitBody()->expensesValue()->text(), QStringLiteral("0"));
        QVERIFY(m_view->profitBody()->emptyChartText()->isVisible());
        QCOMPARE(m_view->profitBody()->emptyChartText()->text(), QStringLiteral("لا توجد بيانات مخطط حالياً"));
        shot(QStringLiteral("reports_profit_empty_1280"));

        answer(kInventory, json{{"data", {{"products", nullptr}}}});
        click(m_view->desktopTabs()[2]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->inventoryBody(), 30000);
        InventoryReportBody *inventory = m_view->inventoryBody();
        // The inventory writes a missing figure with the Arabic zero "٠", while a real 0 in the
        // data is shown as "0"; inventoryRowsReadTheirKeys has both side by side.
        QCOMPARE(inventory->piecesText(), QStringLiteral("٠ قطعة"));
        QCOMPARE(inventory->valueText(), QStringLiteral("$ ٠"));
        QVERIFY(!inventory->showsLowStock());
        QVERIFY(inventory->showsNoProducts());
        QCOMPARE(inventory->rowCount(), 0);
        shot(QStringLiteral("reports_inventory_empty_1280"));

        // The list holds one customer without any field, so the row is there and each of its texts
        // is a default.
        answer(kCustomers, json{{"data", {{"customers", {{"data", json::array({json::object()})}}}}}});
        click(m_view->desktopTabs()[3]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        DebtsReportBody *debts = m_view->debtsBody();
        // The last text is the initial, here the first letter of the words shown for a missing
        // name.
        QCOMPARE(debts->rowTexts(0), (QStringList{"اسم مجهول", "لا يوجد رقم", "٠", "ا"}));
        QCOMPARE(debts->totalText(), QStringLiteral("0$ "));
    }

    // Every tab with an empty report, then with the back end gone and nothing kept, in both window
    // forms: the words for no data, and the notice of the failure over the empty bodies.
    void theEmptyAndFailedTabs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280") << QSize(1280, 800);
        QTest::newRow("960") << QSize(960, 700);
    }

    void theEmptyAndFailedTabs()
    {
        QFETCH(QSize, size);
        const QString suffix = QString::number(size.width());
        // The tab is chosen by whichever control this width shows. The strip's buttons are not
        // used while the tab bar is visible, since a user could not reach them.
        const auto go = [&](int tab) {
            if (m_view->tabBar()->isVisible())
                m_view->tabBar()->setCurrentIndex(tab);
            else
                click(m_view->desktopTabs()[tab]);
        };
        // The key is there and its value is null: that makes an accepted but empty report. A map
        // without one of the report's own keys would be refused and end as a failure.
        answer(kSales, json{{"data", {{"total_sales", nullptr}}}});
        open(size);
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        QVERIFY(m_view->salesBody()->noProductsText()->isVisible());
        shot(QStringLiteral("reports_sales_nothing_%1").arg(suffix));
        answer(kProfit, json{{"data", {{"net_profit", nullptr}}}});
        go(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->profitBody(), 30000);
        QVERIFY(m_view->profitBody()->emptyChartText()->isVisible());
        shot(QStringLiteral("reports_profit_nothing_%1").arg(suffix));
        answer(kInventory, json{{"data", {{"products", nullptr}}}});
        go(2);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->inventoryBody(), 30000);
        QVERIFY(m_view->inventoryBody()->showsNoProducts());
        shot(QStringLiteral("reports_inventory_nothing_%1").arg(suffix));
        answer(kCustomers, json{{"data", {{"total_debts", nullptr}}}});
        go(3);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        QVERIFY(m_view->debtsBody()->showsNoData());
        shot(QStringLiteral("reports_debts_nothing_%1").arg(suffix));
        // A report without figures is no failure, so none of the four tabs may have raised a
        // notice.
        QVERIFY(m_screen->notices().isEmpty());

        // The first screen is closed before the paths go down and the cache is emptied, so none of
        // its requests can mix with those of the second.
        m_screen.reset();
        for (const QString &path : {kSales, kProfit, kInventory, kCustomers, kSuppliers})
            m_shop->goOffline(path);
        awaitTask(DatabaseHelper::instance().clearAll());  // nothing kept from the empty reports
        open(size);
        const QString failed = QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً");
        // The error state alone is not enough: the sales body must also have replaced the spinner.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && std::holds_alternative<ReportsError>(m_view->bloc()->state()) && m_view->salesBody(), 30000);
        QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_sales"))->value(), QStringLiteral("0"));
        shot(QStringLiteral("reports_sales_failed_%1").arg(suffix));
        for (int tab : {1, 2, 3}) {
            go(tab);
            // The error of the tab before may still be the current state, so the wait also asks
            // that no handler runs and that this tab's own spinner is gone.
            QTRY_VERIFY_WITH_TIMEOUT(idle() && std::holds_alternative<ReportsError>(m_view->bloc()->state())
                                         && !m_view->showsSpinner(tab), 30000);
            // The list is indexed by the tab, so it starts with an empty text in the place of the
            // sales.
            shot(QStringLiteral("reports_%1_failed_%2").arg(QStringList{"", "profit", "inventory", "debts"}[tab], suffix));
        }
        // (a desktop window stacks its notices; a narrower one shows the last snack bar)
        QVERIFY(m_screen->notices().contains(failed));
        QVERIFY(m_view->debtsBody()->showsNoData());
    }

    // The first request fails with nothing cached: the sales body over an empty map, one notice.
    void aFirstFailureShowsTheEmptyBodyAndOneNotice()
    {
        m_shop->goOffline(kSales);
        open({960, 700});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ReportsError>(m_view->bloc()->state()) && m_view->salesBody(), 30000);
        // The whole list is compared, so a second notice for the same failure would be seen.
        QCOMPARE(m_screen->notices(), QStringList{QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً")});
        QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_sales"))->value(), QStringLiteral("0"));
        // The zeros are drawn over an empty map. The failed fetch leaves no report behind, so
        // later code can still tell "nothing yet" from a report of zeros.
        QVERIFY(!m_view->salesData());
        shot(QStringLiteral("reports_sales_error_960"));
    }

    // ---- the inventory -------------------------------------------------------------------------

    void theInventoryPagesToItsEnd()
    {
        open();
        click(m_view->desktopTabs()[2]);
        // Checked straight after the click, before the event loop has run again and a reply could
        // have come in.
        QVERIFY(m_view->showsSpinner(ReportsView::inventoryTab));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->inventoryBody(), 30000);
        InventoryReportBody *inventory = m_view->inventoryBody();
        // Page 1 is read from the cache before any paging and is the reference for the totals to
        // the end of the test.
        const json first = stored(ReportsRepository::inventoryKey(1));
        QVERIFY(first.is_object());
        QCOMPARE(inventory->valueText(), QStringLiteral("$ ") + jsonTextForm(fieldOf(first, "total_value")));
        QCOMPARE(inventory->piecesText(), jsonTextForm(fieldOf(first, "total_items")) + QStringLiteral(" قطعة"));
        // the stock's value is the home tab's
        const std::optional<double> stockValue = valueAs<double>(fieldOf(first, "total_value"));
        const std::optional<double> homeValue =
            valueAs<double>(fieldOf(fieldOf(backend().shop().dashboard(), "cards"), "inventory_value"));
        QVERIFY(stockValue && homeValue);
        QCOMPARE(*stockValue, *homeValue);
        QVERIFY(inventory->showsLowStock());
        QCOMPARE(inventory->lowStockLines().size(), qsizetype(fieldOf(first, "low_stock").size()));
        QCOMPARE(inventory->rowTexts(0).value(0),
                 QString::fromStdString(valueAs<std::string>(fieldOf(itemOf(fieldOf(first, "products"), 0), "name")).value_or("?")));
        shot(QStringLiteral("reports_inventory_1280"));

        const int products = int(backend().shop().collection("products").size());
        LazyListView *list = inventory->list();
        // QTRY runs this lambda again and again. Each turn scrolls to the present end, which asks
        // for the next page, until the loaded state says that none is left.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            const auto *loaded = std::get_if<InventoryLoaded>(&m_view->bloc()->state());
            return loaded && !loaded->hasMore && !loaded->isLoadingMore && idle();
        }(), 60000);
        QCOMPARE(m_view->inventoryBody(), inventory);  // the same body all along
        // All the products are there once: a page added twice or skipped would change the count.
        QCOMPARE(inventory->rowCount(), products);
        QCOMPARE(list->count(), products);
        // the totals stay page 1's
        QCOMPARE(inventory->valueText(), QStringLiteral("$ ") + jsonTextForm(first["total_value"]));
        shot(QStringLiteral("reports_inventory_end_1280"));
        m_screen->resize({960, 700});
        // Back to the top, so the picture shows the totals and the first rows and not the end of
        // the list.
        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(m_view->tabBar()->isVisible());
        shot(QStringLiteral("reports_inventory_960"));
    }

    void inventoryRowsReadTheirKeys()
    {
        answer(kInventory, json{{"data", {{"products", json::array({
            {{"name", "a"}, {"qty", 0}, {"stock_value", 250}, {"price", 10}},
            {{"name", "b"}, {"quantity", 4}, {"price", 10}},
            {{"name", "c"}}})},
            {"low_stock", json::array({{{"quantity", 3}}, {{"name", "x"}, {"qty", 2}}})}}}});
        open();
        click(m_view->desktopTabs()[2]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->inventoryBody(), 30000);
        InventoryReportBody *inventory = m_view->inventoryBody();
        // qty 0 is a real figure and is shown as "0". stock_value wins over price, so the row
        // shows 250 and not 10.
        QCOMPARE(inventory->rowTexts(0), (QStringList{"a", "0", "250"}));
        // Here the count comes from "quantity" and, with no stock_value, the amount falls back to
        // the price.
        QCOMPARE(inventory->rowTexts(1), (QStringList{"b", "4", "10"}));
        QCOMPARE(inventory->rowTexts(2), (QStringList{"c", "٠", "٠"}));
        // The warnings take their count from either "quantity" or "qty", and a product without a
        // name is called unknown.
        QCOMPARE(inventory->lowStockLines(),
                 (QStringList{"منتج غير معروف — باقي ٠ قطع فقط", "x — باقي 2 قطع فقط"}));
    }

    // A failed next page is told by a notice and keeps the reader's place: the rows shown stay,
    // the list stays where it was, and the next scroll asks for the same page again.
    void aFailedNextPageKeepsTheReadersPlace_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("inventory") << int(ReportsView::inventoryTab);
        QTest::newRow("customer debts") << int(ReportsView::debtsTab);
    }

    void aFailedNextPageKeepsTheReadersPlace()
    {
        QFETCH(int, tab);
        const bool inventoryTab = tab == ReportsView::inventoryTab;
        const QString path = inventoryTab ? kInventory : kCustomers;
        // The inventory has enough products of its own. The debtors are added so that a third page
        // exists to be asked for; each has a debt above zero, from 5 to 44.
        if (!inventoryTab) {
            // three pages of debtors (the back end's pages hold 20)
            for (int i = 0; i < 40; ++i)
                backend().shop().insert("customers", json{{"name", "زبون " + std::to_string(i)},
                                                          {"phone", "0999"}, {"debt", 5.0 + i}});
        }
        // The fault is sticky and bound to page=3: each request for that page fails, however often
        // it is sent, while pages 1 and 2 come from the shop as usual.
        Fault down = Fault::sticky(Fault::reply(R"({"message": "boom"})", 500));
        down.whenQuery = qMakePair(QStringLiteral("page"), QStringLiteral("3"));
        backend().script("GET", path, down);
        open();
        click(m_view->desktopTabs()[tab]);
        // The cast gives both branches of the conditional one pointer type, which the two
        // unrelated bodies would not have by themselves.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && (inventoryTab ? static_cast<QWidget *>(m_view->inventoryBody()) : m_view->debtsBody()), 30000);
        LazyListView *list = inventoryTab ? m_view->inventoryBody()->list() : m_view->debtsBody()->list();
        // Gives 0 while a page is loading or when another state stands, so a comparison with 1 or
        // 2 holds for a settled list alone.
        const auto page = [&] {
            const ReportsState &state = m_view->bloc()->state();
            if (const auto *inventory = std::get_if<InventoryLoaded>(&state))
                return inventory->isLoadingMore ? 0 : inventory->currentPage;
            if (const auto *debts = std::get_if<DebtsLoaded>(&state))
                return debts->isLoadingMore ? 0 : debts->currentPage;
            return 0;
        };
        // page 2 in: more rows than page 1's are shown
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            // The list is scrolled while page 1 is the last one in and no longer. A further scroll
            // with page 2 shown would ask for page 3 before the count is checked.
            if (page() == 1)
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            return page() == 2 && idle();
        }(), 30000);
        // Two pages of 20 rows.
        QCOMPARE(list->count(), 40);
        // to the end: page 3 fails
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // The place is read after the scroll, so it is the end of the 40 rows, where the reader
        // waits for page 3.
        const int place = list->verticalScrollBar()->value();
        QVERIFY(place > 0);
        // Three answers are pages 1 and 2 and the failed page 3. More are allowed for, as the page
        // may be asked for again. page() == 2 shows that the state went back to the last page that
        // came in.
        QTRY_VERIFY_WITH_TIMEOUT(backend().answeredCount(path) >= 3 && idle() && page() == 2, 30000);
        QTRY_COMPARE(m_screen->notices(), QStringList{QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً")});
        // A list rebuilt after the failure would lose its place in a later layout, so pending
        // events are handled before the place is compared.
        QCoreApplication::processEvents();
        QCOMPARE(list->count(), 40);
        QCOMPARE(list->verticalScrollBar()->value(), place);
        shot(inventoryTab ? QStringLiteral("reports_inventory_failed_page_1280") : QStringLiteral("reports_debts_failed_page_1280"));
    }

    // ---- the debts -----------------------------------------------------------------------------

    void theDebtsOfCustomersAndSuppliers()
    {
        open();
        click(m_view->desktopTabs()[3]);
        QVERIFY(m_view->showsSpinner(ReportsView::debtsTab));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        DebtsReportBody *debts = m_view->debtsBody();
        const json customers = stored(ReportsRepository::customerDebtsKey(1));
        QCOMPARE(debts->title(), QStringLiteral("ديون الزبائن"));
        QCOMPARE(debts->caption(), QStringLiteral("إجمالي الديون لنا"));
        const std::optional<double> storedTotal = valueAs<double>(fieldOf(customers, "total_debts"));
        QVERIFY(storedTotal);
        // The total is shown rounded to a whole number, so the expected text goes through the same
        // function.
        QCOMPARE(debts->totalText(), DebtsReportBody::wholeTotal(*storedTotal) + QStringLiteral("$ "));
        // the total is the customers' debts on the customers' screen
        double debtSum = 0;
        int debtors = 0;
        for (const json &customer : backend().shop().collection("customers")) {
            // Just debts above zero count. A customer with 0 or with money in his favour is no
            // debtor and must not lower the total.
            debtSum += customer["debt"].get<double>() > 0 ? customer["debt"].get<double>() : 0;
            debtors += customer["debt"].get<double>() > 0 ? 1 : 0;
        }
        QCOMPARE(debts->totalText(), DebtsReportBody::wholeTotal(debtSum) + QStringLiteral("$ "));
        QVERIFY(debts->list()->isGridMode());
        shot(QStringLiteral("reports_debts_customers_1280"));

        // the next pages as the list nears its end; the count grows, the total stays
        LazyListView *list = debts->list();
        // The lambda scrolls to the end at each turn until no page is left, so the count below is
        // that of the full list.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            const auto *loaded = std::get_if<DebtsLoaded>(&m_view->bloc()->state());
            return loaded && !loaded->hasMore && idle();
        }(), 30000);
        QCOMPARE(debts->countText(), QStringLiteral("%1 زبون").arg(debtors));

        click(debts->suppliersButton());
        // The switch shows the spinner at once, so the customers' rows are never seen under the
        // suppliers' choice.
        QVERIFY(m_view->showsSpinner(ReportsView::debtsTab));
        // showsSuppliers() is part of the wait because a debts body was already there before the
        // click.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody() && m_view->debtsBody()->showsSuppliers(), 30000);
        debts = m_view->debtsBody();
        // For suppliers the sign is the other way round: a balance below zero is what the shop
        // owes, so those are the ones counted.
        int owed = 0;
        for (const json &supplier : backend().shop().collection("suppliers"))
            owed += supplier["balance"].get<double>() < 0 ? 1 : 0;
        QCOMPARE(debts->title(), QStringLiteral("ديون الموردين"));
        QCOMPARE(debts->caption(), QStringLiteral("مطلوب للموردين"));
        QCOMPARE(debts->countText(), QStringLiteral("%1 مورد").arg(owed));
        // the largest balance first, as the suppliers' screen shows it
        QCOMPARE(debts->rowTexts(0)[2], QStringLiteral("328.91"));
        shot(QStringLiteral("reports_debts_suppliers_1280"));
        m_screen->resize({960, 700});
        QTRY_VERIFY(m_view->tabBar()->isVisible());
        // Below the desktop width the cards become a plain list. The form follows the layout, so
        // it is waited for.
        QTRY_VERIFY(!m_view->debtsBody()->list()->isGridMode());
        shot(QStringLiteral("reports_debts_suppliers_960"));
        click(m_view->debtsBody()->customersButton());
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody() && !m_view->debtsBody()->showsSuppliers(), 30000);
        shot(QStringLiteral("reports_debts_customers_960"));
    }

    // The number of people is the one the reply gives for the whole list, not the rows loaded so
    // far (page 1 holds ten of them); a reply that gives none says the figure covers the rows
    // shown while more may follow.
    void theDebtsCountIsTheWholeList_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(960, 700);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void theDebtsCountIsTheWholeList()
    {
        QFETCH(QSize, size);
        int debtors = 0;
        for (const json &customer : backend().shop().collection("customers"))
            debtors += customer["debt"].get<double>() > 0 ? 1 : 0;
        // This guards the test itself: with few debtors page 1 would be the whole list, and the
        // number of rows could not be told from the number of people.
        QVERIFY(debtors > 20);
        open(size);
        m_view->selectTab(ReportsView::debtsTab);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        const auto *loaded = std::get_if<DebtsLoaded>(&m_view->bloc()->state());
        QVERIFY(loaded && loaded->hasMore);
        // The rows loaded are fewer than the debtors, so the count compared next can come from the
        // reply alone.
        QVERIFY(int(loaded->parsedDebtsList.size()) < debtors);
        QCOMPARE(m_view->debtsBody()->countText(), QStringLiteral("%1 زبون").arg(debtors));
        shot(QStringLiteral("reports_debts_count_%1x%2").arg(size.width()).arg(size.height()));

        json rows = json::array();
        for (int i = 1; i <= 10; ++i)
            rows.push_back({{"id", i}, {"name", "زبون " + std::to_string(i)}, {"balance", 5}});
        // This reply has a total of debts but no number of people, which is the case where the
        // text has to speak of the rows shown.
        answer(kCustomers, json{{"data", {{"customers", {{"data", rows}}}, {"total_debts", 50}}}});
        // Choosing the customers again sends a new request although they are already shown.
        m_view->debtsBody()->customersButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle() && std::holds_alternative<DebtsLoaded>(m_view->bloc()->state()), 30000);
        // The pointer looks into the bloc's state, which has changed since it was taken, so it is
        // fetched anew.
        loaded = std::get_if<DebtsLoaded>(&m_view->bloc()->state());
        // (a desktop grid that ten cards do not fill asks for the next pages by itself, to the end
        // of the list: then the rows are the whole list)
        const QString rowsShown = QStringLiteral("%1 زبون").arg(loaded->parsedDebtsList.size());
        // With more to come the text says that these are the rows shown; once the list is
        // complete, the number of rows stands alone.
        QCOMPARE(m_view->debtsBody()->countText(), loaded->hasMore ? QStringLiteral("المعروض ") + rowsShown : rowsShown);
        // Ten rows fill the narrow window, so no further page is asked for and the first of the
        // two texts is certain to be checked there.
        if (size.width() < 1100)
            QVERIFY(loaded->hasMore);
    }

    void theDebtsGridFollowsTheWindow()
    {
        open();
        click(m_view->desktopTabs()[3]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        QVERIFY(m_view->debtsBody()->list()->isGridMode());
        // The columns follow the inner width of the list and not the width of the window, which
        // also holds the rest of the screen.
        QCOMPARE(m_view->debtsBody()->list()->columnCount(), ResponsiveLayout::gridColumnsForWidth(m_view->debtsBody()->list()->contentsRect().width()));
        QVERIFY(m_view->debtsBody()->findChild<AccountTile *>(QStringLiteral("debt_row_0")));
        // A half is rounded away from zero: 234.5 gives 235 and 0.5 gives 1, where rounding to the
        // even number would give 234 and 0.
        QCOMPARE(DebtsReportBody::wholeTotal(234.5), QStringLiteral("235"));
        QCOMPARE(DebtsReportBody::wholeTotal(99.4), QStringLiteral("99"));
        QCOMPARE(DebtsReportBody::wholeTotal(0.5), QStringLiteral("1"));
        // -0.4 rounds to a negative zero in floating point, and the text must not show its minus
        // sign.
        QCOMPARE(DebtsReportBody::wholeTotal(-0.4), QStringLiteral("0"));
    }

    // A desktop card is a row with the initial at the start and the amount at the end, a small "$"
    // under it; a list row has the amount alone at the start and the initial at the end. The cards
    // stand on the screen's page, so the room under a short grid is the page and no white sheet.
    void theDebtsCardsOnThePage()
    {
        open();
        click(m_view->desktopTabs()[3]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        click(m_view->debtsBody()->suppliersButton());
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody() && m_view->debtsBody()->showsSuppliers(), 30000);
        DebtsReportBody *debts = m_view->debtsBody();
        // The list makes its tiles as they come into view, so the first one is waited for.
        QTRY_VERIFY(debts->findChild<AccountTile *>(QStringLiteral("debt_row_0")));
        const auto *card = debts->findChild<AccountTile *>(QStringLiteral("debt_row_0"));
        QCOMPARE(card->shape(), AccountTile::Shape::row);
        QCOMPARE(card->content().amount, QStringLiteral("328.91"));
        QCOMPARE(card->content().label, QStringLiteral("$"));

        LazyListView *list = debts->list();
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);  // five suppliers: a short grid
        const QImage image = m_view->grab().toImage();
        // A point in the middle of the viewport, 4 above its lower edge and so below the last
        // card, given in the view's own coordinates because the picture is of the whole view.
        const QPoint below = list->viewport()->mapTo(m_view, QPoint(list->viewport()->width() / 2,
                                                                     list->viewport()->height() - 4));
        QCOMPARE(image.pixelColor(below), m_view->palette().color(QPalette::Window));

        m_screen->resize({960, 700});
        QTRY_VERIFY(!m_view->debtsBody()->list()->isGridMode());
        // The tile is looked up again at each try, since the change from grid to list may replace
        // it. The pointer used from here on is taken once the amount is there.
        QTRY_COMPARE(m_view->debtsBody()->findChild<AccountTile *>(QStringLiteral("debt_row_0"))->content().amount,
                     QStringLiteral("328.91"));
        auto *row = m_view->debtsBody()->findChild<AccountTile *>(QStringLiteral("debt_row_0"));
        QCOMPARE(row->shape(), AccountTile::Shape::amountFirstRow);
        QVERIFY(row->content().label.isEmpty());
        // a row's amount has no label under it: it stands at the start (the right), in the middle of
        // the row's height
        QTRY_VERIFY(row->isVisible() && row->width() > 300);
        const QImage tile = row->grab().toImage();
        // The range starts out inverted, so the first red pixel sets both ends and bottom stays at
        // -1 when there is none.
        int top = tile.height(), bottom = -1;
        for (int y = 0; y < tile.height(); ++y) {
            // Just the right third is searched, where the amount stands, so red elsewhere in the
            // row cannot move the result.
            for (int x = tile.width() * 2 / 3; x < tile.width(); ++x) {
                const QColor c = tile.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 120 && c.blue() < 120) {  // the amount's red ink
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        QVERIFY(bottom >= 0);
        // The middle of the red ink may be 3 pixels off the middle of the row, which leaves room
        // for the shape of the digits.
        QVERIFY2(qAbs((top + bottom) / 2.0 - tile.height() / 2.0) <= 3,
                 qPrintable(QStringLiteral("ink %1..%2 in %3").arg(top).arg(bottom).arg(tile.height())));
    }

    void debtRowsReadTheirKeys()
    {
        answer(kCustomers, json{{"data", {{"data", json::array({
            {{"supplier_name", "مورد"}, {"phone", "0911"}, {"balance", 0}, {"amount", 50}},
            {{"name", ""}, {"amount", 12.5}},
            {{"customer_name", "زبون"}}})}}}});
        open();
        click(m_view->desktopTabs()[3]);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        DebtsReportBody *debts = m_view->debtsBody();
        // The balance wins over the amount even when it is 0, so the row shows 0 and not 50.
        QCOMPARE(debts->rowTexts(0), (QStringList{"مورد", "0911", "0", "م"}));
        // Without a balance the amount is used. A name that is there but empty stays empty, and
        // its initial becomes a question mark; the words for an unknown name are for a missing
        // one.
        QCOMPARE(debts->rowTexts(1), (QStringList{"", "لا يوجد رقم", "12.5", "؟"}));
        QCOMPARE(debts->rowTexts(2)[0], QStringLiteral("زبون"));
        // The reply gives no number of people, so the three rows are counted.
        QCOMPARE(debts->countText(), QStringLiteral("3 زبون"));
    }

    // A failed suppliers' fetch with nothing kept: the fallback speaks of suppliers, and a pull
    // asks for the suppliers again.
    void aFailedSuppliersFetchFallsBackToSuppliers()
    {
        open({960, 700});
        m_view->selectTab(ReportsView::debtsTab);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && m_view->debtsBody(), 30000);
        // The customers were fetched before this, so their report is at hand. A fallback that
        // reached for it would show up in the checks on the title and the total.
        m_shop->goOffline(kSuppliers);
        click(m_view->debtsBody()->suppliersButton());
        QTRY_VERIFY_WITH_TIMEOUT(idle() && std::holds_alternative<ReportsError>(m_view->bloc()->state())
                                     && m_view->debtsBody(), 30000);
        DebtsReportBody *debts = m_view->debtsBody();
        // The customers' report is not kept on as the debts' data once the suppliers are chosen.
        QVERIFY(!m_view->debtsData());
        QVERIFY(debts->showsSuppliers());
        QCOMPARE(debts->title(), QStringLiteral("ديون الموردين"));
        QCOMPARE(debts->countText(), QStringLiteral("0 مورد"));
        QCOMPARE(debts->totalText(), QStringLiteral("0$ "));
        QVERIFY(debts->showsNoData());
        QVERIFY(m_screen->notices().contains(QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً")));
        shot(QStringLiteral("reports_debts_error_960"));
        // The count is taken before the pull, because the first, failed fetch may already have
        // raised it by more than one.
        const int before = backend().requestCount(kSuppliers);
        debts->refresher()->refresh();
        // (the network stack sends a dropped request once more: the count may step by two)
        QTRY_VERIFY_WITH_TIMEOUT(backend().requestCount(kSuppliers) > before, 30000);
        // The customers were asked for once, at the start: neither the failure nor the pull went
        // back to them.
        QCOMPARE(backend().requestCount(kCustomers), 1);
    }

    // With the back end gone every tab shows its last figures; one never fetched says so.
    void offlineEveryTabShowsItsLastFigures()
    {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        // Each tab is visited once while the back end answers, which is what fills the cache for
        // the second half.
        for (int tab : {1, 2, 3}) {
            click(m_view->desktopTabs()[tab]);
            QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_view->showsSpinner(tab), 30000);
        }
        const json sales = *m_view->salesData();
        // The screen is made anew, so the figures below come from the cache and not from the slots
        // of a view that had seen the replies.
        m_screen.reset();
        for (const QString &path : {kSales, kProfit, kInventory, kCustomers, kSuppliers})
            m_shop->goOffline(path);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        QCOMPARE(*m_view->salesData(), sales);
        for (int tab : {1, 2, 3}) {
            click(m_view->desktopTabs()[tab]);
            QTRY_VERIFY_WITH_TIMEOUT(idle() && !m_view->showsSpinner(tab), 30000);
            // One of the loaded states must stand: a copy from the cache counts as a report and
            // not as an error.
            QVERIFY(std::holds_alternative<ProfitLossLoaded>(m_view->bloc()->state())
                    || std::holds_alternative<InventoryLoaded>(m_view->bloc()->state())
                    || std::holds_alternative<DebtsLoaded>(m_view->bloc()->state()));
        }
        // the saved copies, said once for the whole screen
        const QString saved = QStringLiteral("تعذّر تحديث التقرير: المعروض نسخة محفوظة قد تكون قديمة");
        // Four tabs have fallen back to their copies by now, yet the list holds the notice once.
        QCOMPARE(m_screen->notices(), QStringList{saved});
        click(m_view->desktopTabs()[0]);
        QTRY_VERIFY_WITH_TIMEOUT(salesShown(QStringLiteral("today")), 30000);
        // The year was never fetched, so it has no copy and the request has to fail.
        click(m_view->salesBody()->pill(QStringLiteral("year")));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && std::holds_alternative<ReportsError>(m_view->bloc()->state()), 30000);
        QCOMPARE(m_screen->notices(), (QStringList{saved, QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً")}));
        // the last sales figures stay, under the pill of their own period: today's figures are
        // never shown as the year's
        QCOMPARE(m_view->salesBody()->total(QStringLiteral("total_sales"))->value(), jsonTextForm(sales["total_sales"]));
        QCOMPARE(m_view->selectedPeriod(), QStringLiteral("today"));
        QVERIFY(static_cast<ReportPill *>(m_view->salesBody()->pill(QStringLiteral("today")))->isChosen());
        QVERIFY(!static_cast<ReportPill *>(m_view->salesBody()->pill(QStringLiteral("year")))->isChosen());
        // and a pull asks again for the period shown
        const QStringList before = periodsAsked();
        auto *refresh = m_view->findChild<PullToRefresh *>(QStringLiteral("reports_refresh_0"));
        // The pull is made with the back end still gone. The request is counted all the same, and
        // its period is what the last check reads.
        refresh->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(periodsAsked().size() > before.size() && idle() && !refresh->isRefreshing(), 30000);
        QCOMPARE(periodsAsked().last(), QStringLiteral("today"));
    }

    void safeMap()
    {
        // Nothing at all and a bare text both give an empty map, so a body can look up its keys
        // without asking first whether there is a report.
        QCOMPARE(ReportsView::_safeMap(std::nullopt), json::object());
        // A list is put under "data", where the bodies look for rows. The parentheses keep the
        // commas in the braces from being taken for further macro arguments.
        QCOMPARE(ReportsView::_safeMap(json::array({1})), (json{{"data", json::array({1})}}));
        QCOMPARE(ReportsView::_safeMap(json("x")), json::object());
        QCOMPARE(ReportsView::_safeMap(json{{"a", 1}}), (json{{"a", 1}}));
    }
};

// The view needs a full QApplication, and so a platform to draw on, unlike the repository's test.
QTEST_MAIN(TestReportsView)
#include "tst_reports_view.moc"
