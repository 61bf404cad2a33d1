// The reports repository against the test back end: the five requests with their queries and
// cache keys, what is stored (the payload, with or without "data"), which replies are refused and
// leave the last good report in place, and the answers from the cache without a connection.
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_type_error.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

using nlohmann::json;

namespace {

// Each value names one request of the repository, so a data table can hold the report in a column
// and one test body can serve all five. run() turns the value into the call and pathOf() into the
// back end's path. A value added here needs a case in both: without one, run() falls through to
// profit and loss and pathOf() gives an empty path.
enum class Operation { sales, profitLoss, inventory, customerDebts, supplierDebts };

// The sales report alone uses period and the three paged ones alone use page, so a row may leave
// the other at "" or 0. This is no coroutine: it hands on the repository's task, and an exception
// thrown before there is a task leaves run() directly.
QCoro::Task<json> run(ReportsRepository &repository, Operation operation, const QString &period, int page)
{
    switch (operation) {
    case Operation::sales: return repository.getSalesReport(period);
    case Operation::profitLoss: return repository.getProfitLossReport();
    case Operation::inventory: return repository.getInventoryReport(page);
    case Operation::customerDebts: return repository.getCustomerDebts(page);
    case Operation::supplierDebts: return repository.getSupplierDebts(page);
    }
    return repository.getProfitLossReport();
}

// This has to be the very path the repository asks for, as replies are scripted, paths taken
// offline and requests counted by it.
QString pathOf(Operation operation)
{
    switch (operation) {
    case Operation::sales: return QStringLiteral("/api/reports/sales");
    case Operation::profitLoss: return QStringLiteral("/api/reports/profit-loss");
    case Operation::inventory: return QStringLiteral("/api/reports/inventory");
    case Operation::customerDebts: return QStringLiteral("/api/reports/customer-debts");
    case Operation::supplierDebts: return QStringLiteral("/api/reports/supplier-debts");
    }
    return {};
}

} // namespace

// The macro specialises a Qt template, so it stands outside the anonymous namespace and ahead of
// the first addColumn<Operation>.
Q_DECLARE_METATYPE(Operation)

class TestReportsRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after m_shop, so it is destroyed first even without cleanup(): the repository never
    // outlives the shop it talks to.
    std::unique_ptr<ReportsRepository> m_repository;

    // Holds between init() and cleanup() alone; outside them the pointer is null.
    ReportsRepository &repository() { return *m_repository; }
    // Every await goes through these: a task that throws where a value was expected reads as
    // nothing (its reason in the log), so the check on it fails and the program goes on.
    // (the task is made inside the guard too: a call may throw before it gives one)
    template<typename MakeTask>
    static std::optional<json> answer(MakeTask makeTask)
    {
        try {
            return awaitTask(makeTask());
        } catch (const std::exception &e) {
            // The returned nothing does not carry the reason, so this line is where to find it.
            // Tests that check the kind of a failure call awaitTask themselves.
            qWarning("the report failed: %s", e.what());
            return std::nullopt;
        }
    }
    // Reads the cache directly by its key, so a test can tell what was written from what was
    // merely returned. A key never stored and a read that throws both give nothing; the warning
    // tells them apart.
    std::optional<json> stored(const QString &key)
    {
        try {
            return awaitTask(DatabaseHelper::instance().getLocalReport(key));
        } catch (const std::exception &e) {
            qWarning("the cached report cannot be read: %s", e.what());
            return std::nullopt;
        }
    }
    // Puts a known entry in the cache without a request. An ignored false would make a later check
    // of the cached answer fail for the wrong reason.
    [[nodiscard]] bool store(const QString &key, const json &value)
    {
        try {
            awaitTask(DatabaseHelper::instance().saveReport(key, value));
            return true;
        } catch (const std::exception &e) {
            qWarning("the report cannot be cached: %s", e.what());
            return false;
        }
    }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<ReportsRepository>(DioClient::instance());
    }

    // Runs after each row even when a check has failed: QVERIFY and QCOMPARE leave the slot by a
    // return, so a release at the end of a test would be skipped.
    void cleanup()
    {
        m_repository.reset();
        m_shop.reset();
    }

    // A sales key carries the period, a paged key the page, and profit and loss neither: "week" is
    // kept as sales_report_week and page 3 of the inventory as inventory_report_page_3. Arguments
    // a report does not use are "" and 0.
    void eachReportHasItsQueryAndKey_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("key");
        QTest::newRow("sales of the week") << Operation::sales << "week" << 0 << QByteArray("period=week")
                                           << "sales_report_week";
        QTest::newRow("sales of today") << Operation::sales << "today" << 0 << QByteArray("period=today")
                                        << "sales_report_today";
        QTest::newRow("profit and loss") << Operation::profitLoss << "" << 0 << QByteArray() << "profit_loss_report";
        // the paged reports send "page" alone: the page size is the back end's
        QTest::newRow("inventory page 3") << Operation::inventory << "" << 3 << QByteArray("page=3")
                                          << "inventory_report_page_3";
        QTest::newRow("customer debts page 1") << Operation::customerDebts << "" << 1 << QByteArray("page=1")
                                               << "customer_debts_report_page_1";
        QTest::newRow("supplier debts page 2") << Operation::supplierDebts << "" << 2 << QByteArray("page=2")
                                               << "supplier_debts_report_page_2";
    }

    void eachReportHasItsQueryAndKey()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, period);
        QFETCH(int, page);
        QFETCH(QByteArray, query);
        QFETCH(QString, key);
        const std::optional<json> reportRead = answer([&] { return run(repository(), operation, period, page); });
        QVERIFY(reportRead);
        const json report = *reportRead;
        const auto request = m_shop->backend().lastRequestTo(pathOf(operation));
        QVERIFY(request);
        // The raw text is compared, so a parameter too many fails here, where a lookup by name
        // would let it pass.
        QCOMPARE(request->rawQuery, query);
        QVERIFY(!report.is_null());
        // the payload is the reply's "data", stored as received
        QCOMPARE(stored(key), std::optional<json>(report));
        // A repeated request, or a next page fetched ahead of need, would raise this count.
        QCOMPARE(m_shop->backend().requestCount(pathOf(operation)), 1);
    }

    void theSalesOfOnePeriodLeaveTheOthersAlone()
    {
        // The 1 is a marker under today's key. It must survive the fetch of the week, which it
        // would not if the key left the period out.
        QVERIFY(store(QStringLiteral("sales_report_today"), json{{"total_sales", 1}}));
        QVERIFY(answer([&] { return repository().getSalesReport(QStringLiteral("week")); }));
        QCOMPARE(stored(QStringLiteral("sales_report_today")), std::optional<json>(json{{"total_sales", 1}}));
        QVERIFY(stored(QStringLiteral("sales_report_week")));
    }

    // "data" when it is there and not null, otherwise the whole body.
    void thePayloadIsDataOrTheWholeBody_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("sales in data") << Operation::sales << QByteArray(R"({"data": {"total_sales": 12.375}})")
                                       << QByteArray(R"({"total_sales": 12.375})");
        QTest::newRow("sales without data") << Operation::sales << QByteArray(R"({"total_sales": 5})")
                                            << QByteArray(R"({"total_sales": 5})");
        // "data" is there but null, so the whole body is the report and the null member stays in
        // it.
        QTest::newRow("profit with data null") << Operation::profitLoss
                                               << QByteArray(R"({"data": null, "net_profit": -1200})")
                                               << QByteArray(R"({"data": null, "net_profit": -1200})");
        QTest::newRow("inventory rows as a list") << Operation::inventory << QByteArray(R"({"data": [{"name": "a"}]})")
                                                  << QByteArray(R"([{"name": "a"}])");
        // Just the outer "data" is taken off; the one under "customers" belongs to the payload.
        QTest::newRow("debts as a map") << Operation::customerDebts
                                        << QByteArray(R"({"data": {"customers": {"data": []}, "total_debts": 3}})")
                                        << QByteArray(R"({"customers": {"data": []}, "total_debts": 3})");
    }

    void thePayloadIsDataOrTheWholeBody()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, payload);
        m_shop->answerOnce(pathOf(operation), body);
        // Both sides are compared as parsed values, so spacing and the order of keys play no part.
        const json expected = json::parse(payload.toStdString());
        const std::optional<json> reportRead = answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); });
        QVERIFY(reportRead);
        const json report = *reportRead;
        QCOMPARE(report, expected);
        // These are the keys for "today" and page 1. The last branch stands for customer debts,
        // the one operation left in the table; a row for supplier debts would need a branch of its
        // own.
        const QString key = operation == Operation::sales ? QStringLiteral("sales_report_today")
                            : operation == Operation::profitLoss ? QStringLiteral("profit_loss_report")
                            : operation == Operation::inventory ? QStringLiteral("inventory_report_page_1")
                                                                : QStringLiteral("customer_debts_report_page_1");
        QCOMPARE(stored(key), std::optional<json>(expected));
    }

    // A reply that is not the report's kind is not kept: the last good report answers, or with
    // none kept, the request fails with "لا توجد بيانات محفوظة".
    void aReplyOfAnotherKindKeepsTheLastGoodReport_data()
    {
        // Each body parses well but holds the wrong kind of payload. The kinds differ by report: a
        // list under "data" is refused for sales, while the payload test above accepts one for the
        // inventory.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("sales as a list") << Operation::sales << QByteArray(R"({"data": [1, 2]})");
        QTest::newRow("sales as a bare list") << Operation::sales << QByteArray(R"([{"total_sales": 5}])");
        QTest::newRow("profit as a text") << Operation::profitLoss << QByteArray(R"({"data": "maintenance"})");
        QTest::newRow("inventory as a number") << Operation::inventory << QByteArray(R"({"data": 7})");
        QTest::newRow("debts as a bare list") << Operation::supplierDebts << QByteArray(R"([{"name": "x"}])");
    }

    void aReplyOfAnotherKindKeepsTheLastGoodReport()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, body);
        // with nothing kept under the key
        m_shop->answerOnce(pathOf(operation), body);
        // This half has to run before the good fetch below, while the key is still empty.
        // awaitTask is called directly because answer() would swallow the type and the message
        // that are checked here.
        try {
            awaitTask(run(repository(), operation, QStringLiteral("today"), 1));
            QFAIL("a refused reply with nothing cached must fail");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("لا توجد بيانات محفوظة"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }

        // The scripted body was used up by the first request, so this one gets the shop's own
        // report and fills the cache.
        const std::optional<json> goodRead = answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); });

        QVERIFY(goodRead);

        const json good = *goodRead;
        m_shop->answerOnce(pathOf(operation), body);
        QCOMPARE(answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); }), std::optional<json>(good));
    }

    // A 200 reply holding an error map, or any map without one of the report's own keys, is no
    // report: the cached copy answers and stays, as for a failed request.
    void aMapWithoutTheReportsKeysKeepsTheLastGoodReport_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("body");
        const QByteArray unavailable(R"({"message": "Service Unavailable"})");
        QTest::newRow("sales") << Operation::sales << unavailable;
        QTest::newRow("sales, the error under data") << Operation::sales << QByteArray(R"({"data": {"message": "down"}})");
        QTest::newRow("profit and loss") << Operation::profitLoss << unavailable;
        // total_paid is a figure of the sales report, so a check for just any known report key
        // would let this map through.
        QTest::newRow("profit and loss, the sales report's keys") << Operation::profitLoss
                                                                  << QByteArray(R"({"total_paid": 3, "message": "x"})");
        QTest::newRow("inventory") << Operation::inventory << unavailable;
        QTest::newRow("customer debts") << Operation::customerDebts << unavailable;
        QTest::newRow("supplier debts") << Operation::supplierDebts << unavailable;
    }

    void aMapWithoutTheReportsKeysKeepsTheLastGoodReport()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, body);
        const std::optional<json> goodRead = answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); });
        QVERIFY(goodRead);
        const json good = *goodRead;
        // An empty report would make the comparisons below prove little, so the copy must hold
        // something first.
        QVERIFY(good.is_object() || good.is_array());
        QVERIFY(!good.empty());
        m_shop->answerOnce(pathOf(operation), body);
        QCOMPARE(answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); }), std::optional<json>(good));
        // Without a connection the answer can come from the cache alone. Had the refused map been
        // stored, it would show up here in place of the good report.
        m_shop->goOffline(pathOf(operation));
        QCOMPARE(answer([&] { return run(repository(), operation, QStringLiteral("today"), 1); }), std::optional<json>(good));
    }

    // Replies for one key may land out of order: one sent before a reply already stored reaches
    // its caller but is not stored.
    void aLateReplyDoesNotOverwriteANewerOne()
    {
        const QString path = pathOf(Operation::profitLoss);
        Fault late = Fault::reply(R"({"data": {"net_profit": 1}})");
        late.delayMs = 1500;
        // The delayed reply is scripted first, so the first request gets net_profit 1 after 1500
        // ms and the second gets 2 at once.
        m_shop->backend().script("GET", path, late);
        m_shop->answerOnce(path, R"({"data": {"net_profit": 2}})");
        // A QCoro task starts running when it is made, so this request goes out although nothing
        // awaits it yet.
        auto older = repository().getProfitLossReport();
        // The second call must wait until the first has reached the back end; otherwise the two
        // could swap their replies.
        QTRY_COMPARE(m_shop->backend().requestCount(path), 1);
        QCOMPARE(answer([&] { return repository().getProfitLossReport(); }), std::optional<json>((json{{"net_profit", 2}})));
        // The task is moved because it cannot be copied, so this lambda can be called once. Its
        // caller still gets 1, while the cache keeps the 2 of the request sent later.
        QCOMPARE(answer([&] { return std::move(older); }), std::optional<json>((json{{"net_profit", 1}})));
        QCOMPARE(stored(ReportsRepository::profitLossKey()), std::optional<json>(json{{"net_profit", 2}}));
        // another key is ordered on its own
        QVERIFY(answer([&] { return repository().getSalesReport(QStringLiteral("week")); }));
        QVERIFY(stored(ReportsRepository::salesKey(QStringLiteral("week"))));
    }

    // A reply of millions of values is refused as it is read: the report kept before stays, and
    // answers.
    void aReplyOfTooManyValuesKeepsTheLastGoodReport()
    {
        const std::optional<json> goodRead = answer([&] { return repository().getInventoryReport(1); });
        QVERIFY(goodRead);
        const json good = *goodRead;
        QCOMPARE(stored(QStringLiteral("inventory_report_page_1")), std::optional<json>(good));
        // The text is built from "{}" once and ",{}" 1,999,999 times: about 6 MB, but two million
        // values.
        QByteArray body = "{\"data\":[";
        for (int i = 0; i < 2'000'000; ++i)
            body += i == 0 ? "{}" : ",{}";
        body += "]}";
        m_shop->answerOnce(pathOf(Operation::inventory), body);
        QCOMPARE(answer([&] { return repository().getInventoryReport(1); }), std::optional<json>(good));
        QCOMPARE(stored(QStringLiteral("inventory_report_page_1")), std::optional<json>(good));
    }

    void withoutAConnectionTheCacheAnswers_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("sales") << Operation::sales;
        QTest::newRow("profit and loss") << Operation::profitLoss;
        QTest::newRow("inventory") << Operation::inventory;
        QTest::newRow("customer debts") << Operation::customerDebts;
        QTest::newRow("supplier debts") << Operation::supplierDebts;
    }

    void withoutAConnectionTheCacheAnswers()
    {
        QFETCH(Operation, operation);
        m_shop->goOffline(pathOf(operation));
        try {
            // Each row has a new shop and has fetched nothing yet, so neither the month's key nor
            // page 2 has an entry.
            awaitTask(run(repository(), operation, QStringLiteral("month"), 2));
            QFAIL("a key never stored must fail");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("لا توجد بيانات محفوظة"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_shop->backend().clearFaults();
        const std::optional<json> freshRead = answer([&] { return run(repository(), operation, QStringLiteral("month"), 2); });
        QVERIFY(freshRead);
        const json fresh = *freshRead;
        // The arguments have to match the fetch above, since the cache is looked up by the key
        // made from them.
        m_shop->goOffline(pathOf(operation));
        QCOMPARE(answer([&] { return run(repository(), operation, QStringLiteral("month"), 2); }), std::optional<json>(fresh));
    }

    // A status that the client turns into a failure (here a server error) answers from the cache too.
    void aServerErrorAnswersFromTheCache()
    {
        // The 10 is stored by hand, so the answer below can have come from the cache alone and not
        // from the body of the error.
        QVERIFY(store(QStringLiteral("profit_loss_report"), json{{"net_profit", 10}}));
        Fault fault;
        fault.status = 500;
        fault.body = R"({"message": "boom"})";
        m_shop->backend().script("GET", QStringLiteral("/api/reports/profit-loss"), fault);
        QCOMPARE(answer([&] { return repository().getProfitLossReport(); }), std::optional<json>((json{{"net_profit", 10}})));
    }

    // An entry an older version kept that is no map is no sales report.
    void aCachedSalesEntryThatIsNoMapFails()
    {
        QVERIFY(store(QStringLiteral("sales_report_today"), json::array({1})));
        m_shop->goOffline(QStringLiteral("/api/reports/sales"));
        // The exception's type is the point: an entry of the wrong kind is told apart from no
        // entry, which gives an AppException.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(repository().getSalesReport(QStringLiteral("today"))));
        // a paged report takes any entry kept
        QVERIFY(store(QStringLiteral("inventory_report_page_1"), json::array({1})));
        m_shop->goOffline(QStringLiteral("/api/reports/inventory"));
        QCOMPARE(answer([&] { return repository().getInventoryReport(1); }), std::optional<json>(json::array({1})));
    }

    // A cache that cannot be written does not hide the fresh report; one that cannot be read
    // fails with its own failure, not with "nothing saved".
    void aBrokenCache()
    {
        // The order of the steps matters. With the back end there, the failed write must be
        // swallowed; once it is gone, the broken cache is the one source left and its error must
        // come through.
        m_shop->breakCache();
        const std::optional<json> freshRead = answer([&] { return repository().getSalesReport(QStringLiteral("today")); });
        QVERIFY(freshRead);
        const json fresh = *freshRead;
        QVERIFY(fresh.contains("total_sales"));
        m_shop->goOffline(QStringLiteral("/api/reports/sales"));
        try {
            // Handlers are tried in order, so CacheError stands before the general one. Its block
            // is empty because reaching it is the pass.
            awaitTask(repository().getSalesReport(QStringLiteral("today")));
            QFAIL("an unreadable cache must fail");
        } catch (const CacheError &) {
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
};

// No widgets are used, so a core application is enough and no display is needed. The .moc include
// below is there because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReportsRepository)
#include "tst_reports_repository.moc"
