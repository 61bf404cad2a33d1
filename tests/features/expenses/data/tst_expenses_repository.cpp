// The expenses repository against the test back end: its query, the cache it keeps of each page
// and the cached page that answers whatever cannot be read, and the bodies it sends.
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "features/expenses/data/models/expense_model.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "support/await_task.h"
#include "support/shop_fixture.h"

#include <QtTest>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/expenses");

Expense cached(qint64 id, const char *title)
{
    return Expense::fromJson(json{{"id", id}, {"title", title}, {"amount", 5.5}, {"date", "2026-01-02"}});
}

std::vector<qint64> idsOf(const json &page)
{
    std::vector<qint64> ids;
    for (const json &row : page["data"])
        ids.push_back(row["id"].get<qint64>());
    return ids;
}

} // namespace

class TestExpensesRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ExpensesRepository> m_repository;

    ExpensesRepository &repository() { return *m_repository; }
    DatabaseHelper &db() { return DatabaseHelper::instance(); }
    TestBackend &backend() { return m_shop->backend(); }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<ExpensesRepository>(DioClient::instance());
    }

    void cleanup()
    {
        m_repository.reset();
        m_shop.reset();
    }

    void asksForPagesOfTen()
    {
        const json body = awaitTask(repository().getExpenses(3));
        const auto request = backend().lastRequestTo(kPath);
        QVERIFY(request);
        QCOMPARE(request->queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("page"), QStringLiteral("3")},
                                                                         {QStringLiteral("per_page"), QStringLiteral("10")}}));
        // the whole body as the back end sent it, with its paging and its items' categories
        QCOMPARE(body["data"].size(), 10u);
        QVERIFY(body.contains("meta"));
        QVERIFY(body["data"][0].contains("category"));
    }

    // Whatever cannot be read as a page of expense maps is answered with the cached page,
    // cut from the cached rows in ascending id; a good page replaces the cache.
    void fallbackTable_data()
    {
        QTest::addColumn<QString>("reply");   // "ok", or a body answered instead, or "dropped"
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("a page") << "ok" << false;
        QTest::newRow("an empty page") << R"({"data": []})" << false;
        QTest::newRow("no connection") << "dropped" << true;
        QTest::newRow("a server error") << "500" << true;
        QTest::newRow("a bare list") << R"([{"id": 1, "title": "x"}])" << true;
        QTest::newRow("data null") << R"({"data": null})" << true;
        QTest::newRow("data missing") << R"({"items": []})" << true;
        QTest::newRow("data not a list") << R"({"data": {"id": 1}})" << true;
        QTest::newRow("an item not a map") << R"({"data": [{"id": 1, "title": "x"}, 7]})" << true;
        QTest::newRow("a text body") << R"("expenses")" << true;
    }

    void fallbackTable()
    {
        QFETCH(QString, reply);
        QFETCH(bool, fromCache);
        // twelve cached rows, stored out of order
        std::vector<Expense> rows;
        for (qint64 id : {12, 3, 7, 1, 9, 2, 11, 4, 8, 5, 10, 6})
            rows.push_back(cached(1000 + id, "محفوظ"));
        awaitTask(db().saveExpenses(rows, true));
        if (reply == QLatin1String("dropped")) {
            m_shop->goOffline(kPath);
        } else if (reply == QLatin1String("500")) {
            Fault fault;
            fault.status = 500;
            fault.body = R"({"message": "boom"})";
            backend().script("GET", kPath, fault);
        } else if (reply != QLatin1String("ok")) {
            m_shop->answerOnce(kPath, reply.toUtf8());
        }
        const json result = awaitTask(repository().getExpenses(1));
        if (fromCache) {
            QCOMPARE(result.size(), 1u);
            // in the order the page was saved, the back end's
            QCOMPARE(idsOf(result), (std::vector<qint64>{1012, 1003, 1007, 1001, 1009, 1002, 1011, 1004, 1008, 1005}));
            QCOMPARE(json(result["data"][0]).size(), 7u);  // the cache row's seven columns
            QVERIFY(result["data"][0].contains("category"));
            // the cache is untouched
            QCOMPARE(awaitTask(db().getLocalExpenses(2))["data"].size(), 2u);
        } else {
            // page 1 replaced the cached table with what came
            const json local = awaitTask(db().getLocalExpenses(1));
            QCOMPARE(local["data"].size(), result["data"].size());
            for (const json &row : local["data"])
                QVERIFY(row["id"].get<qint64>() < 1000);
        }
    }

    void laterPagesAddToTheCache()
    {
        const json first = awaitTask(repository().getExpenses(1));
        const json second = awaitTask(repository().getExpenses(2));
        QCOMPARE(first["data"].size(), 10u);
        QCOMPARE(second["data"].size(), 10u);
        // page 2 again: its rows replace themselves, nothing doubles
        awaitTask(repository().getExpenses(2));
        QCOMPARE(awaitTask(db().getLocalExpenses(2))["data"].size(), 10u);
        QCOMPARE(awaitTask(db().getLocalExpenses(3))["data"].size(), 0u);
        // offline: the pages in the back end's order (newest first), not by id
        m_shop->goOffline(kPath);
        const json offline = awaitTask(repository().getExpenses(1));
        QCOMPARE(idsOf(offline), idsOf(first));
        QCOMPARE(idsOf(awaitTask(repository().getExpenses(2))), idsOf(second));
        QCOMPARE(awaitTask(repository().getExpenses(5))["data"], json::array());
    }

    // Replies may land out of order: a page sent before a page 1 that is already cached reaches
    // its caller but is not cached.
    void aLateReplyDoesNotOverwriteANewerFirstPage_data()
    {
        QTest::addColumn<int>("latePage");
        QTest::newRow("a late page 1") << 1;
        QTest::newRow("a late page 2") << 2;
    }

    void aLateReplyDoesNotOverwriteANewerFirstPage()
    {
        QFETCH(int, latePage);
        const auto page = [](std::initializer_list<qint64> ids) {
            json rows = json::array();
            for (const qint64 id : ids)
                rows.push_back(cached(id, "قديم").toJson());
            return QByteArray::fromStdString(json{{"data", rows}}.dump());
        };
        Fault late = Fault::reply(page({1, 2}));
        late.delayMs = 1500;
        backend().script("GET", kPath, late);
        m_shop->answerOnce(kPath, page({3, 4}));
        auto older = repository().getExpenses(latePage);
        QTRY_COMPARE(backend().requestCount(kPath), 1);
        QCOMPARE(idsOf(awaitTask(repository().getExpenses(1))), std::vector<qint64>({3, 4}));
        QCOMPARE(idsOf(awaitTask(std::move(older))), std::vector<qint64>({1, 2}));
        QCOMPARE(idsOf(awaitTask(db().getLocalExpenses(1))), std::vector<qint64>({3, 4}));
    }

    void itemsAreCachedByTheirReading()
    {
        m_shop->answerOnce(kPath, R"({"data": [{"name": "أجرة", "amount": "250", "category": "نقل"},
                                               {"id": 4, "amount": 1.5, "note": "ن"},
                                               {"amount": 3}]})");
        const json body = awaitTask(repository().getExpenses(1));
        // the caller gets the items as they were sent
        QCOMPARE(body["data"][0], json({{"name", "أجرة"}, {"amount", "250"}, {"category", "نقل"}}));
        const json rows = awaitTask(db().getLocalExpenses(1))["data"];
        // two items without an id: the later one stays under 0, in its own place (after id 4)
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0]["title"], json("بدون وصف"));
        QCOMPARE(rows[0]["note"], json("ن"));
        QCOMPARE(rows[1], json({{"id", 0}, {"title", "بدون وصف"}, {"amount", 3.0}, {"date", ""}, {"note", nullptr},
                                {"receipt_image", nullptr}, {"category", nullptr}}));

        m_shop->answerOnce(kPath, R"({"data": [{"name": "أجرة", "amount": "250"}]})");
        awaitTask(repository().getExpenses(1));
        QCOMPARE(awaitTask(db().getLocalExpenses(1))["data"][0],
                 json({{"id", 0}, {"title", "أجرة"}, {"amount", 250.0}, {"date", ""}, {"note", nullptr},
                       {"receipt_image", nullptr}, {"category", nullptr}}));
    }

    void aFailedCacheWriteDoesNotHideWhatCame()
    {
        m_shop->breakCache();
        const json body = awaitTask(repository().getExpenses(1));
        QCOMPARE(body["data"].size(), 10u);
        QVERIFY(body.contains("meta"));
        // only a failed read after a failed request reaches the caller
        m_shop->goOffline(kPath);
        QVERIFY_THROWS_EXCEPTION(CacheError, awaitTask(repository().getExpenses(1)));
    }

    void changesSendTheBodyAsGiven()
    {
        const json body{{"title", "كهرباء"}, {"amount", 12.5}, {"date", "2026-01-05"}, {"note", ""}, {"category", "فواتير"}};
        awaitTask(repository().createExpense(body));
        QCOMPARE(*backend().lastRequestTo(kPath)->jsonBody(), body);
        QCOMPARE(backend().lastRequestTo(kPath)->method, QByteArray("POST"));
        awaitTask(repository().updateExpense(16, body));
        QCOMPARE(backend().lastRequestTo(kPath + QStringLiteral("/16"))->method, QByteArray("PUT"));
        QCOMPARE(*backend().lastRequestTo(kPath + QStringLiteral("/16"))->jsonBody(), body);
        // deleted on the back end, the expense stays cached until the next first page
        awaitTask(repository().getExpenses(1));
        awaitTask(repository().deleteExpense(16));
        QCOMPARE(backend().lastRequestTo(kPath + QStringLiteral("/16"))->method, QByteArray("DELETE"));
        QVERIFY(!backend().shop().find("expenses", 16));
        QCOMPARE(backend().shop().trashOf("expenses").back()["id"], json(16));
        QCOMPARE(awaitTask(db().getLocalExpenses(1))["data"].size(), 10u);
        // failures reach the caller with the client's message
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository().deleteExpense(16)));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository().createExpense(json{{"amount", 1}})));
    }
};

QTEST_GUILESS_MAIN(TestExpensesRepository)
#include "tst_expenses_repository.moc"
