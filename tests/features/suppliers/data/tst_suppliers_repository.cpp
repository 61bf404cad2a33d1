// The suppliers repository against the test back end: its query, its cache and the supplier
// details, where only a map counts as a supplier.
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_type_error.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/suppliers");

// A supplier for seeding the cache; the tests tell them apart by id and name, so the balance is
// the same for each.
SupplierModel supplier(qint64 id, const QString &name)
{
    return SupplierModel::fromJson(json{{"id", id}, {"name", name.toStdString()}, {"balance", -2.5}});
}

} // namespace

class TestSuppliersRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<SuppliersRepository> m_repository;

    SuppliersRepository &repository() { return *m_repository; }
    DatabaseHelper &db() { return DatabaseHelper::instance(); }

private Q_SLOTS:
    // Runs before each data row too, so a row starts with a new fixture and repository. The
    // fixture comes first, so that the repository is made and used with the test back end in
    // place.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<SuppliersRepository>(DioClient::instance());
    }

    // Reverse order of init(): the repository is gone before the fixture it worked with.
    void cleanup()
    {
        m_repository.reset();
        m_shop.reset();
    }

    void searchIsSentOnlyWhenNotEmpty_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::newRow("first page, no search") << 1 << QString();
        // Arabic letters, spaces and a plus sign all need care in a query string; the back end has
        // to decode exactly this text again.
        QTest::newRow("second page, searched") << 2 << QStringLiteral("شركة + 1");
    }

    void searchIsSentOnlyWhenNotEmpty()
    {
        QFETCH(int, page);
        QFETCH(QString, search);
        awaitTask(repository().getSuppliers(page, search));
        const auto request = m_shop->backend().lastRequestTo(kPath);
        QVERIFY(request);
        // Compared as an ordered list, so the order page, per_page, search counts as well as the
        // values. Without a search the item must be missing altogether, not sent empty.
        QList<QPair<QString, QString>> expected{{QStringLiteral("page"), QString::number(page)},
                                                {QStringLiteral("per_page"), QStringLiteral("10")}};
        if (!search.isEmpty())
            expected.append({QStringLiteral("search"), search});
        QCOMPARE(request->queryItems(), expected);
    }

    void onlyTheUnfilteredFirstPageReplacesTheCache_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("page 1") << 1 << QString() << true;
        QTest::newRow("page 2") << 2 << QString() << false;
        QTest::newRow("page 1 searched") << 1 << QStringLiteral("شركة") << false;
    }

    // Supplier 9001 is the marker: it is put in the cache before the fetch and looked up by name
    // afterwards. If the fetch replaced the cache the lookup finds 0 rows, otherwise the marker is
    // still there and it finds 1.
    void onlyTheUnfilteredFirstPageReplacesTheCache()
    {
        QFETCH(int, page);
        QFETCH(QString, search);
        QFETCH(bool, replaces);
        awaitTask(db().saveSuppliers({supplier(9001, QStringLiteral("مورد محفوظ"))}, true));
        const auto received = awaitTask(repository().getSuppliers(page, search));
        QVERIFY(!received.empty());
        QCOMPARE(awaitTask(db().getLocalSuppliers(1, QStringLiteral("مورد محفوظ"))).size(), replaces ? 0u : 1u);
        // Holds for all three rows: page 2 and a search also store what they received, they just
        // add to the cache instead of replacing it.
        for (const SupplierModel &s : received)
            QCOMPARE(awaitTask(db().getLocalSuppliers(1, s.name)).size(), 1u);
    }

    // Three stages that build on each other: an unusable reply, then no connection, then no
    // connection and no cache. The two seeded suppliers are the expected answer while the cache
    // works.
    void theCacheAnswersWhatTheBackEndCannot()
    {
        awaitTask(db().saveSuppliers({supplier(1, QStringLiteral("أ")), supplier(2, QStringLiteral("ب"))}, true));
        // A bare list with one supplier in it. Getting 2 suppliers back, not 1, shows that the
        // reply was rejected and the cache answered.
        m_shop->answerOnce(kPath, R"([{"id": 1, "name": "x"}])");
        QCOMPARE(awaitTask(repository().getSuppliers(1, QString())).size(), 2u);
        m_shop->goOffline(kPath);
        QCOMPARE(awaitTask(repository().getSuppliers(1, QString())).size(), 2u);
        m_shop->breakCache();
        // The path is still offline here, so both sources fail, and the caller gets the cache's
        // error instead of the network's.
        QVERIFY_THROWS_EXCEPTION(CacheError, awaitTask(repository().getSuppliers(1, QString())));
    }

    // Offline, the page asked for is read from the cache: page 2 is the second ten, page 3 the rest.
    void offlineEveryPageComesFromItsPlaceInTheCache()
    {
        std::vector<SupplierModel> cached;
        // Ids 5001 to 5025, so an id tells the supplier's place in the cache.
        for (int i = 1; i <= 25; ++i)
            cached.push_back(supplier(5000 + i, QStringLiteral("مورد %1").arg(i)));
        awaitTask(db().saveSuppliers(cached, true));
        m_shop->goOffline(kPath);
        // Page 4 lies past the end: its expected range would start at 31, beyond 25, so the list
        // stays empty and the call must return nothing instead of failing.
        for (int page = 1; page <= 4; ++page) {
            const auto received = awaitTask(repository().getSuppliers(page, QString()));
            std::vector<qint64> ids;
            for (const SupplierModel &s : received)
                ids.push_back(s.id);
            std::vector<qint64> expected;
            // Page 3 runs from (3 - 1) * 10 + 1 = 21 to min(25, 30) = 25, which gives ids 5021 to
            // 5025. Comparing the vectors checks the order as well.
            for (int i = (page - 1) * 10 + 1; i <= std::min(25, page * 10); ++i)
                expected.push_back(5000 + i);
            QCOMPARE(ids, expected);
        }
    }

    // The cache is broken before the fetch, so storing the page fails, yet the caller still gets
    // the full page of 10. The failed write must not surface while the back end has answered.
    void aFailedCacheWriteKeepsWhatWasFetched()
    {
        m_shop->breakCache();
        QCOMPARE(awaitTask(repository().getSuppliers(1, QString())).size(), 10u);
    }

    // Anything but a map is a failure, not a supplier with id 0: the cached supplier answers
    // when there is one; only what was read is stored.
    void details_data()
    {
        QTest::addColumn<QString>("reply");   // "ok", "list", "text", "dropped"
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("outcome"); // "fetched", "cached", or the failure's type
        QTest::newRow("ok, nothing cached") << "ok" << false << "fetched";
        QTest::newRow("ok, cached") << "ok" << true << "fetched";
        QTest::newRow("list, cached") << "list" << true << "cached";
        // With no cached copy the error tells the cause: a reply of the wrong shape gives
        // JsonTypeError, a lost connection gives AppException.
        QTest::newRow("list, nothing cached") << "list" << false << "JsonTypeError";
        QTest::newRow("text, cached") << "text" << true << "cached";
        QTest::newRow("dropped, cached") << "dropped" << true << "cached";
        QTest::newRow("dropped, nothing cached") << "dropped" << false << "AppException";
    }

    // Each row sets up the cached copy and the reply, makes one call and then checks two things:
    // what the caller got and what the cache holds afterwards.
    void details()
    {
        QFETCH(QString, reply);
        QFETCH(bool, cached);
        QFETCH(QString, outcome);
        const qint64 id = 1;
        const QString path = kPath + QStringLiteral("/1");
        const QString key = SuppliersRepository::detailsCacheKey(id);
        // The key is spelled out because entries already stored are found by it; a changed format
        // would leave them unread.
        QCOMPARE(key, QStringLiteral("supplier_details_1"));
        // The balance -40.25 differs from the back end's -328.91, so the result shows which source
        // answered. The inner braces matter: they make a list holding one object with id 5, where
        // one pair fewer would make a list holding the pair "id", 5.
        const json old{{"id", 1}, {"name", "قديم"}, {"balance", -40.25}, {"invoices", json::array({{{"id", 5}}})}};
        if (cached)
            awaitTask(db().saveReport(key, old));
        // The list is wrapped in "data" and even holds a supplier, but it is still not a map and
        // must not be unpacked.
        if (reply == QLatin1String("list"))
            m_shop->answerOnce(path, R"({"data": [{"id": 1, "name": "x"}]})");
        else if (reply == QLatin1String("text"))
            m_shop->answerOnce(path, R"("not a supplier")");
        else if (reply == QLatin1String("dropped"))
            m_shop->goOffline(path);

        // After the call either result or failure is set. Any other exception type leaves the test
        // function and fails it.
        QString failure;
        std::optional<SupplierModel> result;
        try {
            result = awaitTask(repository().getSupplierDetails(id));
        } catch (const AppException &) {
            failure = QStringLiteral("AppException");
        } catch (const JsonTypeError &) {
            failure = QStringLiteral("JsonTypeError");
        }
        const auto stored = awaitTask(db().getLocalReport(key));
        if (outcome == QLatin1String("fetched")) {
            QVERIFY(result);
            QCOMPARE(result->id, 1);
            QCOMPARE(result->balance, -328.91);
            QVERIFY(!result->invoices.empty());
            // The fetched supplier was stored under the key, over the -40.25 copy in the row that
            // had one.
            QCOMPARE((*stored)["balance"], json(-328.91));
        } else if (outcome == QLatin1String("cached")) {
            QVERIFY(result);
            QCOMPARE(*result, SupplierModel::fromJson(old));
            QCOMPARE(result->invoices.size(), 1u);
            // Falling back to the cache leaves the entry as it was; the rejected reply does not
            // reach it.
            QCOMPARE(*stored, old);
        } else {
            QCOMPARE(failure, outcome);
            // A failure with nothing cached must not leave an entry behind, or a later offline
            // call would answer from it.
            QVERIFY(!stored);
        }
    }

    // A supplier with a long history (4,000 purchases, every line with its product) is read
    // with the back end's balance, not the copy cached before; its cached copy answers offline.
    void aLongHistoryIsRead()
    {
        const DemoShop::LongHistory made = m_shop->backend().shop().addLongHistory(4000);
        const qint64 id = made.supplierId;
        // A copy taken straight from the shop's data, so the fetched balance is compared with the
        // source and not with a number written here.
        const json inBackEnd = *m_shop->backend().shop().find("suppliers", id);
        const QString key = SuppliersRepository::detailsCacheKey(id);
        // This older copy has another balance and no invoices, so an answer taken from it would
        // fail both the balance and the count check below.
        awaitTask(db().saveReport(key, json{{"id", id}, {"name", "قديم"}, {"balance", -40.25}, {"invoices", json::array()}}));
        // the back end writes 6 MB slowly under the sanitizers
        DioClient::instance().setTimeoutsForTesting({std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60)});

        std::optional<SupplierModel> read;
        try {
            read = awaitTask(repository().getSupplierDetails(id));
        } catch (const AppException &e) {
            QFAIL(qPrintable(QStringLiteral("refused: ") + e.message()));
        }
        const SupplierModel fetched = *read;
        QCOMPARE(fetched.balance, inBackEnd["balance"].get<double>());
        QVERIFY(fetched.balance < 0);
        QCOMPARE(fetched.invoices.size(), 4000u);
        // The last invoice in the reply is looked up again by its id in the shop's own data, to
        // check that the end of a long list arrives with its lines and their products complete.
        const json sent = m_shop->backend().shop().find("invoices", fetched.invoices.back()["id"].get<qint64>()).value();
        const InvoiceModel oldest = InvoiceModel::fromJson(fetched.invoices.back());
        QCOMPARE(oldest.type, QStringLiteral("purchase"));
        QCOMPARE(oldest.items.size(), 3u);
        QCOMPARE(oldest.items[2].product.value(), sent["items"][2]["product"]);

        // The fetch above has replaced the older cached copy, so the offline answer must carry all
        // 4,000 invoices and not the empty list stored at the start.
        m_shop->goOffline(kPath + QStringLiteral("/") + QString::number(id));
        const SupplierModel offline = awaitTask(repository().getSupplierDetails(id));
        QCOMPARE(offline.balance, fetched.balance);
        QCOMPARE(offline.invoices.size(), 4000u);
        QCOMPARE(InvoiceModel::fromJson(offline.invoices.back()), oldest);
    }

    // The cached entry is a list, so it counts as no entry at all: the caller gets the
    // connection's AppException, not a type error from the cache and not a supplier with id 0.
    void anOldEntryThatIsNoMapStandsForNothing()
    {
        awaitTask(db().saveReport(SuppliersRepository::detailsCacheKey(1), json::array({1, 2})));
        m_shop->goOffline(kPath + QStringLiteral("/1"));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository().getSupplierDetails(1)));
    }

    void changesSendTheBodyTheyAreGiven()
    {
        // The empty texts must go out as empty texts, neither dropped nor turned into null, since
        // the whole body is compared.
        const json body{{"name", "شركة"}, {"contact_name", ""}, {"phone", ""}, {"address", ""}, {"balance", -150.75}};
        awaitTask(repository().updateSupplier(2, body));
        const auto request = m_shop->backend().lastRequestTo(kPath + QStringLiteral("/2"));
        QCOMPARE(request->method, QByteArray("PUT"));
        QCOMPARE(*request->jsonBody(), body);
        // Also checks that the back end applied the change, not just that the request was sent.
        QCOMPARE(m_shop->backend().shop().find("suppliers", 2).value()["balance"], json(-150.75));

        awaitTask(repository().deleteSupplier(2));
        const json trash = m_shop->backend().shop().trashOf("suppliers");
        // A deleted supplier is moved to the shop's trash, which is where it is looked for.
        QVERIFY(std::any_of(trash.begin(), trash.end(), [](const json &s) { return s["id"] == 2; }));
    }
};

QTEST_MAIN(TestSuppliersRepository)
#include "tst_suppliers_repository.moc"
