// The customers repository against the test back end: what it asks for, what it caches and when
// the cache stands in for the back end.
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_type_error.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/invoices/data/models/invoice_model.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

using nlohmann::json;

namespace {

// The list and the add request use this path as it stands; details, updates and deletes append a
// slash and the id.
const QString kPath = QStringLiteral("/api/customers");

// Goes through the same reader as a reply. Phone, email and address stay absent and the debt is a
// fixed 1.5, so a cached row can be looked up by its name.
CustomerModel customer(qint64 id, const QString &name)
{
    return CustomerModel::fromJson(json{{"id", id}, {"name", name.toStdString()}, {"debt", 1.5}});
}

// A reply body of exactly the client's largest readable size (32 MiB): the person's map with
// `element` repeated as its invoices, or, for a list of scalars, under a key of its own.
QByteArray hostileDetails(const QByteArray &element)
{
    // The head opens the person and the invoices list, the tail closes the list, the person and
    // the outer map, so the body is valid JSON however many elements lie between.
    const QByteArray head = R"({"data":{"id":3,"name":"x","invoices":[)";
    const QByteArray tail = "]}}";
    QByteArray body;
    const qsizetype size = DioClient::replyBytesLimit;
    // Reserved once, because the loop below appends millions of tiny pieces and the buffer would
    // otherwise be moved again and again as it grows.
    body.reserve(size);
    body += head;
    body += element;
    // The 1 is the comma. The loop stops when another comma and element would leave no room for
    // the tail, so the padding's length below cannot be negative. With "{}" a turn adds 3 bytes,
    // which leaves at most 2 blanks to fill.
    while (body.size() + 1 + element.size() + tail.size() <= size) {
        body += ',';
        body += element;
    }
    body += tail;
    body += QByteArray(size - body.size(), ' ');  // trailing blanks are allowed in JSON
    return body;
}

// Keeps the order of the list, so comparing ids checks the order as well as the members.
std::vector<qint64> idsOf(const std::vector<CustomerModel> &customers)
{
    std::vector<qint64> ids;
    for (const auto &c : customers)
        ids.push_back(c.id);
    return ids;
}

} // namespace

