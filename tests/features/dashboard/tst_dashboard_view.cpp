// The navigation shell and the home tab on the real root, against the test back end: the
// destinations and their screens, the two layouts across the desktop width, the more menu, the
// disabled-account screen, the return to the foreground, and what the home tab shows of a reply.
#include "core/widgets/bar_chart.h"
#include "app/app_root.h"
#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/secure_storage_helper.h"
#include "core/widgets/error_state.h"
#include "core/widgets/menu_tile.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_badge.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/views/more_menu_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/disabled_account_view.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/screen_scale.h"
#include "core/network/dio_client.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "support/await_task.h"
#include "support/shell_fixture.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

using json = nlohmann::json;

// Needed for the json columns of the data functions below, which QTest keeps as QVariant.
Q_DECLARE_METATYPE(json)

namespace {

// Answers every dashboard request with this data until clearFaults(), so a second fetch by the
// shell cannot slip through to the demo shop's own reply.
Fault dashboardReply(const json &data)
{
    Fault fault;
    fault.status = 200;
    fault.body = QByteArray::fromStdString(json{{"data", data}}.dump());
    return Fault::sticky(fault);
}

// Carries both time_ago and date, so a row built from it shows which of the two is preferred.
json sale(int id, const char *status = "paid")
{
    return {{"id", id}, {"name", "زبون " + std::to_string(id)}, {"type", "sale"}, {"status", status},
            {"total", 10.5}, {"time_ago", "منذ 3 دقيقة"}, {"date", "2026-01-15"}};
}

// Differs from a sale in nothing but the type, so a filter by type is the one thing that can keep
// it out of the list.
json purchase(int id)
{
    json p = sale(id);
    p["type"] = "purchase";
    return p;
}

// Every screen of the shell shown while it watches, and whether the scale had followed the window
// by then: a screen shown before is built at the old scale.
class ScreenShows : public QObject
{
public:
    // The filter sits on the application because the screens to watch do not exist yet. Qt drops
    // it when this object is destroyed, so an instance watches for as long as its scope lasts.
    ScreenShows(DashboardView *dash, QStringList names) : m_dash(dash), m_names(std::move(names))
    {
        qApp->installEventFilter(this);
    }
    // Guarded pointers: a screen deleted meanwhile reads as null, and a later widget at the same
    // address is not taken for it.
    QList<QPointer<QWidget>> shown;
    // Runs parallel to the list of screens: entry i belongs to screen i.
    QList<bool> atTheWindowsScale;

protected:
    // Observes and passes on: the base class returns false, so the event reaches its widget as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Matches by the start of the name, which may also fit widgets inside a screen; the
            // check of the parent below leaves those out.
            const bool screen = std::any_of(m_names.begin(), m_names.end(),
                                            [widget](const QString &name) { return widget->objectName().startsWith(name); });
            // a screen sits beside the bottom bar
            if (screen && m_dash && widget->parentWidget() == m_dash->bottomBar()->parentWidget() && !shown.contains(widget)) {
                shown << widget;
                // Compared at the moment of showing. After a resize from 1280 to 1099 a screen
                // shown too early still finds the scale at the old window size, and false is
                // recorded.
                atTheWindowsScale << (ScreenScale::instance().windowSize() == QSizeF(widget->window()->size()));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<DashboardView> m_dash;
    QStringList m_names;
};

} // namespace

class TestDashboardView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;

    TestBackend &backend() { return m_app->backend(); }

    // Opens the program and waits for the first dashboard. It returns null when there is no shell,
    // and the shell itself even if the wait runs out, so callers check the pointer first and the
    // content after.
    DashboardView *shown()
    {
        m_app->open();
        DashboardView *dash = m_app->shell();
        if (dash)
            QTest::qWaitFor([dash] { return dash->bloc()->state().status == DashboardStatus::success; }, 15000);
        return dash;
    }

    // Looks the list up again at each poll, because it can be made after the screen and stays
    // hidden while the spinner shows. A home screen opened anew has a new list, so a test that
    // left home has to call this again.
    QWidget *homeList()
    {
        QWidget *home = m_app->waitForScreen(QStringLiteral("home_content"));
        if (!home)
            return nullptr;
        QWidget *list = nullptr;
        QTest::qWaitFor([&] {
            list = home->findChild<QWidget *>(QStringLiteral("home_list"));
            return list && list->isVisible();
        }, 15000);
        return list;
    }

    // The pattern allows digits after the prefix and nothing else, which keeps out inner labels
    // such as invoice_row_name. A row without an id, with no digits, would still count. The names
    // come in child order, so comparing them also checks the order of the rows.
    QStringList invoiceRowNames(QWidget *list)
    {
        QStringList names;
        const auto rows = list->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^invoice_row_\\d*$")));
        for (QWidget *row : rows)
            names << row->objectName();
        return names;
    }

