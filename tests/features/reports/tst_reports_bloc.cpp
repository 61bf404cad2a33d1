// The reports state holder against the test back end: the states of each report, paging with its
// full-page rule and its one-at-a-time guard, the failures and their messages, and the
// generation rule (a quick second fetch wins: a period switch, a kind switch, a late next page).
#include "core/network/dio_client.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QtTest>

using nlohmann::json;

namespace {

// The four paths serve both to script the back end and to count requests, so a test that checks a
// count of 0 on one of them proves that the bloc never asked for that report.
const QString kSales = QStringLiteral("/api/reports/sales");
const QString kInventory = QStringLiteral("/api/reports/inventory");
const QString kCustomers = QStringLiteral("/api/reports/customer-debts");
const QString kSuppliers = QStringLiteral("/api/reports/supplier-debts");
// The message the tests below expect for an HTTP 500, for an offline path and for an error text
// that names neither a timeout nor a connection.
const QString kGeneric = QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً");

// Builds rows whose names carry the prefix and the index: rows(3, "s") gives s0, s1 and s2 with
// balances 0, 1 and 2. The prefix lets a test tell which reply a row came from.
json rows(int count, const char *prefix = "r")
{
    // Starting from an array keeps rows(0) an empty list; a default json would be null.
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"name", std::string(prefix) + std::to_string(i)}, {"balance", i}});
    return list;
}

QByteArray body(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// Returns null when the state holds another alternative, so a plain QVERIFY on the result checks
// the kind of state. The pointer leads into the state passed in and is good only while that state
// lives and keeps its alternative; a test that needs the value later copies it.
template<typename T>
const T *as(const ReportsState &state)
{
    return std::get_if<T>(&state);
}

} // namespace

// Each test runs against its own shop, repository and bloc, built in init and taken down in
// cleanup. A test usually scripts the back end first, then adds events and waits with a QTRY
// macro, which keeps the event loop turning so that replies can arrive. Slots ending in _data fill
// the table for the slot of the same name, which then runs once per row.
class TestReportsBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // The bloc is built on a reference to this repository, so the repository is declared before it
    // and must outlive it.
    std::unique_ptr<ReportsRepository> m_repository;
    std::unique_ptr<ReportsBloc> m_bloc;

    TestBackend &backend() { return m_shop->backend(); }
    ReportsBloc &bloc() { return *m_bloc; }
    // The count is asked of BlocBase itself, not of m_bloc. Waiting for zero also waits for
    // handlers whose result will be dropped, which the tests on late replies depend on.
    bool idle() { return BlocBase::runningHandlers() == 0; }
    // Sets a delay but no reply, unlike answer, so the content is left to the back end.
    void delayNext(const QString &path, int ms)
    {
        Fault fault;
        fault.delayMs = ms;
        backend().script("GET", path, fault);
    }
    // The value is the whole response body, so the caller writes the "data" wrapper where the
    // report has one.
    void answer(const QString &path, const json &value, int delayMs = 0)
    {
        Fault fault = Fault::reply(body(value));
        fault.delayMs = delayMs;
        backend().script("GET", path, fault);
    }