// A test seeds the cache or leaves it empty, scripts the back end's answer where the shop's own
// will not do, awaits the repository's task and then looks at the result, the stored rows and the
// recorded requests. Shop and repository are new for each test; the client and the database helper
// are reached through instance().
class TestCustomersRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after the shop, so it would also be destroyed before it; cleanup() keeps the same
    // order.
    std::unique_ptr<CustomersRepository> m_repository;

    CustomersRepository &repository() { return *m_repository; }
    DatabaseHelper &db() { return DatabaseHelper::instance(); }
    // Waits for the write to end, so the rows are in the table before the repository is asked for
    // anything.
    void cache(std::vector<CustomerModel> customers) { awaitTask(db().saveCustomers(customers, true)); }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<CustomersRepository>(DioClient::instance());
    }

    void cleanup()
    {
        // The reverse of init(): the repository goes while the shop it talks to still stands.
        m_repository.reset();
        m_shop.reset();
    }

    void queryAlwaysCarriesTheSearch_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        // An empty search is a case of its own: the parameter must still be sent, with an empty
        // value, and not be dropped from the query.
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
        // Comparing lists checks the order too: page, then per_page with its fixed 10, then
        // search, and nothing besides.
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
        // This customer is known to the cache alone, so whether it is still there after the call
        // tells a replaced table from one that was added to.
        cache({customer(9001, QStringLiteral("زبون محفوظ"))});
        const auto received = awaitTask(repository().getCustomers(page, search));
        // Without this check an empty page would pass the loop below with nothing compared.
        QVERIFY(!received.empty());
        // Searching for the seeded name finds 0 rows when the page replaced the table and 1 when
        // the page was stored beside it.
        QCOMPARE(awaitTask(db().getLocalCustomers(1, QStringLiteral("زبون محفوظ"))).size(), replaces ? 0u : 1u);
        // Looks up each received customer by phone, or by name when it has none. Exactly one hit
        // means that it was stored, and not twice.
        for (const CustomerModel &c : received)
            QCOMPARE(awaitTask(db().getLocalCustomers(1, c.phone.value_or(c.name))).size(), 1u);
    }

    void aReplyWithoutAListIsAnEmptyPage()
    {
        cache({customer(9001, QStringLiteral("زبون محفوظ"))});
        // A map whose list is not under "data" counts as a successful reply with no customers, not
        // as a failure. The cached customer must therefore not be returned in its place.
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
        // Valid JSON is not enough: a list where a map belongs, and below it an id the model's
        // reader rejects, turn to the cache just as a dropped connection does.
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
        // The cached rows come back in the order 1, 2, 3. With nothing cached the caller gets an
        // empty page and no exception, unlike the details of one customer, where the failure is
        // passed on.
        QCOMPARE(idsOf(page), cached ? std::vector<qint64>({1, 2, 3}) : std::vector<qint64>());
    }

    void aFailedCacheWriteKeepsWhatWasFetched()
    {
        // The back end still answers, so only the save fails. The ten customers, a full page at 10
        // per page, must arrive all the same.
        m_shop->breakCache();
        QCOMPARE(awaitTask(repository().getCustomers(1, QString())).size(), 10u);
    }

    void onlyAFailedCacheReadReachesTheCaller()
    {
        // Both sources fail here: the dropped request sends the repository to the cache, and that
        // read throws. The caller sees the CacheError and not the network failure that led to it.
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
        // The key is pinned as a literal because entries are stored under it: with another
        // spelling, details cached earlier would no longer be found.
        QCOMPARE(key, QStringLiteral("customer_details_3"));
        // The outer braces are the list given to json::array and the inner ones a map, so this is
        // [{"id": 77}], the one invoice counted further down.
        const json old{{"id", 3}, {"name", "قديم"}, {"debt", 12.5}, {"invoices", json::array({{{"id", 77}}})}};
        if (cached)
            awaitTask(db().saveReport(key, old));
        // The "ok" rows script nothing, so the demo shop answers with its own customer 3, whose
        // name is compared below.
        if (reply == QLatin1String("id as a text"))
            m_shop->answerOnce(path, R"({"data": {"id": "3", "name": "x"}})");
        else if (reply == QLatin1String("list"))
            m_shop->answerOnce(path, R"({"data": [{"id": 3}]})");
        else if (reply == QLatin1String("dropped"))
            m_shop->goOffline(path);

        QString failure;
        std::optional<CustomerModel> result;
        // Both failures are kept by name instead of ending the test, because the stored entry
        // still has to be looked at after a failed call.
        try {
            result = awaitTask(repository().getCustomerDetails(id));
        } catch (const AppException &) {
            failure = QStringLiteral("AppException");
        } catch (const JsonTypeError &) {
            failure = QStringLiteral("JsonTypeError");
        }
        // Read after the call whatever its outcome: the entry must now be the fetched customer,
        // the old one unchanged, or still missing.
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
            // Had the call returned normally, failure would be empty and match neither type name.
            QCOMPARE(failure, outcome);
            QVERIFY(!stored);
        }
    }

    // A customer with a long history (4,000 invoices of three lines, every line with its product:
    // about 6 MB, some 320,000 values) is read: the page shows the back end's debt, never the
    // copy cached before, and the cached copy it leaves behind opens the customer offline,
    // invoices whole. (10,000 invoices, 14 MB, go the same way; bench_json_reader_bench reads
    // them.)
    void aLongHistoryIsRead_data()
    {
        QTest::addColumn<bool>("cachedBefore");
        QTest::newRow("an older copy cached") << true;
        QTest::newRow("nothing cached") << false;
    }

    void aLongHistoryIsRead()
    {
        QFETCH(bool, cachedBefore);
        const DemoShop::LongHistory made = m_shop->backend().shop().addLongHistory(4000);
        const qint64 id = made.customerId;
        // Copied out of the shop after the history was added, so the debt compared below is that
        // of the finished record.
        const json inBackEnd = *m_shop->backend().shop().find("customers", id);
        const QString key = CustomersRepository::detailsCacheKey(id);
        // The old copy has a debt of 12.5 and no invoices, so serving it in place of the reply
        // would show in the invoice count.
        if (cachedBefore)
            awaitTask(db().saveReport(key, json{{"id", id}, {"name", "قديم"}, {"debt", 12.5}, {"invoices", json::array()}}));
        // the back end writes 6 MB slowly under the sanitizers
        DioClient::instance().setTimeoutsForTesting({std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60)});

        std::optional<CustomerModel> read;
        try {
            read = awaitTask(repository().getCustomerDetails(id));
        } catch (const AppException &e) {
            QFAIL(qPrintable(QStringLiteral("refused: ") + e.message()));
        }
        // QFAIL returns from the slot, so read holds a value from here on.
        const CustomerModel fetched = *read;
        QCOMPARE(fetched.debt, inBackEnd["debt"].get<double>());
        // Rules out that the debts compared above matched because both were 0.
        QVERIFY(fetched.debt > 0);
        QCOMPARE(fetched.name, QString::fromStdString(inBackEnd["name"].get<std::string>()));
        QCOMPARE(fetched.invoices.size(), 4000u);

        // an invoice as the page reads it: its lines with their products, its payment
        const json sent = m_shop->backend().shop().find("invoices", fetched.invoices.front()["id"].get<qint64>()).value();
        // Built from the raw invoice kept in the customer and compared with the shop's own record,
        // found by the same id.
        const InvoiceModel newest = InvoiceModel::fromJson(fetched.invoices.front());
        QCOMPARE(newest.items.size(), 3u);
        for (std::size_t line = 0; line < 3; ++line) {
            // The line's "name" is read as productName, while the product stays raw JSON and is
            // compared whole.
            QCOMPARE(newest.items[line].productName, QString::fromStdString(sent["items"][line]["name"].get<std::string>()));
            QCOMPARE(newest.items[line].product.value(), sent["items"][line]["product"]);
        }
        QCOMPARE(newest.payments, sent["payments"].get<std::vector<json>>());
        QCOMPARE(newest.total, sent["total"].get<double>());

        // offline, the copy it cached answers the same
        m_shop->goOffline(kPath + QStringLiteral("/") + QString::number(id));
        // This request drops, so the answer can come only from the copy the first call stored.
        const CustomerModel offline = awaitTask(repository().getCustomerDetails(id));
        QCOMPARE(offline.debt, fetched.debt);
        QCOMPARE(offline.invoices.size(), 4000u);
        QCOMPARE(InvoiceModel::fromJson(offline.invoices.front()), newest);
    }

    // A hostile reply (32 MiB of empty maps, empty lists or digits) is refused as unreadable: the
    // cached customer stays and answers, and with none the client's message reaches the page.
    void aHostileReplyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("cached");
        // Three elements, each with and without a cached copy, make six rows.
        for (const bool cached : {true, false}) {
            const char *suffix = cached ? ", cached" : ", nothing cached";
            QTest::addRow("empty maps%s", suffix) << QByteArray("{}") << cached;
            QTest::addRow("empty lists%s", suffix) << QByteArray("[]") << cached;
            QTest::addRow("digits%s", suffix) << QByteArray("7") << cached;
        }
    }

    void aHostileReplyIsRefused()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, cached);
        const QString key = CustomersRepository::detailsCacheKey(3);
        const json old{{"id", 3}, {"name", "قديم"}, {"debt", 12.5}, {"invoices", json::array({{{"id", 77}}})}};
        if (cached)
            awaitTask(db().saveReport(key, old));
        const QByteArray body = hostileDetails(element);
        // The body is at the limit and not past it, so its length alone is no ground for refusing
        // it.
        QCOMPARE(body.size(), DioClient::replyBytesLimit);
        m_shop->answerOnce(kPath + QStringLiteral("/3"), body);
        // A timeout would also fall back to the cached customer and pass for a refusal, so the
        // client gets a minute for this body.
        DioClient::instance().setTimeoutsForTesting({std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60)});

        std::optional<CustomerModel> result;
        QString message;
        try {
            result = awaitTask(repository().getCustomerDetails(3));
        } catch (const AppException &e) {
            message = e.message();
        }
        if (cached) {
            QVERIFY(result);
            QCOMPARE(*result, CustomerModel::fromJson(old));
        } else {
            QVERIFY(!result);
            QCOMPARE(message, QStringLiteral("تعذر جلب البيانات، يرجى المحاولة لاحقاً."));
        }
        const std::optional<json> stored = awaitTask(db().getLocalReport(key));
        // The refused reply leaves no trace: an entry exists afterwards only if one was saved
        // before.
        QCOMPARE(stored.has_value(), cached);
        if (cached)
            QCOMPARE(*stored, old);
        // One answer in all, so a refused body is not asked for a second time.
        QCOMPARE(m_shop->backend().answeredCount(kPath + QStringLiteral("/3")), 1);
    }

    void changesAreSentAsTyped()
    {
        awaitTask(repository().addCustomer(QStringLiteral("سامي"), QStringLiteral("0999000111"), QString()));
        auto request = m_shop->backend().lastRequestTo(kPath);
        QCOMPARE(request->method, QByteArray("POST"));
        // The whole body is compared, so a blank address must be sent as "" and not as null or
        // left out. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(*request->jsonBody(), (json{{"name", "سامي"}, {"phone", "0999000111"}, {"address", ""}}));

        awaitTask(repository().updateCustomer(3, QStringLiteral("فادي"), QString(), QStringLiteral("حمص")));
        request = m_shop->backend().lastRequestTo(kPath + QStringLiteral("/3"));
        QCOMPARE(request->method, QByteArray("PUT"));
        QCOMPARE(*request->jsonBody(), (json{{"name", "فادي"}, {"phone", ""}, {"address", "حمص"}}));

        // a deleted customer is in the trash
        awaitTask(repository().deleteCustomer(3));
        // The update used the same path, so the method is what shows that the last request was the
        // delete.
        QCOMPARE(m_shop->backend().lastRequestTo(kPath + QStringLiteral("/3"))->method, QByteArray("DELETE"));
        const json trash = m_shop->backend().shop().trashOf("customers");
        QVERIFY(std::any_of(trash.begin(), trash.end(), [](const json &c) { return c["id"] == 3; }));
        // and a refusal reaches the caller as the client reported it
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository().deleteCustomer(3)));
    }
};

QTEST_MAIN(TestCustomersRepository)
#include "tst_customers_repository.moc"