    // The texts of the notices shown now.
    static QStringList noticeTexts()
    {
        QStringList texts;
        // A notice may stand in the main window or in a window of its own, so all top-level
        // widgets are searched.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (const char *name : {"appNotificationMessage", "appSnackBarMessage"})
                for (QLabel *label : top->findChildren<QLabel *>(QString::fromLatin1(name)))
                    if (label->window() == top && label->isVisibleTo(top))
                        texts << label->text();
        }
        return texts;
    }

    // Returns once the bloc has taken the index; the screen may come later, which is why callers
    // follow with waitForScreen(). A timeout here ends the helper, not the test.
    void clickRail(DashboardView *dash, int index)
    {
        QTest::mouseClick(dash->rail()->item(index), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().tabIndex, index, 5000);
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<ShellFixture>(); }
    void cleanup() { m_app.reset(); }

    // ---- the home tab ------------------------------------------------------------------------

    void homeShowsTheDemoShop()
    {
        DashboardView *dash = shown();
        QVERIFY(dash);
        QWidget *list = homeList();
        QVERIFY(list);
        // Read from the back end's shop directly, so the expected figures do not pass through the
        // client code under test.
        const json expected = backend().shop().dashboard();
        for (const char *key : {"today_sales", "today_purchases", "debtors_count", "inventory_value"}) {
            auto *card = list->findChild<StatCard *>(QStringLiteral("figure_") + QLatin1String(key));
            QVERIFY2(card, key);
            QCOMPARE(card->value(), jsonTextForm(expected["cards"][key]));
        }
        // A shop without sales would let a card stuck at zero pass the comparison above.
        QVERIFY(list->findChild<StatCard *>(QStringLiteral("figure_today_sales"))->value().toDouble() > 0);
        QCOMPARE(list->findChild<BarChart *>(QStringLiteral("home_chart_bars"))->bars().size(), 7);
        QStringList latest;
        // Builds the expected rows by the same rule the list must follow: purchases skipped, the
        // first three sales kept in the reply's order.
        for (const auto &invoice : expected["latest_invoices"]) {
            if (invoice["type"] == "sale" && latest.size() < 3)
                latest << QStringLiteral("invoice_row_%1").arg(invoice["id"].get<int>());
        }
        QCOMPARE(invoiceRowNames(list), latest);
    }

    // The tallest bar is 70 high and the others stand in proportion: totals 50 and 100 give 50 /
    // 100 * 70 = 35 and 70. A day without sales gets a stub of 5.6 in the pale colour, so it stays
    // visible. The letters are the short forms of the Arabic day names.
    void homeShowsTheReply_data()
    {
        QTest::addColumn<json>("data");
        QTest::addColumn<QStringList>("figures");     // today_sales, today_purchases, debtors, inventory
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<double>>("barHeights");
        QTest::addColumn<QList<bool>>("barFilled");
        QTest::addColumn<QStringList>("letters");

        const QStringList zeros = {"0", "0", "0", "0"};
        QTest::newRow("empty cards") << json{{"cards", json::object()}} << zeros << QStringList{} << QList<double>{}
                                     << QList<bool>{} << QStringList{};
        // A number keeps its JSON form, so 150.0 shows as "150.0" and not "150", and a text such
        // as "12.50" is shown as it came, with its last zero.
        QTest::newRow("values in their text form")
            << json{{"cards", {{"today_sales", 150.0}, {"today_purchases", "12.50"}, {"debtors_count", 3}, {"inventory_value", 2.5}}}}
            << QStringList{"150.0", "12.50", "3", "2.5"} << QStringList{} << QList<double>{} << QList<bool>{}
            << QStringList{};
        QTest::newRow("purchases only") << json{{"latest_invoices", {purchase(1), purchase(2)}}} << zeros << QStringList{}
                                        << QList<double>{} << QList<bool>{} << QStringList{};
        // 9, 8, 7 and 6 come first, but 8 is a purchase, so the rows are 9, 7 and 6, and the sales
        // 5 and 4 fall beyond the limit of three.
        QTest::newRow("five sales, the first three")
            << json{{"latest_invoices", {sale(9), purchase(8), sale(7), sale(6), sale(5), sale(4)}}} << zeros
            << QStringList{"invoice_row_9", "invoice_row_7", "invoice_row_6"} << QList<double>{} << QList<bool>{}
            << QStringList{};
        QTest::newRow("50 and 100")
            << json{{"chart_data", {{{"day", "السبت"}, {"total", 50}}, {{"day", "الأحد"}, {"total", 100}}}}} << zeros
            << QStringList{} << QList<double>{35, 70} << QList<bool>{true, true} << QStringList{"س", "ح"};
        json week = json::array();
        for (const char *day : {"السبت", "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة"})
            week.push_back({{"day", day}, {"total", 0}});
        // The largest total is 0 here, so there is nothing to scale by: all seven bars must come
        // out as stubs.
        QTest::newRow("a week without sales") << json{{"chart_data", week}} << zeros << QStringList{}
                                              << QList<double>(7, 5.6) << QList<bool>(7, false)
                                              << QStringList{"س", "ح", "ن", "ث", "ر", "خ", "ج"};
        // A negative total and a missing one both count as a day without sales. The text "20" is
        // read as a number and, being the largest, gives the full 70. A day name that is not one
        // of the Arabic ones gets no letter.
        QTest::newRow("negative, text and unknown day")
            << json{{"chart_data", {{{"day", "Sunday"}, {"total", -5}}, {{"day", "الجمعة"}, {"total", "20"}},
                                    {{"day", "الخميس"}}}}}
            << zeros << QStringList{} << QList<double>{5.6, 70, 5.6} << QList<bool>{false, true, false}
            << QStringList{"", "ج", "خ"};
        // The braces around "a" make a map, so chart_data is no list either. Values of the wrong
        // kind are shown as if they were absent, and the fetch still succeeds.
        QTest::newRow("lists of the wrong kind") << json{{"cards", 5}, {"latest_invoices", "x"}, {"chart_data", {{"a", 1}}}}
                                                 << zeros << QStringList{} << QList<double>{} << QList<bool>{}
                                                 << QStringList{};
    }

    void homeShowsTheReply()
    {
        QFETCH(json, data);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, rows);
        QFETCH(QList<double>, barHeights);
        QFETCH(QList<bool>, barFilled);
        QFETCH(QStringList, letters);

        // Scripted before the program opens, since its first fetch is the one that has to take
        // this reply.
        backend().script("GET", QStringLiteral("/api/dashboard"), dashboardReply(data));
        QVERIFY(shown());
        QWidget *list = homeList();
        QVERIFY(list);
        // In the order of the figures column; the two lists are matched by position.
        const QStringList keys = {"today_sales", "today_purchases", "debtors_count", "inventory_value"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->findChild<StatCard *>(QStringLiteral("figure_") + keys[i])->value(), figures[i]);
        QCOMPARE(invoiceRowNames(list), rows);
        auto *none = list->findChild<QLabel *>(QStringLiteral("home_no_invoices"));
        // The note stands in for the rows: it is visible exactly when there are none, as with a
        // reply that holds purchases alone.
        QCOMPARE(none->isVisible(), rows.isEmpty());
        QCOMPARE(none->text(), QStringLiteral("لا توجد فواتير مبيعات حالياً"));
        const QList<BarChart::Bar> bars = list->findChild<BarChart *>(QStringLiteral("home_chart_bars"))->bars();
        QCOMPARE(bars.size(), barHeights.size());
        for (int i = 0; i < barHeights.size(); ++i) {
            // QCOMPARE allows a tiny relative difference between doubles, so a computed height
            // need not match 5.6 to the last bit.
            QCOMPARE(bars[i].height, barHeights[i]);
            // a day with sales is amber, an empty one the pale blue stub
            QCOMPARE(bars[i].color, barFilled[i] ? QColor(0xF5, 0x9E, 0x0B) : QColor(0xE0, 0xE7, 0xFF));
            QCOMPARE(bars[i].label, letters[i]);
        }
    }

    // Shows what stands in for a missing field: an unknown name, the date when there is no
    // time_ago, an amount of 0, and unpaid when there is no status. The complete row has both
    // times and shows time_ago.
    void anInvoiceRowReadsItsEntry_data()
    {
        QTest::addColumn<json>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("status");
        QTest::newRow("complete") << sale(1, "paid") << "زبون 1" << "منذ 3 دقيقة" << "10.5" << "مدفوع";
        QTest::newRow("defaults") << json{{"id", 2}, {"type", "sale"}, {"status", "partial"}, {"date", "2026-01-02"}}
                                  << "غير معروف" << "2026-01-02" << "0" << "جزئي";
        QTest::newRow("nothing but the type") << json{{"id", 3}, {"type", "sale"}} << "غير معروف" << "" << "0"
                                              << "غير مدفوع";
    }

    void anInvoiceRowReadsItsEntry()
    {
        QFETCH(json, entry);
        QFETCH(QString, name);
        QFETCH(QString, time);
        QFETCH(QString, amount);
        QFETCH(QString, status);
        backend().script("GET", QStringLiteral("/api/dashboard"), dashboardReply({{"latest_invoices", {entry}}}));
        QVERIFY(shown());
        QWidget *list = homeList();
        QVERIFY(list);
        auto *row = list->findChild<QWidget *>(QStringLiteral("invoice_row_%1").arg(entry["id"].get<int>()));
        QVERIFY(row);
        // The full text is read from the property, so the check does not depend on how much of it
        // the label has room to draw.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("invoice_row_name"))->property("fullText").toString(), name);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("invoice_row_time"))->property("fullText").toString(), time);
        // The two escapes are Unicode's left-to-right isolate and its end. They keep the dollar
        // sign to the left of the number inside the right-to-left layout.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("invoice_row_amount"))->text(),
                 QStringLiteral("\u2066$ ") + amount + QStringLiteral("\u2069"));
        auto *badge = row->findChild<StatusBadge *>();
        QVERIFY(badge);
        QCOMPARE(badge->text(), status);
    }

    void aFirstFetchThatFailsOffersARetry()
    {
        // A flag of 1 is no boolean, which fails the fetch although the reply itself is well
        // formed. The reply is sticky, so the retry below would fail too if the faults were not
        // cleared first.
        backend().script("GET", QStringLiteral("/api/dashboard"), dashboardReply({{"user", {{"shop", {{"is_active", 1}}}}}}));
        m_app->open();
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QWidget *home = m_app->waitForScreen(QStringLiteral("home_content"));
        QVERIFY(home);
        auto *error = home->findChild<ErrorState *>();
        QTRY_VERIFY_WITH_TIMEOUT(error && error->isVisible(), 15000);
        QCOMPARE(error->message(), QStringLiteral("فشل تحميل بيانات لوحة التحكم"));
        backend().clearFaults();
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QVERIFY(homeList());

        // a later failure leaves the figures as they were, and says nothing
        auto *card = home->findChild<StatCard *>(QStringLiteral("figure_debtors_count"));
        const QString before = card->value();
        backend().script("GET", QStringLiteral("/api/dashboard"), dashboardReply({{"user", {{"shop", {{"is_active", 1}}}}}}));
        dash->bloc()->add(FetchDashboardData{});
        // By now a good dashboard has been loaded, yet a reply with such a flag still ends in an
        // error. The last data stays in the state, and so the card keeps its value.
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::error, 15000);
        QCOMPARE(card->value(), before);
        // The error screen is for a home that has nothing to show; once there are figures it must
        // not cover them.
        QVERIFY(!error->isVisible());
        QVERIFY(!m_app->window()->findChild<QWidget *>(QStringLiteral("appNotification")));
    }

    // A slow first fetch: the list is made, hidden, while the spinner shows, and shown with the
    // figures once they come; the greeting asks for the profile once, when the list shows.
    void aSlowFirstFetchShowsTheListOnceItsFiguresCome()
    {
        Fault slow;
        // Leaves time for the checks made while the request is under way: the list has to exist
        // within 1000 ms, before the answer at 1500 ms can reveal it.
        slow.delayMs = 1500;
        backend().script("GET", QStringLiteral("/api/dashboard"), slow);
        m_app->open();
        QWidget *home = m_app->waitForScreen(QStringLiteral("home_content"));
        QVERIFY(home);
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QWidget *spinner = home->findChild<QWidget *>(QStringLiteral("home_loading"));
        QVERIFY(spinner);
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget *>(QStringLiteral("home_list")), 1000);
        auto *list = home->findChild<QWidget *>(QStringLiteral("home_list"));
        QCOMPARE(dash->bloc()->state().status, DashboardStatus::loading);
        QVERIFY(spinner->isVisible());
        QVERIFY(!list->isVisible());
        // Making the hidden list must not ask for the profile yet; the request belongs to the
        // moment the list is shown.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/me")), 0);

        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 15000);
        QVERIFY(!spinner->isVisible());
        // The hidden list is the one that gets filled; a second list would mean it had been built
        // again when the figures came.
        QCOMPARE(home->findChildren<QWidget *>(QStringLiteral("home_list")).size(), 1);
        auto *debtors = home->findChild<StatCard *>(QStringLiteral("figure_debtors_count"));
        QVERIFY(debtors);
        QCOMPARE(debtors->value(), jsonTextForm(backend().shop().dashboard()["cards"]["debtors_count"]));
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(QStringLiteral("/api/me")), 1, 15000);
        // a newer state fills the same list in and asks for nothing more
        dash->bloc()->add(FetchDashboardData{});
        // The count is awaited before the status, because the status may still be the success of
        // the first fetch and would end the wait at once.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(QStringLiteral("/api/dashboard")), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::success, 15000);
        // The same widget, so a refresh does not rebuild the list, and the greeting inside it does
        // not ask for the profile again.
        QCOMPARE(home->findChild<QWidget *>(QStringLiteral("home_list")), list);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/me")), 1);
    }

    // The initial is the first character as a reader sees it, which can be several code points:
    // the cook emoji is two emoji with a joiner between them, and the accented e is a letter and a
    // combining mark. Cutting at the first code unit would break both.
    void theGreeting_data()
    {
        QTest::addColumn<QString>("backendName");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("initial");
        QTest::newRow("a name") << "  أحمد الخطيب " << "أحمد الخطيب 👋" << "أ";
        QTest::newRow("an emoji first") << "👩‍🍳 مطبخ سلمى" << "👩‍🍳 مطبخ سلمى 👋" << "👩‍🍳";
        QTest::newRow("a combining mark") << "e\u0301cole" << "e\u0301cole 👋" << "e\u0301";
        QTest::newRow("no name") << "" << "مستخدم 👋" << "م";
    }

    void theGreeting()
    {
        QFETCH(QString, backendName);
        QFETCH(QString, greeting);
        QFETCH(QString, initial);
        // The shop is changed before the program opens, so the first profile request already
        // brings this name.
        backend().shop().updateUser({{"name", backendName.toStdString()}});
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), "")));
        QVERIFY(shown());
        QWidget *list = homeList();
        QVERIFY(list);
        auto *name = list->findChild<QLabel *>(QStringLiteral("home_header_name"));
        // Waits, since the profile is requested after the list shows and the label is filled in
        // when it answers.
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), greeting, 15000);
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("home_header_initial"))->text(), initial);
        // a loaded name is kept trimmed for the next start
        if (!backendName.trimmed().isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(CacheHelper::getData(QStringLiteral("user_name")).value_or(json()),
                                      json(backendName.trimmed().toStdString()), 15000);
    }

    // ---- destinations ------------------------------------------------------------------------

    void everyRailDestinationOpensItsScreen()
    {
        DashboardView *dash = shown();
        QVERIFY(dash);
        QVERIFY(dash->rail()->isVisible());
        QVERIFY(!dash->bottomBar()->isVisible());
        // In the order of the rail, so the position in this list is the destination's index.
        const QStringList screens = {"home_content", "products_view", "invoices_view",
                                     "customers", "expenses", "suppliers",
                                     "categories_view", "reports", "settings"};
        for (int i = 0; i < screens.size(); ++i) {
            QPointer<QWidget> before = dash->currentScreen();
            clickRail(dash, i);
            QVERIFY2(m_app->waitForScreen(screens[i]), qPrintable(screens[i]));
            QVERIFY(dash->rail()->item(i)->isSelected());
            QCOMPARE(dash->rail()->item(i)->accessibleName(), railDestinations()[i].label);
            // The screen is deleted through the event loop, hence the wait. The first click falls
            // on home, which is already chosen, so there the screen stays and nothing is expected
            // to go.
            if (i > 0)
                QTRY_VERIFY(before.isNull());  // the screen left is gone
        }
    }

    void aNewerStateKeepsTheScreen()
    {
        DashboardView *dash = shown();
        QVERIFY(dash);
        clickRail(dash, 3);
        QPointer<QWidget> screen = m_app->waitForScreen(QStringLiteral("customers"));
        QVERIFY(screen);
        // Counted from here because opening the program has already made requests of its own.
        const int fetches = backend().requestCount(QStringLiteral("/api/dashboard"));
        dash->bloc()->add(FetchDashboardData{});
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(QStringLiteral("/api/dashboard")), fetches + 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::success, 15000);
        dash->bloc()->add(TabChangedEvent{3});
        // Lets a rebuild that was queued for the event loop happen before the pointers are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(dash->currentScreen(), screen.data());
        // choosing it again is the same state: still the same screen
        QTest::mouseClick(dash->rail()->item(3), Qt::LeftButton);
        QCOMPARE(dash->currentScreen(), screen.data());
        // away and back: a new one
        clickRail(dash, 1);
        // Leaving destroys the screen, so the return has to build a new one: the old pointer
        // becomes null although the same destination is shown again.
        clickRail(dash, 3);
        QVERIFY(m_app->waitForScreen(QStringLiteral("customers")));
        QTRY_VERIFY(screen.isNull());
    }

    // The bar has fewer entries than the rail. Destinations 5 and 8 have no place in it, and 4 is
    // expenses on the rail but the more entry in the bar, so all three show the more menu with
    // entry 4 selected.
    void crossingTheBreakKeepsTheDestination_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("narrowScreen");
        QTest::addColumn<int>("barSelection");
        QTest::addColumn<QString>("wideScreen");
        QTest::newRow("invoices") << 2 << "invoices_view" << 2 << "invoices_view";
        QTest::newRow("expenses") << 4 << "more_menu" << 4 << "expenses";
        QTest::newRow("suppliers, desktop only") << 5 << "more_menu" << 4 << "suppliers";
        QTest::newRow("settings, desktop only") << 8 << "more_menu" << 4 << "settings";
    }

    void crossingTheBreakKeepsTheDestination()
    {
        QFETCH(int, index);
        QFETCH(QString, narrowScreen);
        QFETCH(int, barSelection);
        QFETCH(QString, wideScreen);
        DashboardView *dash = shown();
        QVERIFY(dash);
        clickRail(dash, index);
        QPointer<QWidget> wide = m_app->waitForScreen(wideScreen);
        QVERIFY(wide);

        // The desktop layout begins at 1100, so 1099 is the widest narrow window and the resize to
        // 1100 below the smallest that crosses back.
        m_app->resize(1099, 800);
        QVERIFY(m_app->waitForScreen(narrowScreen));
        QVERIFY(dash->bottomBar()->isVisible());
        QVERIFY(!dash->rail()->isVisible());
        QCOMPARE(dash->bottomBar()->selectedIndex(), barSelection);
        QVERIFY(dash->bottomBar()->item(barSelection)->isSelected());
        // The bar selects 4 for suppliers, but the bloc must keep 5: that index is what brings
        // suppliers back, and not expenses, when the window widens.
        QCOMPARE(dash->bloc()->state().tabIndex, index);
        QTRY_VERIFY(wide.isNull());

        m_app->resize(1100, 800);
        QVERIFY(m_app->waitForScreen(wideScreen));
        QVERIFY(dash->rail()->isVisible());
        QCOMPARE(dash->rail()->selectedIndex(), index);
    }

    // The window lays out the shell before it tells the class change: the screen of the other
    // layout is still built once for a crossing, after the resize, at the new size's scale.
    void crossingTheBreakBuildsEachScreenOnce_data() { crossingTheBreakKeepsTheDestination_data(); }
    void crossingTheBreakBuildsEachScreenOnce()
    {
        QFETCH(int, index);
        QFETCH(QString, narrowScreen);
        QFETCH(QString, wideScreen);
        DashboardView *dash = shown();
        QVERIFY(dash);
        clickRail(dash, index);
        QVERIFY(m_app->waitForScreen(wideScreen));

        for (const auto &[width, screen] : {std::pair{1099, narrowScreen}, std::pair{1100, wideScreen}}) {
            // A fresh watcher for each crossing, in place before the resize, so it sees the first
            // show and starts with empty lists.
            ScreenShows shows(dash, {narrowScreen, wideScreen});
            m_app->resize(width, 800);
            QWidget *now = m_app->waitForScreen(screen);
            QVERIFY(now);
            // Gives a second, unwanted build the time to happen before the shows are counted.
            QTest::qWait(50);
            QCOMPARE(shows.shown.size(), 1);
            // The single screen shown is also the one that stayed, so no early build was shown and
            // then replaced.
            QCOMPARE(shows.shown.first().data(), now);
            QCOMPARE(shows.atTheWindowsScale, QList<bool>{true});
            QCOMPARE(dash->currentScreen(), now);
        }
    }

    // Here the more entry is chosen directly in a narrow window. It has index 4, which the rail
    // reads as expenses, so widening shows that screen and narrowing again brings the menu back.
    void theMoreEntryThenWiderShowsExpenses()
    {
        ShellFixture::Options narrow;
        narrow.width = 960;
        narrow.height = 700;
        m_app.reset();  // the environment of one test at a time
        m_app = std::make_unique<ShellFixture>(narrow);
        DashboardView *dash = shown();
        QVERIFY(dash);
        QTest::mouseClick(dash->bottomBar()->item(bottomBarMoreIndex), Qt::LeftButton);
        QVERIFY(m_app->waitForScreen(QStringLiteral("more_menu")));
        m_app->resize(1280, 800);
        QVERIFY(m_app->waitForScreen(QStringLiteral("expenses")));
        QCOMPARE(dash->rail()->selectedIndex(), 4);
        m_app->resize(960, 700);
        QVERIFY(m_app->waitForScreen(QStringLiteral("more_menu")));
    }

    // Covers the destinations the bar does not offer. They open as pages above the shell, where
    // the rail shows them as screens inside it, so the test waits with waitForPage() and not
    // waitForScreen().
    void moreMenuTilesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("page");
        QTest::newRow("categories") << "more_tile_categories" << "categories_view";
        QTest::newRow("expenses") << "more_tile_expenses" << "expenses";
        QTest::newRow("suppliers") << "more_tile_suppliers" << "suppliers";
        QTest::newRow("reports") << "more_tile_reports" << "reports";
        QTest::newRow("settings") << "more_tile_settings" << "settings";
    }

    void moreMenuTilesOpenTheirPages()
    {
        QFETCH(QString, tile);
        QFETCH(QString, page);
        ShellFixture::Options narrow;
        narrow.width = 960;
        narrow.height = 700;
        m_app.reset();  // the environment of one test at a time
        m_app = std::make_unique<ShellFixture>(narrow);
        DashboardView *dash = shown();
        QVERIFY(dash);
        QTest::mouseClick(dash->bottomBar()->item(bottomBarMoreIndex), Qt::LeftButton);
        QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
        QVERIFY(menu);
        auto *button = menu->findChild<MenuTile *>(tile);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *opened = m_app->waitForPage(page);
        QVERIFY(opened);
        // its own back returns to the menu
        auto *back = opened->findChild<QAbstractButton *>(QStringLiteral("appGradientBarBack"));
        QVERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        // A depth of 1 means the opened page has gone and the shell alone is left on the
        // navigator.
        QTRY_COMPARE(m_app->navigator()->depth(), 1);
        // The shell kept its screen under the page: the menu is the same widget, not one built
        // anew.
        QCOMPARE(dash->currentScreen(), menu);
    }

    void theKeyboardMovesThroughTheRailAndTheBar()
    {
        DashboardView *dash = shown();
        QVERIFY(dash);
        // Two steps down lead from 0 to 2. The arrow keys move the focus, and Return then opens
        // the focused entry. Going up from 2 passes 1 and 0, and the third step wraps to 8, the
        // last of the nine.
        dash->rail()->item(0)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), dash->rail()->item(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(m_app->waitForScreen(QStringLiteral("invoices_view")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // wraps to the last
        QCOMPARE(QApplication::focusWidget(), dash->rail()->item(8));

        m_app->resize(960, 700);
        QVERIFY(m_app->waitForScreen(QStringLiteral("invoices_view")));
        dash->bottomBar()->item(2)->setFocus();
        // right to left: the next entry stands to the left
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), dash->bottomBar()->item(3));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QVERIFY(m_app->waitForScreen(QStringLiteral("customers")));
        // From entry 3 one step left reaches 4, the more entry. Return, Enter and Space are each
        // used once on the rail and the bar, so all three must activate an entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
        QVERIFY(menu);
        // The second tile is expected to be expenses, so this also depends on the order in which
        // the menu lists its tiles.
        auto tiles = qobject_cast<MoreMenuView *>(menu)->tiles();
        tiles.first()->setFocus();
        QTest::keyClick(tiles.first(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), tiles[1]);
        QTest::keyClick(tiles[1], Qt::Key_Return);
        QVERIFY(m_app->waitForPage(QStringLiteral("expenses")));
    }

    // ---- the account flag --------------------------------------------------------------------

    void aSuspendedShopShowsTheDisabledScreen()
    {
        // a shop suspended since the last reply was cached: the 403 decides, not the old cache
        DashboardView *first = shown();
        QVERIFY(first);
        // Changed in the back end alone, after a good reply has been loaded; the program learns of
        // it through the next fetch.
        backend().shop().setActive(false);
        first->bloc()->add(FetchDashboardData{});
        QTRY_VERIFY_WITH_TIMEOUT(first->disabledScreen() && first->disabledScreen()->isVisible(), 15000);
        // The disabled screen replaces the destination's screen, so there is no current screen any
        // more, and none that could go on working behind it.
        QVERIFY(!first->currentScreen());
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("disabled_account_title"))->text(),
                 QStringLiteral("هذا الحساب معطل حالياً"));

        QTest::mouseClick(first->disabledScreen()->logoutButton(), Qt::LeftButton);
        // A depth of 1 with the login on top means the shell was removed and not merely covered,
        // so there is no way back into it.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->navigator()->depth() == 1 && qobject_cast<LoginView *>(m_app->navigator()->top()),
                                 15000);
        QVERIFY(!m_app->environment().secure()->values.contains(SecureStorageHelper::tokenKey));
    }

    void aStoredSuspensionShowsUntilAFetchSaysActive()
    {
        // Stored as a text here and as a boolean in theLogoutWorksWithoutAConnection(); both must
        // be read as a suspended account.
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), "false")));
        // the root would show the login for this flag; the sign-in hands over to the shell
        Fault slow;
        slow.delayMs = 600;
        backend().script("GET", QStringLiteral("/api/dashboard"), slow);
        m_app->open();
        // The root first has to finish choosing its own screen; the shell pushed afterwards then
        // replaces that one.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->root()->firstScreen(), 15000);
        auto *dash = new DashboardView;
        m_app->navigator()->pushAndRemoveAll(dash);
        QTRY_VERIFY_WITH_TIMEOUT(dash->disabledScreen() && dash->disabledScreen()->isVisible(), 5000);
        // Still loading, so the disabled screen comes from the stored flag and not from a reply.
        // The delay of 600 ms keeps this moment open.
        QCOMPARE(dash->bloc()->state().status, DashboardStatus::loading);
        // The inner wait is given no time of its own, so each poll is a single look and the outer
        // limit governs.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->waitForScreen(QStringLiteral("home_content"), 0), 15000);
        QVERIFY(!dash->disabledScreen());
        QCOMPARE(CacheHelper::getData(QStringLiteral("is_active")).value_or(json()), json(true));
    }

    // On the rail an unselected destination's icon is white at 54 %, its label white at 70 %.
    void theRailsUnselectedLabelsAreWhiteAtSeventyPercent()
    {
        // The rail stands alone, without the program around it, since the test looks at nothing
        // but how an entry is painted.
        DesktopNavigationRail rail(0, {});
        rail.resize(72, 760);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        const QList<NavigationItem *> items = rail.findChildren<NavigationItem *>();
        QVERIFY(items.size() > 1);
        NavigationItem *item = items.at(1);
        QVERIFY(!item->isSelected());
        // drawn alone on a transparent image: a pixel's alpha is its coverage times the colour's
        QImage image(item->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaves out the window background, which is drawn by default. With it the pixels would be
        // covered throughout, and the alpha would no longer tell the colour of the icon and the
        // label.
        item->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Without the premultiplied alpha, white at 70 % reads as full red, green and blue with an
        // alpha of about 179, so the colour and the opacity can be checked apart.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // rows holding paint, in blocks: the icon first, the label's letters last
        QList<QPair<int, int>> blocks;
        // Joins neighbouring painted rows. Paint in rows 10 to 30 and 38 to 46, for instance,
        // gives two blocks, as the empty rows between them end the first.
        for (int y = 0; y < image.height(); ++y) {
            bool painted = false;
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
            if (painted && !blocks.isEmpty() && blocks.last().second == y - 1)
                blocks.last().second = y;
            else if (painted)
                blocks.append({y, y});
        }
        // With a single block the first and the last would be the same, and the icon and the label
        // would be measured on the same rows.
        QVERIFY(blocks.size() >= 2);
        bool white = true;
        // Edge pixels are partly covered and so fainter than the colour itself. The strongest
        // alpha in the block comes nearest to a fully covered pixel, and so to the opacity that
        // was set.
        const auto strongest = [&image, &white](QPair<int, int> rows) {
            int alpha = 0;
            for (int y = rows.first; y <= rows.second; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // (a faint edge pixel's colour is rounded through its small alpha)
                    if (qAlpha(pixel) > 64)
                        white = white && qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
                    alpha = std::max(alpha, qAlpha(pixel));
                }
            }
            return alpha;
        };
        const int icon = strongest(blocks.first());
        const int label = strongest(blocks.last());
        QVERIFY2(icon >= 120 && icon <= 140, qPrintable(QString::number(icon)));    // 54 % of 255 = 138
        // Thin letters may not cover any pixel fully, so the range reaches down from 179. It ends
        // above 150, which a label drawn at the icon's 54 %, at most 138, cannot reach.
        QVERIFY2(label > 150 && label <= 181, qPrintable(QString::number(label)));  // 70 % of 255 = 179
        QVERIFY(white);
    }

    void theLogoutWorksWithoutAConnection()
    {
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), false)));
        Fault dropped;
        dropped.drop = true;
        // The sign-out request gets no answer, however often it is tried, yet the login must still
        // come up.
        backend().script("POST", QStringLiteral("/api/logout"), Fault::sticky(dropped));
        backend().script("GET", QStringLiteral("/api/dashboard"), Fault::sticky(dropped));
        m_app->open();
        QTRY_VERIFY_WITH_TIMEOUT(m_app->root()->firstScreen(), 30000);
        auto *dash = new DashboardView;
        m_app->navigator()->pushAndRemoveAll(dash);
        QTRY_VERIFY_WITH_TIMEOUT(dash->disabledScreen() && dash->disabledScreen()->isVisible(), 30000);
        // (a loaded machine can take long to fail the dropped sign-out: the limits are generous)
        QTRY_VERIFY_WITH_TIMEOUT(dash->disabledScreen()->logoutButton()->isEnabled(), 30000);
        QTest::mouseClick(dash->disabledScreen()->logoutButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginView *>(m_app->navigator()->top()), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->navigator()->depth(), 1, 30000);
    }

    // ---- the return to the foreground --------------------------------------------------------

    // A sale and a purchase saved in the program (through the invoices' repository, as the editor
    // saves them) are on home when it is shown again: no pull, no return to the program needed.
    void homeShowsASaleJustMade_data()
    {
        QTest::addColumn<QSize>("size");
        // One size on each side of the 1100 break, so home is left and reached once through the
        // rail and once through the bottom bar.
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(960, 700);
    }

    void homeShowsASaleJustMade()
    {
        QFETCH(QSize, size);
        ShellFixture::Options options;
        options.width = size.width();
        options.height = size.height();
        m_app.reset();  // the environment of one test at a time
        m_app = std::make_unique<ShellFixture>(options);
        DashboardView *dash = shown();
        QVERIFY(dash);
        QWidget *list = homeList();
        QVERIFY(list);
        // A missing card gives -1, a figure that does not occur otherwise here, so the comparison
        // fails without a null pointer being read.
        const auto figure = [](QWidget *home, const char *key) {
            auto *card = home->findChild<StatCard *>(QStringLiteral("figure_") + QLatin1String(key));
            return card ? card->value().toDouble() : -1.0;
        };
        const double salesBefore = figure(list, "today_sales");
        const double purchasesBefore = figure(list, "today_purchases");
        const bool desktop = size.width() >= 1100;
        // Home, products and invoices have the indexes 0, 1 and 2 in the rail and in the bar
        // alike, so one number serves both layouts.
        const auto choose = [&](int index) {
            if (desktop)
                clickRail(dash, index);
            else
                QTest::mouseClick(dash->bottomBar()->item(index), Qt::LeftButton);
        };
        // Home is left before the invoices are saved, so the new figures have to come with its
        // return.
        choose(2);
        QVERIFY(m_app->waitForScreen(QStringLiteral("invoices_view")));

        qint64 product = -1;
        for (const json &p : backend().shop().collection("products")) {
            // The product needs some stock left, so that selling one piece of it is possible.
            if (p.value("quantity", 0) > 2) {
                product = p["id"].get<qint64>();
                break;
            }
        }
        QVERIFY(product > 0);
        const qint64 customer = backend().shop().collection("customers").at(0)["id"].get<qint64>();
        const qint64 supplier = backend().shop().collection("suppliers").at(0)["id"].get<qint64>();
        // The two cards count the invoices of today, so the ones made here have to carry the
        // current date to be included.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const auto line = [product](double price) {
            return std::vector<json>{json{{"product_id", product}, {"quantity", 1}, {"unit_price", price}}};
        };
        InvoicesRepository invoices(DioClient::instance());
        awaitTask(invoices.createInvoice(
            InvoicesBloc::requestBody(customer, QStringLiteral("sale"), 17, 17, today, line(17), QString(), std::nullopt, 0)));
        awaitTask(invoices.createInvoice(InvoicesBloc::requestBody(
            supplier, QStringLiteral("purchase"), 25, 25, today, line(25), QString(), std::nullopt, 0)));

        choose(0);
        // The list from before went with the old home screen, so the figures must be read from the
        // new one.
        list = homeList();
        QVERIFY(list);
        // The return may first show the figures already held, hence the wait: with sales of 100
        // before, the card has to reach 117. The purchases come with the same reply and need no
        // wait of their own.
        QTRY_COMPARE_WITH_TIMEOUT(figure(list, "today_sales"), salesBefore + 17, 15000);
        QCOMPARE(figure(list, "today_purchases"), purchasesBefore + 25);
        // shown again with nothing changed since: no fetch of its own
        const int fetches = backend().requestCount(QStringLiteral("/api/dashboard"));
        choose(1);
        QVERIFY(m_app->waitForScreen(QStringLiteral("products")));
        choose(0);
        QVERIFY(homeList());
        // A fetch that should not happen leaves nothing to wait for, so the test allows it some
        // time to appear before it compares the counts.
        QTest::qWait(200);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), fetches);
    }

    // With the dashboard's request dropped, home shows the figures the cache kept and says so,
    // once: a second fetch the cache answers again is not told again.
    void homeSaysItShowsTheSavedCopy_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(960, 700);
    }

    void homeSaysItShowsTheSavedCopy()
    {
        QFETCH(QSize, size);
        const QString saved = QStringLiteral("تعذّر تحديث لوحة التحكم: المعروض نسخة محفوظة قد تكون قديمة");
        ShellFixture::Options options;
        options.width = size.width();
        options.height = size.height();
        // Reset first, because make_unique builds the new fixture before the assignment destroys
        // the old one, and the two would then exist side by side.
        m_app.reset();
        m_app = std::make_unique<ShellFixture>(options);
        DashboardView *dash = shown();
        QVERIFY(dash);
        QWidget *list = homeList();
        QVERIFY(list);
        const QString sales = list->findChild<StatCard *>(QStringLiteral("figure_today_sales"))->value();
        // After a fresh reply there must be no notice, or the count of one below would prove
        // nothing about the dropped request.
        QVERIFY(!noticeTexts().contains(saved));

        Fault dropped;
        dropped.drop = true;
        backend().script("GET", QStringLiteral("/api/dashboard"), Fault::sticky(dropped));
        // Success is also the status before the fetch, so the running handlers are checked as
        // well. With none left the fetch has ended, and its success comes from the cache.
        const auto fetched = [dash] {
            return BlocBase::runningHandlers() == 0 && dash->bloc()->state().status == DashboardStatus::success;
        };
        dash->bloc()->add(FetchDashboardData{});
        QTRY_VERIFY_WITH_TIMEOUT(fetched(), 15000);
        QCOMPARE(noticeTexts().count(saved), 1);
        QCOMPARE(list->findChild<StatCard *>(QStringLiteral("figure_today_sales"))->value(), sales);
        // Saves a picture of the window when the variable names a folder; otherwise nothing is
        // written, and the outcome of the test does not depend on it.
        if (const QString dir = qEnvironmentVariable("VORTELAN_SCREENS_DIR"); !dir.isEmpty())
            m_app->window()->grab().save(dir + QStringLiteral("/home_saved_copy_%1.png").arg(size.width()));
        dash->bloc()->add(FetchDashboardData{});
        QTRY_VERIFY_WITH_TIMEOUT(fetched(), 15000);
        // The first notice is still shown, so telling it again would make the count 2.
        QCOMPARE(noticeTexts().count(saved), 1);
    }

    void returningToTheApplicationRefetches()
    {
        DashboardView *dash = shown();
        QVERIFY(dash);
        auto *app = static_cast<QGuiApplication *>(QCoreApplication::instance());
        const int before = backend().requestCount(QStringLiteral("/api/dashboard"));
        // The signals are emitted by hand, so the test does not depend on the desktop really
        // taking the focus away and giving it back.
        Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT app->applicationStateChanged(Qt::ApplicationHidden);
        // Time for an unwanted fetch to reach the back end: leaving the program must not cause
        // one, and the return must cause a single one.
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), before);
        Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(QStringLiteral("/api/dashboard")), before + 1, 15000);
    }
};

// The tests work with real widgets, so this main creates a QApplication, which the cast in the
// last test relies on too.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"
