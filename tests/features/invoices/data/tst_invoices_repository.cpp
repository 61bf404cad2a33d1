// The invoices repository against the test back end: what it asks for, what it caches (pages by
// type, one invoice under its own key) and when the cache stands in for the back end.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

#include <set>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/invoices");

InvoiceModel invoice(qint64 id, const char *type, const char *status = "paid")
{
    return InvoiceModel::fromJson(json{{"id", id},
                                       {"number", "C-" + std::to_string(id)},
                                       {"type", type},
                                       {"status", status},
                                       {"total", 10.5},
                                       {"items", json::array({{{"product_id", 3}, {"name", "سكر"}, {"quantity", 2}}})}});
}

std::vector<qint64> idsOf(const std::vector<InvoiceModel> &invoices)
{
    std::vector<qint64> ids;
    for (const auto &i : invoices)
        ids.push_back(i.id);
    return ids;
}

QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return failureText(e);
    }
    return QString();
}

} // namespace

class TestInvoicesRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<InvoicesRepository> m_repository;

    InvoicesRepository &repository() { return *m_repository; }
    TestBackend &backend() { return m_shop->backend(); }
    DatabaseHelper &db() { return DatabaseHelper::instance(); }
    void cache(std::vector<InvoiceModel> invoices) { awaitTask(db().saveInvoices(invoices, false, QStringLiteral("all"))); }
    std::vector<qint64> cachedIds(const QString &type, const QString &status = QStringLiteral("all"))
    {
        std::vector<qint64> ids;
        for (int page = 1;; ++page) {
            const auto rows = awaitTask(db().getLocalInvoices(page, status, type));
            if (rows.empty())
                return ids;
            for (const auto &row : rows)
                ids.push_back(row.id);
        }
    }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<InvoicesRepository>(DioClient::instance());
    }

    void cleanup()
    {
        m_repository.reset();
        m_shop.reset();
    }

    // "page", "per_page", "type" always, in that order; "status" only when it narrows.
    void queryKeys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all statuses") << 1 << "all" << "sale" << "page=1&per_page=10&type=sale";
        QTest::newRow("paid purchases") << 2 << "paid" << "purchase" << "page=2&per_page=10&type=purchase&status=paid";
        QTest::newRow("partial") << 3 << "partial" << "sale" << "page=3&per_page=10&type=sale&status=partial";
        QTest::newRow("unpaid") << 1 << "unpaid" << "purchase" << "page=1&per_page=10&type=purchase&status=unpaid";
    }

    void queryKeys()
    {
        QFETCH(int, page);
        QFETCH(QString, status);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        awaitTask(repository().getInvoices(page, status, type));
        const auto request = backend().lastRequestTo(kPath);
        QVERIFY(request);
        QCOMPARE(QString::fromLatin1(request->rawQuery), expected);
    }

    // Page 1 of a type drops the cached invoices of that type's list only (the kind with its
    // returns, as the back end lists them); later pages add to them, an invoice already cached
    // replacing its row.
    void firstPageClearsItsOwnTypeOnly()
    {
        cache({invoice(9001, "sale"), invoice(9002, "purchase"), invoice(9003, "sale_return"),
               invoice(9004, "purchase_return")});
        m_shop->answerOnce(kPath, json{{"data", {invoice(1, "sale").toJson(), invoice(2, "sale_return").toJson(),
                                                 invoice(3, "sale").toJson()}}}
                                      .dump()
                                      .c_str());
        const auto first = awaitTask(repository().getInvoices(1, QStringLiteral("all"), QStringLiteral("sale")));
        QCOMPARE(idsOf(first), std::vector<qint64>({1, 2, 3}));
        QCOMPARE(cachedIds(QStringLiteral("sale")), std::vector<qint64>({1, 2, 3}));
        QCOMPARE(cachedIds(QStringLiteral("sale_return")), std::vector<qint64>({2}));
        QCOMPARE(cachedIds(QStringLiteral("purchase")), std::vector<qint64>({9002, 9004}));
        QCOMPARE(cachedIds(QStringLiteral("purchase_return")), std::vector<qint64>({9004}));

        json changed = invoice(3, "sale", "unpaid").toJson();
        m_shop->answerOnce(kPath, json{{"data", {changed, invoice(4, "sale").toJson()}}}.dump().c_str());
        awaitTask(repository().getInvoices(2, QStringLiteral("all"), QStringLiteral("sale")));
        QCOMPARE(cachedIds(QStringLiteral("sale")), std::vector<qint64>({1, 2, 3, 4}));
        QCOMPARE(cachedIds(QStringLiteral("sale"), QStringLiteral("unpaid")), std::vector<qint64>({3}));
    }

    // A reply that is a map without a list is no page: the cached page answers and the cache
    // keeps what it held, as for a failed request. An empty list is an empty page.
    void aReplyWithoutAListIsAnsweredFromTheCache_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::vector<qint64>>("answer");
        QTest::addColumn<std::vector<qint64>>("cachedSales");
        const std::vector<qint64> both{9001, 9003};
        const std::vector<qint64> none;
        QTest::newRow("page 1, no data") << 1 << QByteArray(R"({"items": []})") << both << both;
        QTest::newRow("page 1, data a map") << 1 << QByteArray(R"({"data": {"id": 1}})") << both << both;
        QTest::newRow("page 1, data null") << 1 << QByteArray(R"({"data": null})") << both << both;
        QTest::newRow("page 2, no data") << 2 << QByteArray(R"({"items": []})") << none << both;
        QTest::newRow("page 1, an empty list") << 1 << QByteArray(R"({"data": []})") << none << none;
    }

    void aReplyWithoutAListIsAnsweredFromTheCache()
    {
        QFETCH(int, page);
        QFETCH(QByteArray, body);
        QFETCH(std::vector<qint64>, answer);
        QFETCH(std::vector<qint64>, cachedSales);
        cache({invoice(9001, "sale"), invoice(9002, "purchase"), invoice(9003, "sale_return")});
        m_shop->answerOnce(kPath, body);
        QCOMPARE(idsOf(awaitTask(repository().getInvoices(page, QStringLiteral("all"), QStringLiteral("sale")))), answer);
        QCOMPARE(cachedIds(QStringLiteral("sale")), cachedSales);
        QCOMPARE(cachedIds(QStringLiteral("purchase")), std::vector<qint64>({9002}));
    }

    // The back end lists a kind with its returns: what the list showed online, returns included,
    // is what it shows offline, and page 1 replaces what the cache held for the list (a return
    // the back end no longer lists is gone).
    void offlineTheListShowsTheRowsItShowedOnline_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("sales") << QStringLiteral("sale");
        QTest::newRow("purchases") << QStringLiteral("purchase");
    }

    void offlineTheListShowsTheRowsItShowedOnline()
    {
        QFETCH(QString, type);
        const QString returnType = type + QStringLiteral("_return");
        cache({invoice(9001, returnType.toLatin1().constData())});
        std::set<qint64> online;
        int returns = 0;
        for (int page = 1; page <= 3; ++page) {
            for (const InvoiceModel &row : awaitTask(repository().getInvoices(page, QStringLiteral("all"), type))) {
                online.insert(row.id);
                returns += row.type == returnType ? 1 : 0;
            }
        }
        QVERIFY(returns > 0);
        QVERIFY(!online.count(9001));
        m_shop->goOffline(kPath);
        std::set<qint64> offline;
        int offlineReturns = 0;
        for (int page = 1; page <= 5; ++page) {
            for (const InvoiceModel &row : awaitTask(repository().getInvoices(page, QStringLiteral("all"), type))) {
                offline.insert(row.id);
                offlineReturns += row.type == returnType ? 1 : 0;
            }
        }
        QCOMPARE(offline, online);
        QCOMPARE(offlineReturns, returns);
    }

    // Replies may land out of order: a reply sent before a page 1 that is already cached is
    // returned to its caller but not cached, so the cache keeps the newer page.
    void aLateReplyDoesNotOverwriteANewerFirstPage_data()
    {
        QTest::addColumn<int>("latePage");
        QTest::newRow("a late page 1") << 1;
        QTest::newRow("a late page 2") << 2;
    }

    void aLateReplyDoesNotOverwriteANewerFirstPage()
    {
        QFETCH(int, latePage);
        Fault late = Fault::reply(json{{"data", {invoice(1, "sale").toJson(), invoice(2, "sale").toJson()}}}.dump().c_str());
        late.delayMs = 1500;
        backend().script("GET", kPath, late);
        m_shop->answerOnce(kPath, json{{"data", {invoice(3, "sale").toJson(), invoice(4, "sale_return").toJson()}}}.dump().c_str());
        auto older = repository().getInvoices(latePage, QStringLiteral("all"), QStringLiteral("sale"));
        QTRY_COMPARE(backend().requestCount(kPath), 1);
        const auto newer = awaitTask(repository().getInvoices(1, QStringLiteral("all"), QStringLiteral("sale")));
        QCOMPARE(idsOf(newer), std::vector<qint64>({3, 4}));
        QCOMPARE(cachedIds(QStringLiteral("sale")), std::vector<qint64>({3, 4}));
        // the late reply still reaches its caller (whose state holder drops it)
        QCOMPARE(idsOf(awaitTask(std::move(older))), std::vector<qint64>({1, 2}));
        QCOMPARE(backend().answeredCount(kPath), 2);
        QCOMPARE(cachedIds(QStringLiteral("sale")), std::vector<qint64>({3, 4}));
    }

    // Whatever goes wrong before the page is had, the same page of the cache answers, with the
    // same type and status and the page's offset.
    void theCacheAnswersWhatTheBackEndCannot_data()
    {
        QTest::addColumn<QByteArray>("body");  // empty: the connection drops
        QTest::newRow("dropped") << QByteArray();
        QTest::newRow("bare list") << QByteArray(R"([{"id": 1}])");
        QTest::newRow("an id as a text") << QByteArray(R"({"data": [{"id": "7"}]})");
        QTest::newRow("an element no map") << QByteArray(R"({"data": [5]})");
        QTest::newRow("server error") << QByteArray("500");
    }

    void theCacheAnswersWhatTheBackEndCannot()
    {
        QFETCH(QByteArray, body);
        std::vector<InvoiceModel> rows;
        for (qint64 id = 1; id <= 45; ++id)
            rows.push_back(invoice(id, id % 2 ? "purchase" : "sale", id % 3 ? "paid" : "unpaid"));
        cache(rows);
        if (body.isEmpty())
            m_shop->goOffline(kPath);
        else if (body == "500")
            backend().script("GET", kPath, Fault::reply(R"({"message": "boom"})", 500));
        else
            m_shop->answerOnce(kPath, body);
        // paid purchases: 1, 5, 7, 11, 13, 17, 19, 23, 25, 29 | 31, 35, 37, 41, 43
        const auto page = awaitTask(repository().getInvoices(2, QStringLiteral("paid"), QStringLiteral("purchase")));
        QCOMPARE(idsOf(page), std::vector<qint64>({31, 35, 37, 41, 43}));
    }

    void offlinePagesOfTheCache()
    {
        std::vector<InvoiceModel> rows;
        for (qint64 id = 1; id <= 25; ++id)
            rows.push_back(invoice(id, "purchase"));
        rows.push_back(invoice(26, "purchase", "unpaid"));
        cache(rows);
        m_shop->goOffline(kPath);
        const auto third = awaitTask(repository().getInvoices(3, QStringLiteral("paid"), QStringLiteral("purchase")));
        QCOMPARE(idsOf(third), std::vector<qint64>({21, 22, 23, 24, 25}));
        QVERIFY(awaitTask(repository().getInvoices(4, QStringLiteral("paid"), QStringLiteral("purchase"))).empty());
        QCOMPARE(awaitTask(repository().getInvoices(3, QStringLiteral("all"), QStringLiteral("purchase"))).size(), 6u);
    }

    void aFailedCacheWriteKeepsWhatWasFetched()
    {
        m_shop->breakCache();
        QCOMPARE(awaitTask(repository().getInvoices(1, QStringLiteral("all"), QStringLiteral("sale"))).size(), 10u);
    }

    // One invoice: the reply under "data" or bare; cached under "invoice_details_<id>" once read.
    void detailsAreReadAndCached_data()
    {
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("under data") << true;
        QTest::newRow("bare") << false;
    }

    void detailsAreReadAndCached()
    {
        QFETCH(bool, wrapped);
        const json body = invoice(77, "sale_return", "partial").toJson();
        m_shop->answerOnce(kPath + QStringLiteral("/77"), (wrapped ? json{{"data", body}} : body).dump().c_str());
        const InvoiceModel read = awaitTask(repository().getInvoiceDetails(77));
        QCOMPARE(read, invoice(77, "sale_return", "partial"));
        const auto stored = awaitTask(db().getLocalReport(QStringLiteral("invoice_details_77")));
        QVERIFY(stored);
        QCOMPARE(InvoiceModel::fromJson(*stored), read);
    }

    // The details decision: a reply is read before it is stored; an unreadable one never replaces a
    // good cached copy, which answers instead.
    void anUnreadableDetailsReplyKeepsTheCachedCopy_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not a map") << QByteArray(R"({"data": [1, 2]})");
        QTest::newRow("id as a text") << QByteArray(R"({"data": {"id": "77"}})");
        QTest::newRow("items a text of no list") << QByteArray(R"({"data": {"id": 77, "items": "{}"}})");
    }

    void anUnreadableDetailsReplyKeepsTheCachedCopy()
    {
        QFETCH(QByteArray, body);
        const QString path = kPath + QStringLiteral("/77");
        m_shop->answerOnce(path, json{{"data", invoice(77, "sale").toJson()}}.dump().c_str());
        awaitTask(repository().getInvoiceDetails(77));
        m_shop->answerOnce(path, body);
        QCOMPARE(awaitTask(repository().getInvoiceDetails(77)), invoice(77, "sale"));
        const auto stored = awaitTask(db().getLocalReport(QStringLiteral("invoice_details_77")));
        QVERIFY(stored);
        QCOMPARE(InvoiceModel::fromJson(*stored), invoice(77, "sale"));
    }

    void offlineDetailsComeFromTheCacheOrFail()
    {
        const auto fresh = awaitTask(repository().getInvoiceDetails(5));
        QCOMPARE(fresh.id, 5);
        QVERIFY(!fresh.items.empty());
        // the product of each line comes along (its stock for the editor)
        QVERIFY(fresh.items.front().product.has_value());
        m_shop->goOffline(kPath + QStringLiteral("/5"));
        m_shop->goOffline(kPath + QStringLiteral("/6"));
        QCOMPARE(awaitTask(repository().getInvoiceDetails(5)), fresh);
        const QString failure = failureOf([this] { awaitTask(repository().getInvoiceDetails(6)); });
        // the client's own message for a connection dropped without an answer
        QCOMPARE(failure, QStringLiteral("Exception: حدث خطأ غير متوقع"));
    }

    // Create, update and delete send exactly what they are given to their address and read no answer.
    void writesGoAsGiven()
    {
        const json body{{"customer_id", 3}, {"type", "sale"}, {"total", 26.68}, {"paid", 0.0}, {"remaining", 26.68},
                        {"date", "2026-01-15"}, {"status", "unpaid"},
                        {"items", json::array({{{"product_id", 1}, {"quantity", 1}, {"unit_price", 26.68}}})},
                        {"note", ""}, {"discount_type", nullptr}, {"discount_value", 0.0}};
        awaitTask(repository().createInvoice(body));
        auto sent = backend().lastRequest();
        QCOMPARE(sent->method, QByteArray("POST"));
        QCOMPARE(sent->path, kPath);
        QCOMPARE(*sent->jsonBody(), body);

        json changed = body;
        changed["paid"] = 26.68;
        awaitTask(repository().updateInvoice(5, changed));
        sent = backend().lastRequest();
        QCOMPARE(sent->method, QByteArray("PUT"));
        QCOMPARE(sent->path, kPath + QStringLiteral("/5"));
        QCOMPARE(*sent->jsonBody(), changed);

        awaitTask(repository().deleteInvoice(5));
        sent = backend().lastRequest();
        QCOMPARE(sent->method, QByteArray("DELETE"));
        QCOMPARE(sent->path, kPath + QStringLiteral("/5"));
        QVERIFY(sent->body.isEmpty());
    }

    void writeFailuresReachTheCaller()
    {
        const QString refused = failureOf([this] { awaitTask(repository().createInvoice(json{{"type", "x"}})); });
        QCOMPARE(refused, QStringLiteral("Exception: نوع الفاتورة المختار غير صالح."));
        const QString missing = failureOf([this] { awaitTask(repository().deleteInvoice(999999)); });
        QVERIFY(missing.contains(QStringLiteral("not found")));
    }
};

QTEST_MAIN(TestInvoicesRepository)
#include "tst_invoices_repository.moc"
