// The customers repository against the test back end: what it asks for, what it caches and when
// the cache stands in for the back end.
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_type_error.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/customers");

CustomerModel customer(qint64 id, const QString &name)
{
    return CustomerModel::fromJson(json{{"id", id}, {"name", name.toStdString()}, {"debt", 1.5}});
}

std::vector<qint64> idsOf(const std::vector<CustomerModel> &customers)
{
    std::vector<qint64> ids;
    for (const auto &c : customers)
        ids.push_back(c.id);
    return ids;
}

} // namespace

class TestCustomersRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<CustomersRepository> m_repository;

    CustomersRepository &repository() { return *m_repository; }
    DatabaseHelper &db() { return DatabaseHelper::instance(); }
    void cache(std::vector<CustomerModel> customers) { awaitTask(db().saveCustomers(customers, true)); }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<CustomersRepository>(DioClient::instance());
    }

    void cleanup()
    {
        m_repository.reset();
        m_shop.reset();
    }

    void queryAlwaysCarriesTheSearch_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::newRow("first page, no search") << 1 << QString();
        QTest::newRow("second page, searched") << 2 << QStringLiteral("عمر 09");
    }

    void queryAlwaysCarriesTheSearch()
    {
        QFETCH(int, page);
        QFETCH(QString, search);
        awaitTask(repository().getCustomers(page, search));
        const auto request = m_shop->backend().lastRequestTo(kPath);
        QVERIFY(request);
        const QList<QPair<QString, QString>> expected{{QStringLiteral("page"), QString::number(page)},
                                                      {QStringLiteral("per_page"), QStringLiteral("10")},
                                                      {QStringLiteral("search"), search}};
        QCOMPARE(request->queryItems(), expected);
    }

    // Only the unfiltered first page replaces the cached table; the page received is cached either way.
    void onlyTheUnfilteredFirstPageReplacesTheCache_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("page 1") << 1 << QString() << true;
        QTest::newRow("page 2") << 2 << QString() << false;
        QTest::newRow("page 1 searched") << 1 << QStringLiteral("عمر") << false;
    }

    void onlyTheUnfilteredFirstPageReplacesTheCache()
    {
        QFETCH(int, page);
        QFETCH(QString, search);
        QFETCH(bool, replaces);
        cache({customer(9001, QStringLiteral("زبون محفوظ"))});
        const auto received = awaitTask(repository().getCustomers(page, search));
        QVERIFY(!received.empty());
        QCOMPARE(awaitTask(db().getLocalCustomers(1, QStringLiteral("زبون محفوظ"))).size(), replaces ? 0u : 1u);
        for (const CustomerModel &c : received)
            QCOMPARE(awaitTask(db().getLocalCustomers(1, c.phone.value_or(c.name))).size(), 1u);
    }

    void aReplyWithoutAListIsAnEmptyPage()
    {
        cache({customer(9001, QStringLiteral("زبون محفوظ"))});
        m_shop->answerOnce(kPath, R"({"items": [{"id": 1, "name": "x"}]})");
        QVERIFY(awaitTask(repository().getCustomers(1, QString())).empty());
        // the empty first page replaced the cached table
        QVERIFY(awaitTask(db().getLocalCustomers(1, QString())).empty());
    }

    void theCacheAnswersWhatTheBackEndCannot_data()
    {
        QTest::addColumn<QByteArray>("body");  // empty: the connection drops
        QTest::addColumn<bool>("cached");
        QTest::newRow("dropped, cached") << QByteArray() << true;
        QTest::newRow("dropped, nothing cached") << QByteArray() << false;
        QTest::newRow("bare list") << QByteArray(R"([{"id": 1, "name": "x"}])") << true;
        QTest::newRow("id as a text") << QByteArray(R"({"data": [{"id": "7", "name": "x"}]})") << true;
    }

    void theCacheAnswersWhatTheBackEndCannot()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, cached);
        if (cached)
            cache({customer(1, QStringLiteral("أ")), customer(2, QStringLiteral("ب")), customer(3, QStringLiteral("ج"))});
        if (body.isEmpty())
            m_shop->goOffline(kPath);
        else
            m_shop->answerOnce(kPath, body);
        const auto page = awaitTask(repository().getCustomers(1, QString()));
        QCOMPARE(idsOf(page), cached ? std::vector<qint64>({1, 2, 3}) : std::vector<qint64>());
    }

    void aFailedCacheWriteKeepsWhatWasFetched()
    {
        m_shop->breakCache();
        QCOMPARE(awaitTask(repository().getCustomers(1, QString())).size(), 10u);
    }

    void onlyAFailedCacheReadReachesTheCaller()
    {
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        QVERIFY_THROWS_EXCEPTION(CacheError, awaitTask(repository().getCustomers(1, QString())));
    }

    // The reply is read before it is cached: an unreadable one never replaces a good entry, and
    // only a request or reading that failed turns to the cache.
    void details_data()
    {
        QTest::addColumn<QString>("reply");   // "ok", "id as a text", "list", "dropped"
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("outcome"); // "fetched", "cached", or the failure's type
        QTest::newRow("ok, nothing cached") << "ok" << false << "fetched";
        QTest::newRow("ok, cached") << "ok" << true << "fetched";
        QTest::newRow("unreadable, cached") << "id as a text" << true << "cached";
        QTest::newRow("unreadable, nothing cached") << "id as a text" << false << "JsonTypeError";
        QTest::newRow("list, cached") << "list" << true << "cached";
        QTest::newRow("list, nothing cached") << "list" << false << "JsonTypeError";
        QTest::newRow("dropped, cached") << "dropped" << true << "cached";
        QTest::newRow("dropped, nothing cached") << "dropped" << false << "AppException";
    }

    void details()
    {
        QFETCH(QString, reply);
        QFETCH(bool, cached);
        QFETCH(QString, outcome);
        const qint64 id = 3;
        const QString path = kPath + QStringLiteral("/3");
        const QString key = CustomersRepository::detailsCacheKey(id);
        QCOMPARE(key, QStringLiteral("customer_details_3"));
        const json old{{"id", 3}, {"name", "قديم"}, {"debt", 12.5}, {"invoices", json::array({{{"id", 77}}})}};
        if (cached)
            awaitTask(db().saveReport(key, old));
        if (reply == QLatin1String("id as a text"))
            m_shop->answerOnce(path, R"({"data": {"id": "3", "name": "x"}})");
        else if (reply == QLatin1String("list"))
            m_shop->answerOnce(path, R"({"data": [{"id": 3}]})");
        else if (reply == QLatin1String("dropped"))
            m_shop->goOffline(path);

        QString failure;
        std::optional<CustomerModel> result;
        try {
            result = awaitTask(repository().getCustomerDetails(id));
        } catch (const AppException &) {
            failure = QStringLiteral("AppException");
        } catch (const JsonTypeError &) {
            failure = QStringLiteral("JsonTypeError");
        }
        const auto stored = awaitTask(db().getLocalReport(key));
        if (outcome == QLatin1String("fetched")) {
            QVERIFY(result);
            QCOMPARE(result->name, QStringLiteral("فادي العمر"));
            QVERIFY(!result->invoices.empty());
            QVERIFY(stored);
            QCOMPARE((*stored)["name"], json("فادي العمر"));
        } else if (outcome == QLatin1String("cached")) {
            QVERIFY(result);
            QCOMPARE(*result, CustomerModel::fromJson(old));
            QCOMPARE(result->invoices.size(), 1u);
            QCOMPARE(*stored, old);
        } else {
            QCOMPARE(failure, outcome);
            QVERIFY(!stored);
        }
    }

    void changesAreSentAsTyped()
    {
        awaitTask(repository().addCustomer(QStringLiteral("سامي"), QStringLiteral("0999000111"), QString()));
        auto request = m_shop->backend().lastRequestTo(kPath);
        QCOMPARE(request->method, QByteArray("POST"));
        QCOMPARE(*request->jsonBody(), (json{{"name", "سامي"}, {"phone", "0999000111"}, {"address", ""}}));

        awaitTask(repository().updateCustomer(3, QStringLiteral("فادي"), QString(), QStringLiteral("حمص")));
        request = m_shop->backend().lastRequestTo(kPath + QStringLiteral("/3"));
        QCOMPARE(request->method, QByteArray("PUT"));
        QCOMPARE(*request->jsonBody(), (json{{"name", "فادي"}, {"phone", ""}, {"address", "حمص"}}));

        // a deleted customer is in the trash
        awaitTask(repository().deleteCustomer(3));
        QCOMPARE(m_shop->backend().lastRequestTo(kPath + QStringLiteral("/3"))->method, QByteArray("DELETE"));
        const json trash = m_shop->backend().shop().trashOf("customers");
        QVERIFY(std::any_of(trash.begin(), trash.end(), [](const json &c) { return c["id"] == 3; }));
        // and a refusal reaches the caller as the client reported it
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository().deleteCustomer(3)));
    }
};

QTEST_MAIN(TestCustomersRepository)
#include "tst_customers_repository.moc"