private Q_SLOTS:
    void init()
    {
        // The shop comes first, so the test back end is set up before the client is fetched and
        // handed to the repository.
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<ReportsRepository>(DioClient::instance());
        m_bloc = std::make_unique<ReportsBloc>(*m_repository);
    }

    void cleanup()
    {
        // A failed check returns from the test at once and can leave a fetch under way. Its
        // handler has to finish before the bloc and the repository it works with are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        // Torn down in the reverse of the order in init, so nothing outlives what it refers to.
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    // The sales and the profit and loss both publish ProfitLossLoaded, each saying which it is.
    void theMapReportsKeepTheirOwnFigures()
    {
        QVERIFY(std::holds_alternative<ReportsInitial>(bloc().state()));
        StateRecorder<ReportsBloc> states(bloc());
        bloc().add(FetchSalesReport{QStringLiteral("today")});
        // The recorder does not count the initial state, so two states are the loading one and the
        // result.
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), std::size_t(2), 10000);
        QVERIFY(as<ReportsLoading>(states.states()[0]));
        QVERIFY(as<ProfitLossLoaded>(states.last()));
        // Copied, because the next fetch replaces the bloc's state and adds to the recorder, and
        // these figures are compared again at the end.
        const ProfitLossLoaded sales = *as<ProfitLossLoaded>(states.last());
        QCOMPARE(sales.report, ProfitLossLoaded::Report::sales);
        QCOMPARE(sales.period, QStringLiteral("today"));
        QVERIFY(sales.data.contains("total_sales") && sales.data.contains("weekly_sales"));

        bloc().add(FetchProfitLoss{});
        // The same recorder is still counting: two states from the sales plus two from the profit
        // and loss.
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), std::size_t(4), 10000);
        const auto *profit = as<ProfitLossLoaded>(states.last());
        QVERIFY(profit);
        QCOMPARE(profit->report, ProfitLossLoaded::Report::profitLoss);
        QVERIFY(profit->data.contains("net_profit"));
        QVERIFY(profit->data != sales.data);
    }

    void aSalesMapIsPublishedAsItCame()
    {
        // There is no "data" wrapper here, and the map is expected back whole. The inventory
        // differs: it keeps only what lies under "data".
        answer(kSales, json{{"total_sales", 5}});
        bloc().add(FetchSalesReport{QStringLiteral("year")});
        QTRY_VERIFY_WITH_TIMEOUT(as<ProfitLossLoaded>(bloc().state()), 10000);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(as<ProfitLossLoaded>(bloc().state())->data, (json{{"total_sales", 5}}));
    }

    void theInventoryReadsItsPayload_data()
    {
        QTest::addColumn<json>("reply");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("totalValue");
        QTest::addColumn<QString>("totalItems");
        QTest::addColumn<int>("lowStock");
        // Ten rows are a full page, so more may follow. The number 1500 becomes the text "1500",
        // and the absent item total falls back to the Arabic zero.
        QTest::newRow("ten products") << json{{"data", {{"products", rows(10)}, {"total_value", 1500}}}} << 10 << true
                                      << "1500" << QStringLiteral("٠") << 0;
        // Without "products" the rows are taken from the inner "data". Three rows are a short
        // page, and 12.5 keeps its fraction as text.
        QTest::newRow("rows under data") << json{{"data", {{"data", rows(3)}, {"total_items", 12.5}}}} << 3 << false
                                         << QStringLiteral("٠") << "12.5" << 0;
        // When the payload is a list and not a map, its four rows are not read as products and
        // both totals fall back to zero.
        QTest::newRow("a list payload") << json{{"data", rows(4)}} << 0 << false << QStringLiteral("٠")
                                        << QStringLiteral("٠") << 0;
        // Nine rows are one short of a full page. The value comes from "total_stock_value" here
        // and, being text already, keeps its comma; the two low-stock rows are counted apart from
        // the products.
        QTest::newRow("stock value, low stock") << json{{"data", {{"products", rows(9)}, {"total_stock_value", "1,200"},
                                                                  {"low_stock", rows(2)}}}}
                                                << 9 << false << "1,200" << QStringLiteral("٠") << 2;
    }

    void theInventoryReadsItsPayload()
    {
        QFETCH(json, reply);
        QFETCH(int, rowCount);
        QFETCH(bool, hasMore);
        QFETCH(QString, totalValue);
        QFETCH(QString, totalItems);
        QFETCH(int, lowStock);
        answer(kInventory, reply);
        StateRecorder<ReportsBloc> states(bloc());
        bloc().add(FetchInventory{});
        QTRY_VERIFY_WITH_TIMEOUT(as<InventoryLoaded>(bloc().state()), 10000);
        // In kinds(), 1 stands for ReportsLoading and 3 for InventoryLoaded, so the fetch
        // publishes exactly one of each.
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{1, 3}));
        const auto *loaded = as<InventoryLoaded>(bloc().state());
        QCOMPARE(int(loaded->parsedProducts.size()), rowCount);
        QCOMPARE(loaded->hasMore, hasMore);
        QCOMPARE(loaded->totalValue, totalValue);
        QCOMPARE(loaded->totalItems, totalItems);
        QCOMPARE(int(loaded->lowStock.size()), lowStock);
        QCOMPARE(loaded->currentPage, 1);
        // The payload is kept as it came, even when it is a list from which no products were read.
        QCOMPARE(loaded->data, reply["data"]);
    }

    // A bare list under "data" is read as the debts themselves, unlike the inventory's list
    // payload. It carries no total, hence 0.0, and twelve rows pass the ten-row mark, so more may
    // follow.
    void aDebtsListOfTwelveRows()
    {
        answer(kCustomers, json{{"data", rows(12)}});
        bloc().add(FetchCustomerDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(as<DebtsLoaded>(bloc().state()), 10000);
        const auto *loaded = as<DebtsLoaded>(bloc().state());
        QCOMPARE(loaded->parsedDebtsList.size(), std::size_t(12));
        QCOMPARE(loaded->totalDebts, 0.0);
        QVERIFY(loaded->hasMore);
        QVERIFY(!loaded->isSupplier);
    }

    // A page of 10 or more means more may follow; an empty next page ends the list where it is.
    void theHasMoreBoundary_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("four more") << 4 << 2 << false;
        // The size of the page decides, not that of the list: nine more make 19 rows in all, yet
        // the list ends.
        QTest::newRow("nine more") << 9 << 2 << false;
        QTest::newRow("ten more") << 10 << 2 << true;
        // Page 2 is asked for but comes back empty, so the current page stays 1.
        QTest::newRow("none more") << 0 << 1 << false;
    }

    void theHasMoreBoundary()
    {
        QFETCH(int, second);
        QFETCH(int, page);
        QFETCH(bool, hasMore);
        answer(kCustomers, json{{"data", {{"customers", {{"data", rows(10)}}}, {"total_debts", 234.5}}}});
        bloc().add(FetchCustomerDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(as<DebtsLoaded>(bloc().state()), 10000);
        QVERIFY(as<DebtsLoaded>(bloc().state())->hasMore);

        // The total differs from page 1's 234.5 on purpose, so that taking it over by mistake
        // would show in the checks below.
        answer(kCustomers, json{{"data", {{"customers", {{"data", rows(second, "p2_")}}}, {"total_debts", 999}}}});
        // Attached only after page 1 has loaded, so the two states awaited belong to the load-more
        // alone: the old list marked as loading, then the joined list.
        StateRecorder<ReportsBloc> states(bloc());
        bloc().add(LoadMoreDebts{});
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), std::size_t(2), 10000);
        QVERIFY(as<DebtsLoaded>(states.states()[0])->isLoadingMore);
        const auto *loaded = as<DebtsLoaded>(states.last());
        QCOMPARE(int(loaded->parsedDebtsList.size()), 10 + second);
        QCOMPARE(loaded->currentPage, page);
        QCOMPARE(loaded->hasMore, hasMore);
        QVERIFY(!loaded->isLoadingMore);
        // the total and the payload stay page 1's
        QCOMPARE(loaded->totalDebts, 234.5);
        QCOMPARE(loaded->data["total_debts"], json(234.5));
        // The query is compared whole, so the page number must be its only parameter.
        QCOMPARE(backend().lastRequestTo(kCustomers)->rawQuery, QByteArray("page=2"));
    }

    // Two load-more events in quick succession fetch the next page once; a load-more with nothing
    // more, or in another report's state, fetches nothing.
    void theLoadMoreGuard()
    {
        answer(kInventory, json{{"data", {{"products", rows(10)}}}});
        bloc().add(FetchInventory{});
        QTRY_VERIFY_WITH_TIMEOUT(as<InventoryLoaded>(bloc().state()), 10000);
        // Drops page 1's request from the record, so the counts below cover load-more requests
        // only.
        backend().clearRequests();
        // The 200 ms delay keeps the first load-more in flight while the second one is added.
        answer(kInventory, json{{"data", {{"products", rows(3)}}}}, 200);
        bloc().add(LoadMoreInventory{});
        bloc().add(LoadMoreInventory{});
        bloc().add(LoadMoreDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !as<InventoryLoaded>(bloc().state())->isLoadingMore, 10000);
        QCOMPARE(backend().requestCount(kInventory), 1);
        QCOMPARE(backend().requestCount(kCustomers), 0);
        // 10 + 3 rows; a page joined twice would give 16.
        QCOMPARE(as<InventoryLoaded>(bloc().state())->parsedProducts.size(), std::size_t(13));
        bloc().add(LoadMoreInventory{});  // the last page was short
        QTRY_VERIFY(idle());
        QCOMPARE(backend().requestCount(kInventory), 1);
    }

    void theNextDebtsPageIsOfTheKindLastFetched()
    {
        // Suppliers come as a plain list under "suppliers", where the customers' rows lie one
        // level deeper, and their total is read from "total_suppliers".
        answer(kSuppliers, json{{"data", {{"suppliers", rows(10)}, {"total_suppliers", 50}}}});
        bloc().add(FetchSupplierDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(as<DebtsLoaded>(bloc().state()), 10000);
        QVERIFY(as<DebtsLoaded>(bloc().state())->isSupplier);
        QCOMPARE(as<DebtsLoaded>(bloc().state())->totalDebts, 50.0);
        // The event does not name a kind; the bloc has to remember that suppliers were fetched
        // last.
        bloc().add(LoadMoreDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !as<DebtsLoaded>(bloc().state())->isLoadingMore, 10000);
        QCOMPARE(backend().lastRequestTo(kSuppliers)->rawQuery, QByteArray("page=2"));
        QCOMPARE(backend().requestCount(kCustomers), 0);
    }

    // A failed next page: the error, then the list as it was with loading more off; the same page
    // is asked for again.
    void aFailedNextPageIsShownAgainAndRetried()
    {
        answer(kInventory, json{{"data", {{"products", rows(10)}}}});
        bloc().add(FetchInventory{});
        QTRY_VERIFY_WITH_TIMEOUT(as<InventoryLoaded>(bloc().state()), 10000);
        const InventoryLoaded before = *as<InventoryLoaded>(bloc().state());
        backend().script("GET", kInventory, Fault::reply(R"({"message": "boom"})", 500));
        StateRecorder<ReportsBloc> states(bloc());
        bloc().add(LoadMoreInventory{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        // 3 is the inventory marked as loading more, 5 the error, and the last 3 the list put
        // back.
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{3, 5, 3}));
        QCOMPARE(as<ReportsError>(states.states()[1])->message, kGeneric);
        // Whole-state equality covers the page number and the loading flag too. With the page
        // still at 1, the retry asks for page 2 again and does not skip to 3.
        QVERIFY(*as<InventoryLoaded>(states.last()) == before);
        bloc().add(LoadMoreInventory{});
        QTRY_VERIFY_WITH_TIMEOUT(as<InventoryLoaded>(bloc().state())->currentPage == 2, 10000);
        QCOMPARE(backend().lastRequestTo(kInventory)->rawQuery, QByteArray("page=2"));
    }

    void failuresAndTheirMessages()
    {
        // Being offline for this path gives the general message, not the one about the connection.
        m_shop->goOffline(kSales);
        StateRecorder<ReportsBloc> states(bloc());
        bloc().add(FetchSalesReport{QStringLiteral("today")});
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), std::size_t(2), 10000);
        QCOMPARE(as<ReportsError>(states.last())->message, kGeneric);

        // The match ignores case: "TIMEOUT" in capitals still gives the connection message.
        QCOMPARE(ReportsBloc::_handleError(QStringLiteral("Exception: Read TIMEOUT")), QStringLiteral("تأكد من اتصالك بالإنترنت"));
        QCOMPARE(ReportsBloc::_handleError(QStringLiteral("Connection refused")), QStringLiteral("تأكد من اتصالك بالإنترنت"));
        QCOMPARE(ReportsBloc::_handleError(QStringLiteral("Exception: لا توجد بيانات محفوظة")), kGeneric);
    }

    // A failed debts fetch still sets the kind asked for.
    void aFailedSuppliersFetchKeepsTheKind()
    {
        m_shop->goOffline(kSuppliers);
        bloc().add(FetchSupplierDebts{});
        // Checked straight after add, before the event loop turns, so the kind must be set before
        // the outcome of the request is known.
        QVERIFY(bloc().isSupplierDebts());
        QTRY_VERIFY_WITH_TIMEOUT(as<ReportsError>(bloc().state()), 10000);
        QVERIFY(bloc().isSupplierDebts());
    }

    // ---- the generation rule ------------------------------------------------------------------

    void aQuickPeriodSwitchShowsTheLastPeriod()
    {
        StateRecorder<ReportsBloc> states(bloc());
        delayNext(kSales, 500);
        bloc().add(FetchSalesReport{QStringLiteral("week")});
        // The first request has to reach the back end before the second event is added; otherwise
        // the month's request could take the delay meant for the week's.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kSales), 1, 5000);
        bloc().add(FetchSalesReport{QStringLiteral("month")});
        // Idle means the week's handler has ended too, so a late result would already have been
        // published.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        QCOMPARE(backend().requestCount(kSales), 2);
        const auto *last = as<ProfitLossLoaded>(bloc().state());
        QVERIFY(last);
        QCOMPARE(last->period, QStringLiteral("month"));
        // The period inside the payload is checked as well as the label, so the month's label
        // cannot sit on the week's figures.
        QCOMPARE(last->data["period"], json("month"));
        // Goes through the whole history, since the week must not appear even briefly before the
        // month.
        for (const ReportsState &state : states.states())
            QVERIFY(!as<ProfitLossLoaded>(state) || as<ProfitLossLoaded>(state)->period == QLatin1String("month"));
    }

    // A paged report whose reply comes after the sales were asked for publishes nothing: the
    // sales stay on show, and the late rows never replace them.
    void aLatePagedReportNeverReplacesTheSales_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<json>("reply");
        QTest::newRow("inventory") << kInventory << json{{"data", {{"products", rows(10, "late")}, {"total_value", 5}}}};
        QTest::newRow("customer debts") << kCustomers << json{{"data", {{"customers", {{"data", rows(10, "late")}}}}}};
        QTest::newRow("supplier debts") << kSuppliers << json{{"data", {{"suppliers", rows(10, "late")}}}};
    }

    void aLatePagedReportNeverReplacesTheSales()
    {
        QFETCH(QString, path);
        QFETCH(json, reply);
        // Half a second leaves time to ask for the sales while this reply is still held back.
        answer(path, reply, 500);
        StateRecorder<ReportsBloc> states(bloc());
        if (path == kInventory)
            bloc().add(FetchInventory{});
        else if (path == kCustomers)
            bloc().add(FetchCustomerDebts{});
        else
            bloc().add(FetchSupplierDebts{});
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(path), 1, 5000);
        bloc().add(FetchSalesReport{QStringLiteral("today")});
        // the late reply answered and handled, whatever came of it
        QVERIFY(waitForAnswersHandled(backend(), path, 1));
        QVERIFY(waitForAnswersHandled(backend(), kSales, 1));
        // loading (once: the second is the same state), then the sales alone
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{1, 2}));
        const auto *sales = as<ProfitLossLoaded>(bloc().state());
        QVERIFY(sales);
        QCOMPARE(sales->report, ProfitLossLoaded::Report::sales);
        QCOMPARE(sales->period, QStringLiteral("today"));
    }

    // A late failure of an older fetch publishes nothing either.
    void aLateFailureOfAnOlderFetchIsDropped()
    {
        StateRecorder<ReportsBloc> states(bloc());
        Fault fault;
        // The connection is dropped after 400 ms, so the sales fetch fails when the profit and
        // loss has already been asked for. The generation thus counts across different reports,
        // not just within one.
        fault.drop = true;
        fault.delayMs = 400;
        backend().script("GET", kSales, fault);
        bloc().add(FetchSalesReport{QStringLiteral("today")});
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kSales), 1, 5000);
        bloc().add(FetchProfitLoss{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        // No 5 appears, so the older failure was not published.
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{1, 2}));
        // Both reports count as kind 2, so only this field shows whose figures are on show.
        QCOMPARE(as<ProfitLossLoaded>(bloc().state())->report, ProfitLossLoaded::Report::profitLoss);
    }

    void aQuickKindSwitchShowsTheSuppliers()
    {
        StateRecorder<ReportsBloc> states(bloc());
        delayNext(kCustomers, 500);
        bloc().add(FetchCustomerDebts{});
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kCustomers), 1, 5000);
        bloc().add(FetchSupplierDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        // Both kinds of debts share DebtsLoaded, so the flag is what tells a customers' list from
        // a suppliers' one.
        for (const ReportsState &state : states.states())
            QVERIFY(!as<DebtsLoaded>(state) || as<DebtsLoaded>(state)->isSupplier);
        const auto *last = as<DebtsLoaded>(bloc().state());
        QVERIFY(last && last->isSupplier);
    }

    // The customers' next page arrives after the suppliers were asked for: it joins nothing, and
    // the next page of the new list is not held back by it.
    void aLateNextPageNeverJoinsTheNewList()
    {
        bloc().add(FetchCustomerDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(as<DebtsLoaded>(bloc().state()), 10000);
        QVERIFY(as<DebtsLoaded>(bloc().state())->hasMore);  // the demo shop has more than a page of debtors
        answer(kCustomers, json{{"data", {{"customers", {{"data", rows(10, "late")}}}}}}, 500);
        bloc().add(LoadMoreDebts{});
        // One request for the first page and one for the next, which is now held back at the back
        // end.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(kCustomers), 2, 5000);
        answer(kSuppliers, json{{"data", {{"suppliers", rows(10, "s")}, {"total_suppliers", 7}}}});
        bloc().add(FetchSupplierDebts{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        const auto *last = as<DebtsLoaded>(bloc().state());
        QVERIFY(last && last->isSupplier);
        // Exact equality with s0 to s9 shows that no late customer row was joined and no supplier
        // row lost.
        QCOMPARE(json(last->parsedDebtsList.toVector()), rows(10, "s"));
        QVERIFY(!last->isLoadingMore);
        // the suppliers' own next page goes out
        bloc().add(LoadMoreDebts{});
        // The second suppliers request shows that the dropped customers' page did not leave the
        // one-at-a-time guard closed.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && backend().requestCount(kSuppliers) == 2, 10000);
        QCOMPARE(backend().lastRequestTo(kSuppliers)->rawQuery, QByteArray("page=2"));
    }
};

// Runs the tests without a GUI application. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReportsBloc)
#include "tst_reports_bloc.moc"
