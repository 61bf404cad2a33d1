// The local back end over real HTTP through the API client: sign-in, token checks, paged lists
// in the shape the repositories read, the dashboard, and fault scripting.
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "support/memory_secure_store.h"
#include "core/utils/cache_helper.h"
#include "support/api_call.h"
#include "support/backend_fixture.h"
#include "support/json_checks.h"

#include <QDate>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include <ctime>

using json = nlohmann::json;

// One back end serves the whole run, while faults, request log, token store and token are renewed
// before each test function and data row. What a test changes in the shop therefore stays for the
// tests after it, so those that replace whole collections or suspend the shop put them back with a
// scope guard, which also runs when a failed check leaves the function early. Answers that should
// succeed are mostly read with getOk(); where a refusal's text matters, runApiCall() gives the
// whole call.
class TestTestBackend : public QObject
{
    Q_OBJECT

private:
    // Null outside initTestCase() to cleanupTestCase(), so backend() may be called only between
    // the two.
    std::unique_ptr<BackendFixture> m_server;
    // The data behind the store installed last; useToken() points it to a new one each time.
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    // Holds the preferences file and is removed with its content when the test object goes.
    QTemporaryDir m_dir;

    DioClient &client() { return DioClient::instance(); }
    TestBackend &backend() { return m_server->backend(); }

    // Runs a GET to its end and gives the answer's JSON. A failed request does not stop the test
    // here: it logs the reason and gives a null value, so it is the caller's own checks on the
    // fields that fail.
    json getOk(const QString &url, const QueryParameters &query = {})
    {
        const auto call = runApiCall(client().get(url, query));
        // A failure carries either a message or, when there is none, a description in
        // otherFailure; the log shows whichever is there.
        if (!call->response)
            qWarning() << "request failed:" << call->message.value_or(call->otherFailure);
        return call->response ? call->response->data : json();
    }

    // Decides who the next requests come from: the token given, or nobody when it is empty. A new
    // store is installed each time, so a token from before cannot linger. The back end is not
    // told; whether it accepts the token shows only in the next answer.
    void useToken(const QByteArray &token)
    {
        m_secure = MemorySecureStore::install();
        if (!token.isEmpty())
            m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(token));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Standard locations now point to test folders, away from the user's own settings and
        // data. It comes first so that no later step can look up a real one.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The initialisation is a coroutine; waitFor() runs the event loop until it is done, so
        // the preferences are ready before the first request.
        QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
        m_server = std::make_unique<BackendFixture>();
    }

    // Qt Test calls this before every test function and every data row. The counts a test reads
    // from the request log therefore start at zero, and a sticky fault left by a failed test does
    // not reach the next one.
    void init()
    {
        backend().clearFaults();
        backend().clearRequests();
        // A new token each time, because signIn() and the suspended shop's test sign out and
        // others put a bad token in the store.
        useToken(m_server->issueToken());
    }

    void cleanupTestCase()
    {
        // The server goes while the store is still installed, and only then is the store taken
        // out.
        m_server.reset();
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    // Checks what the other tests lean on: more products than fit on a page, all four invoice
    // types, somebody in debt. Test functions run in the order they are declared, so this one sees
    // the seed before any test has changed it.
    void seedIsADemoShop()
    {
        const DemoShop &shop = backend().shop();
        QVERIFY(shop.collection("products").size() >= 300);
        QVERIFY(shop.collection("categories").size() >= 5);
        std::set<std::string> types;
        for (const auto &invoice : shop.collection("invoices")) {
            // An invoice without a type puts an empty string in the set, which makes the
            // comparison below fail instead of passing unseen.
            types.insert(valueAs<std::string>(fieldOf(invoice, "type")).value_or(std::string()));
            QVERIFY(!fieldOf(invoice, "items").empty());
        }
        // Sets are compared whole, so both a missing type and an unexpected fifth one fail.
        QCOMPARE(types, (std::set<std::string>{"sale", "purchase", "sale_return", "purchase_return"}));
        QVERIFY(std::any_of(shop.collection("customers").begin(), shop.collection("customers").end(),
                            [](const json &c) { return valueAs<double>(fieldOf(c, "debt")).value_or(0) > 0; }));
        // Unlike a debt, a supplier's balance counts here with either sign, hence the test for not
        // zero.
        QVERIFY(std::any_of(shop.collection("suppliers").begin(), shop.collection("suppliers").end(),
                            [](const json &s) { return valueAs<double>(fieldOf(s, "balance")).value_or(0) != 0; }));
        QVERIFY(!shop.collection("expenses").empty());
        QVERIFY(!backend().demoPassword().isEmpty());
    }

    // Follows one session from start to end: sign-in without a token, a request with the token
    // received, sign-out, and the same request refused. The token moves by hand from the answer to
    // the store, since the client is called directly here and no application code stores it.
    void signIn()
    {
        useToken({});
        const auto call = runApiCall(client().post(ApiEndpoints::login(),
            json{{"email", backend().demoEmail().toStdString()}, {"password", backend().demoPassword().toStdString()}}));
        // The message is shown on failure, as a refused sign-in would otherwise say only that
        // there is no response. The check also has to come before the response is dereferenced.
        QVERIFY2(call->response, qPrintable(call->message.value_or(QString())));
        const json &body = call->response->data;
        const json &user = fieldOf(body, "user");
        QVERIFY(fieldOf(body, "token").is_string());
        QVERIFY(fieldOf(user, "name").is_string());
        QVERIFY(fieldOf(user, "phone").is_string());
        // The shop is nested in the user, not beside it, and its id must be a JSON integer: an id
        // sent as text fails.
        QVERIFY(fieldOf(fieldOf(user, "shop"), "id").is_number_integer());
        QVERIFY(fieldOf(fieldOf(user, "shop"), "name").is_string());
        // Compared with a JSON true, so 1 or "true" would not do.
        QCOMPARE(fieldOf(fieldOf(user, "shop"), "is_active"), json(true));
        // Nothing went out with a token.
        QVERIFY(!backend().lastRequest()->header("Authorization"));

        // The token works, and signing out ends it.
        useToken(QByteArray::fromStdString(valueAs<std::string>(fieldOf(body, "token")).value_or(std::string())));
        // Here the record sits under "data", whereas the sign-in answer has "user" and "token" at
        // its top level.
        QCOMPARE(fieldOf(fieldOf(getOk(ApiEndpoints::me()), "data"), "email"), json(backend().demoEmail().toStdString()));
        QVERIFY(runApiCall(client().post(ApiEndpoints::logout()))->response);
        // The store still holds the old token, so this refusal comes from the back end having
        // ended it and not from a request without one.
        const auto after = runApiCall(client().get(ApiEndpoints::me()));
        QCOMPARE(after->message.value_or(QString()), QStringLiteral("يجب تسجيل الدخول أولاً."));
    }

    // The first two rows expect the same text on purpose: a wrong password and an unknown address
    // must not be told apart by the answer.
    void signInRefused_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringLiteral("demo@vortelan.test") << QStringLiteral("nope")
                                        << QStringLiteral("بيانات الدخول (credentials) غير صحيحة.");
        QTest::newRow("unknown e-mail") << QStringLiteral("x@example.com") << QStringLiteral("nope")
                                        << QStringLiteral("بيانات الدخول (credentials) غير صحيحة.");
        // This row sends the field with an empty text. A body without the field at all is tried in
        // refusalsAreWordedInArabic().
        QTest::newRow("no e-mail") << QString() << QStringLiteral("nope") << QStringLiteral("حقل البريد الإلكتروني مطلوب.");
    }

    void signInRefused()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // The token init() stored is taken out, so the outcome depends on the e-mail and password
        // alone.
        useToken({});
        const auto call = runApiCall(client().post(ApiEndpoints::login(),
                                                   json{{"email", email.toStdString()}, {"password", password.toStdString()}}));
        QCOMPARE(call->message.value_or(QString()), message);
    }

    // The rows mix lists, single records and the trash, so that a route handled apart from the
    // others is still seen to check the token.
    void everyRouteButLoginNeedsAToken_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("me") << ApiEndpoints::me();
        QTest::newRow("dashboard") << ApiEndpoints::dashboard();
        QTest::newRow("products") << ApiEndpoints::products();
        QTest::newRow("customers") << ApiEndpoints::customers();
        QTest::newRow("suppliers") << ApiEndpoints::suppliers();
        QTest::newRow("categories") << ApiEndpoints::categories();
        QTest::newRow("one customer") << ApiEndpoints::customerById(1);
        QTest::newRow("trash") << ApiEndpoints::trashCategory(QStringLiteral("products"));
    }

    void everyRouteButLoginNeedsAToken()
    {
        QFETCH(QString, url);
        // A token is sent, but one the back end never issued: its presence alone must not be
        // enough.
        useToken("1|not-a-token");
        const auto call = runApiCall(client().get(url));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("يجب تسجيل الدخول أولاً."));
    }

    void pagedLists_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("products") << ApiEndpoints::products();
        QTest::newRow("customers") << ApiEndpoints::customers();
        QTest::newRow("suppliers") << ApiEndpoints::suppliers();
        QTest::newRow("categories") << ApiEndpoints::categories();
    }

    // Checks one page against the total the back end reports, so the test needs no fixed record
    // counts and holds for each of the four lists whatever their size.
    void pagedLists()
    {
        QFETCH(QString, url);
        const json first = getOk(url, {{QStringLiteral("page"), 1}, {QStringLiteral("per_page"), 10}, {QStringLiteral("search"), ""}});
        QVERIFY(fieldOf(first, "data").is_array());
        const json &meta = fieldOf(first, "meta");
        QCOMPARE(fieldOf(meta, "current_page"), json(1));
        QCOMPARE(fieldOf(meta, "per_page"), json(10));
        const std::optional<qint64> total = valueAs<qint64>(fieldOf(meta, "total"));
        // The total is dereferenced in the lines below, so the test has to stop here if it is
        // missing or no number.
        QVERIFY(total);
        // Adding 9 before dividing by 10 rounds up: 23 records give 32 / 10 = 3 pages, 20 give 29
        // / 10 = 2. With no records the division gives 0, yet the last page must still be 1.
        QCOMPARE(fieldOf(meta, "last_page"), json(std::max<qint64>(1, (*total + 9) / 10)));
        // A full first page has 10 records; a list shorter than that shows all it has.
        QCOMPARE(qint64(fieldOf(first, "data").size()), std::min<qint64>(10, *total));
        for (const auto &record : fieldOf(first, "data")) {
            QVERIFY(fieldOf(record, "id").is_number_integer());
            QVERIFY(fieldOf(record, "name").is_string());
        }
        // Only a list of 11 or more has a second page to compare.
        if (*total > 10) {
            const json second = getOk(url, {{QStringLiteral("page"), 2}, {QStringLiteral("per_page"), 10}});
            QCOMPARE(fieldOf(fieldOf(second, "meta"), "current_page"), json(2));
            // Different first ids show that the page number moves the window; a back end that
            // ignored it would repeat page 1 under another number.
            QVERIFY(fieldOf(itemOf(fieldOf(second, "data"), 0), "id") != fieldOf(itemOf(fieldOf(first, "data"), 0), "id"));
        }
        // A page past the end is empty, not an error.
        const json beyond = getOk(url, {{QStringLiteral("page"), 9999}});
        // Asked before empty(), because a null value counts as empty too: a missing "data" would
        // otherwise pass as an empty page.
        QVERIFY(fieldOf(beyond, "data").is_array());
        QVERIFY(fieldOf(beyond, "data").empty());
    }

    // The invoices and the expenses come newest first: the later date first, then the higher id,
    // and records alike in both in the order they are stored; page after page in that order,
    // narrowed by type (with its returns) and status.
    void listsComeNewestFirstPageByPage_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QueryParameters>("filter");
        QTest::addColumn<QStringList>("expected");  // the records' numbers or titles, in order
        const QueryParameters none;
        // With two a page this splits into C F, B A, D E and G, so A and D, which tie on date and
        // id, fall on different pages. An order that was not stable between requests would repeat
        // one and lose the other.
        QTest::newRow("invoices") << "invoices" << none << QStringList{"C", "F", "B", "A", "D", "E", "G"};
        QTest::newRow("sales with their returns")
            << "invoices" << QueryParameters{{QStringLiteral("type"), "sale"}} << QStringList{"F", "B", "A", "D", "E"};
        QTest::newRow("paid sales")
            << "invoices" << QueryParameters{{QStringLiteral("type"), "sale"}, {QStringLiteral("status"), "paid"}}
            << QStringList{"F", "A", "D"};
        QTest::newRow("purchases with their returns")
            << "invoices" << QueryParameters{{QStringLiteral("type"), "purchase"}} << QStringList{"C", "G"};
        // The type "all" narrows nothing, so a sale's return and a purchase's return both come
        // through and the status alone selects.
        QTest::newRow("unpaid of every type")
            << "invoices" << QueryParameters{{QStringLiteral("type"), "all"}, {QStringLiteral("status"), "unpaid"}}
            << QStringList{"B", "G"};
        QTest::newRow("expenses") << "expenses" << none << QStringList{"E4", "E2", "E1", "E3", "E5"};
    }

    void listsComeNewestFirstPageByPage()
    {
        QFETCH(QString, collection);
        QFETCH(QueryParameters, filter);
        QFETCH(QStringList, expected);
        DemoShop &shop = backend().shop();
        // These are copies, not references: the collections are overwritten below and the guard
        // needs their former content.
        const json invoices = shop.collection("invoices");
        const json expenses = shop.collection("expenses");
        const auto restore = qScopeGuard([&shop, invoices, expenses] {
            shop.collection("invoices") = invoices;
            shop.collection("expenses") = expenses;
        });
        // Builds a record with the fields given. The amounts are the same for all, so they cannot
        // influence the order.
        const auto invoice = [](int id, const char *number, const char *type, const char *status, const char *date) {
            json record{{"id", id}, {"number", number}, {"type", type}, {"status", status}, {"date", date},
                        {"total", 10}, {"paid", 0}, {"remaining", 10}, {"items", json::array()}};
            // A return belongs to the same kind of account as its original: "sale_return" contains
            // "sale" and gets a customer, while "purchase_return" does not and gets a supplier.
            record[std::string(type).find("sale") != std::string::npos ? "customer_id" : "supplier_id"] = 1;
            return record;
        };
        // stored in this order; A and D alike in date and id
        shop.collection("invoices") = json::array({invoice(5, "A", "sale", "paid", "2026-01-10"),
                                                   invoice(7, "B", "sale_return", "unpaid", "2026-01-10"),
                                                   invoice(3, "C", "purchase", "paid", "2026-01-12"),
                                                   invoice(5, "D", "sale", "paid", "2026-01-10"),
                                                   invoice(9, "E", "sale", "partial", "2026-01-09"),
                                                   invoice(2, "F", "sale", "paid", "2026-01-12"),
                                                   invoice(8, "G", "purchase_return", "unpaid", "2026-01-09")});
        // E1 and E3 alike in date and id
        shop.collection("expenses") = json::array({{{"id", 4}, {"title", "E1"}, {"amount", 5}, {"date", "2026-01-05"}},
                                                   {{"id", 1}, {"title", "E2"}, {"amount", 5}, {"date", "2026-01-07"}},
                                                   {{"id", 4}, {"title", "E3"}, {"amount", 5}, {"date", "2026-01-05"}},
                                                   {{"id", 6}, {"title", "E4"}, {"amount", 5}, {"date", "2026-01-07"}},
                                                   {{"id", 9}, {"title", "E5"}, {"amount", 5}, {"date", "2026-01-01"}}});
        const QString url = collection == QLatin1String("invoices") ? ApiEndpoints::invoices() : ApiEndpoints::expenses();
        const char *label = collection == QLatin1String("invoices") ? "number" : "title";
        QStringList shown;
        // Four pages of two hold up to eight records, enough for the seven invoices. Shorter lists
        // run past their end, where the empty pages add nothing, so a record shown twice would
        // still turn up in the result.
        for (int page = 1; page <= 4; ++page) {
            QueryParameters query = filter;
            query.emplace_back(QStringLiteral("page"), page);
            query.emplace_back(QStringLiteral("per_page"), 2);
            const json answer = getOk(url, query);
            // The total counts what the filter leaves and is the same on every page: 3 for paid
            // sales, though page 1 carries only two of them.
            QCOMPARE(fieldOf(fieldOf(answer, "meta"), "total"), json(expected.size()));
            // A record without its label shows as "?", which no expected list contains.
            for (const auto &record : fieldOf(answer, "data"))
                shown.append(QString::fromStdString(valueAs<std::string>(fieldOf(record, label)).value_or("?")));
        }
        QCOMPARE(shown, expected);
    }

    // The customers' debts come the largest first, equal debts in the order the customers are
    // stored, twenty a page; the stock report lists the products as stored, twenty a page.
    void reportPages()
    {
        DemoShop &shop = backend().shop();
        // Copies again, for the guard below; both collections are replaced by small ones whose
        // sums can be worked out by hand.
        const json customers = shop.collection("customers");
        const json products = shop.collection("products");
        const auto restore = qScopeGuard([&shop, customers, products] {
            shop.collection("customers") = customers;
            shop.collection("products") = products;
        });
        json owing = json::array();
        for (int id = 1; id <= 24; ++id) {
            // Customer 1 owes nothing and customer 2 is in credit, so neither may appear.
            // Customers 10 and 20 owe 50 each, 24 owes 5.5 and the other 19 owe 10 each.
            const double debt = id == 1 ? 0.0 : id == 2 ? -5.0 : id == 10 || id == 20 ? 50.0 : id == 24 ? 5.5 : 10.0;
            owing.push_back({{"id", id}, {"name", "زبون " + std::to_string(id)}, {"phone", "09" + std::to_string(id)},
                             {"debt", debt}});
        }
        shop.collection("customers") = owing;
        // The return type is a plain auto, so the rows come back by value and outlive the answer
        // they are picked from.
        const auto debtors = [this](int page) {
            return fieldOf(getOk(ApiEndpoints::reportsCustomerDebts(), {{QStringLiteral("page"), page}}), "data");
        };
        const auto ids = [](const json &rows) {
            QList<qint64> found;
            // A row without a usable id becomes -1, which is in none of the expected lists.
            for (const auto &row : rows)
                found.append(valueAs<qint64>(fieldOf(row, "id")).value_or(-1));
            return found;
        };
        const json first = debtors(1);
        // The 24 customers less the one with no debt and the one in credit. The count covers all
        // pages, not the 20 rows of this one.
        QCOMPARE(fieldOf(first, "customers_count"), json(22));
        // 2 x 50 + 19 x 10 + 5.5 = 295.5. Had the credit of customer 2 been taken in, it would be
        // 290.5.
        QCOMPARE(fieldOf(first, "total_debts"), json(295.5));
        // The two largest come first, then the debts of 10 in stored order with 10 and 20 left
        // out. That makes 2 + 18 rows, which fills the page at customer 22.
        QCOMPARE(ids(fieldOf(fieldOf(first, "customers"), "data")),
                 (QList<qint64>{10, 20, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22}));
        const json second = fieldOf(fieldOf(debtors(2), "customers"), "data");
        // The 22 debtors less the 20 on page 1. Customer 24 is last because 5.5 is the smallest
        // debt, not because of its id.
        QCOMPARE(ids(second), (QList<qint64>{23, 24}));
        // The report calls the amount "balance", while the stored record has it as "debt".
        QCOMPARE(fieldOf(itemOf(second, 1), "balance"), json(5.5));
        QCOMPARE(fieldOf(itemOf(second, 1), "name"), json("زبون 24"));
        QCOMPARE(fieldOf(itemOf(second, 1), "phone"), json("0924"));

        json stock = json::array();
        // The ids fall from 100 to 78 as the index grows, so the stored order differs from an
        // order by id: sorted upwards, page 2 would be 98, 99, 100.
        for (int i = 0; i < 23; ++i)
            stock.push_back({{"id", 100 - i}, {"name", "صنف " + std::to_string(i)}, {"quantity", 4 + i},
                             {"buy_price", 2.5}, {"sell_price", 3}, {"category_id", 1}});
        shop.collection("products") = stock;
        const json answer = getOk(ApiEndpoints::reportsInventory(), {{QStringLiteral("page"), 2}});
        const json &report = fieldOf(answer, "data");
        QCOMPARE(fieldOf(report, "products_count"), json(23));
        const json &rows = fieldOf(report, "products");
        // Page 2 starts at index 20, which has the id 100 - 20 = 80, and holds the last three of
        // 23.
        QCOMPARE(ids(rows), (QList<qint64>{80, 79, 78}));
        // 24 pieces at 2.50
        QCOMPARE(fieldOf(itemOf(rows, 0), "qty"), json(24));
        // The value is 24 x 2.5, at the buying price; at the selling price of 3 it would be 72.
        // JSON numbers compare by value, so 60 and 60.0 are equal here.
        QCOMPARE(fieldOf(itemOf(rows, 0), "stock_value"), json(60));
        QCOMPARE(fieldOf(itemOf(rows, 0), "name"), json("صنف 20"));
        // The page number stands in "meta" beside "data", although the rows are inside the report.
        QCOMPARE(fieldOf(fieldOf(answer, "meta"), "current_page"), json(2));
    }

    // Looks at the first record of each list for the fields that go beyond the id and name
    // pagedLists() checks.
    void recordShapes()
    {
        // Taken as a copy, since the answer it comes from is a temporary that is gone after this
        // statement.
        const json product = itemOf(fieldOf(getOk(ApiEndpoints::products(), {{QStringLiteral("page"), 1}}), "data"), 0);
        for (const char *key : {"buy_price", "sell_price", "quantity", "category_id"})
            QVERIFY2(product.contains(key), key);
        // A product carries its category as an object with a name, besides the bare category_id.
        QVERIFY(fieldOf(fieldOf(product, "category"), "name").is_string());
        const json category = itemOf(fieldOf(getOk(ApiEndpoints::categories()), "data"), 0);
        // A missing count is read as 0 and fails like a real 0.
        QVERIFY(valueAs<int>(fieldOf(category, "products_count")).value_or(0) > 0);
        const json customer = itemOf(fieldOf(getOk(ApiEndpoints::customers()), "data"), 0);
        QVERIFY(fieldOf(customer, "debt").is_number());
        const json supplier = itemOf(fieldOf(getOk(ApiEndpoints::suppliers()), "data"), 0);
        QVERIFY(fieldOf(supplier, "balance").is_number());
        QVERIFY(supplier.contains("contact_name"));
        // One account with its invoices.
        const std::optional<qint64> customerId = valueAs<qint64>(fieldOf(customer, "id"));
        QVERIFY(customerId);
        // The id comes from the list, so the test does not depend on which ids the seed uses.
        const json details = fieldOf(getOk(ApiEndpoints::customerById(*customerId)), "data");
        QVERIFY(fieldOf(details, "invoices").is_array());
    }

    // Searches by name, by phone and for something nobody has. The searched values come from the
    // shop itself where possible, so that at least one hit is certain.
    void search()
    {
        const json products = getOk(ApiEndpoints::products(), {{QStringLiteral("search"), "أرز"}, {QStringLiteral("per_page"), 100}});
        // Without this an empty answer would pass, as the loop below would have nothing to check.
        QVERIFY(!fieldOf(products, "data").empty());
        for (const auto &product : fieldOf(products, "data")) {
            const std::optional<std::string> name = valueAs<std::string>(fieldOf(product, "name"));
            QVERIFY(name);
            QVERIFY(QString::fromStdString(*name).contains(QStringLiteral("أرز")));
        }

        const json customer = itemOf(fieldOf(getOk(ApiEndpoints::customers()), "data"), 0);
        const std::optional<std::string> phone = valueAs<std::string>(fieldOf(customer, "phone"));
        QVERIFY(phone);
        const json byPhone = getOk(ApiEndpoints::customers(), {{QStringLiteral("search"), *phone}});
        const json &found = fieldOf(byPhone, "data");
        // Other customers may match the same digits, so the one searched for has to be among the
        // hits, not the only hit.
        QVERIFY(std::any_of(found.begin(), found.end(),
                            [&](const json &c) { return fieldOf(c, "id") == fieldOf(customer, "id"); }));

        const json none = getOk(ApiEndpoints::suppliers(), {{QStringLiteral("search"), "لا يوجد مورد بهذا الاسم"}});
        // The total is checked rather than the rows, which shows that it is counted after the
        // search and not over the whole collection.
        QCOMPARE(fieldOf(fieldOf(none, "meta"), "total"), json(0));
    }

    // Each filter is checked on the records it lets through. The value used for a missing quantity
    // is picked so that it fails: 0 where more than 0 is wanted, and 1 where at most 0 is.
    void productFilters()
    {
        const json inStock = getOk(ApiEndpoints::products(), {{QStringLiteral("in_stock"), 1}, {QStringLiteral("per_page"), 100}});
        for (const auto &product : fieldOf(inStock, "data"))
            QVERIFY(valueAs<double>(fieldOf(product, "quantity")).value_or(0) > 0);
        const json outOfStock = getOk(ApiEndpoints::products(), {{QStringLiteral("in_stock"), 0}, {QStringLiteral("per_page"), 100}});
        // The seed must have something out of stock, or the loop that follows would prove nothing.
        QVERIFY(!fieldOf(outOfStock, "data").empty());
        for (const auto &product : fieldOf(outOfStock, "data"))
            QVERIFY(valueAs<double>(fieldOf(product, "quantity")).value_or(1) <= 0);
        const json ofCategory = getOk(ApiEndpoints::products(), {{QStringLiteral("category_id"), 2}, {QStringLiteral("per_page"), 100}});
        for (const auto &product : fieldOf(ofCategory, "data"))
            QCOMPARE(fieldOf(product, "category_id"), json(2));
    }

    // Checks the keys and sizes of the start page's data; the amounts depend on the seed and the
    // day, so for sales only the sign is looked at.
    void dashboard()
    {
        const json data = fieldOf(getOk(ApiEndpoints::dashboard()), "data");
        QCOMPARE(fieldOf(fieldOf(fieldOf(data, "user"), "shop"), "is_active"), json(true));
        for (const char *key : {"today_sales", "today_purchases", "debtors_count", "inventory_value"})
            QVERIFY2(fieldOf(data, "cards").contains(key), key);
        // the seed's dates follow today
        QVERIFY(valueAs<double>(fieldOf(fieldOf(data, "cards"), "today_sales")).value_or(0) > 0);
        // One entry for each of seven days, so a day without sales must still have its place.
        QCOMPARE(fieldOf(data, "chart_data").size(), std::size_t(7));
        QVERIFY(!fieldOf(data, "latest_invoices").empty());
        for (const char *key : {"id", "name", "type", "status", "total", "time_ago", "date"})
            QVERIFY2(itemOf(fieldOf(data, "latest_invoices"), 0).contains(key), key);
    }

    // "today" is the local date, and its chart counts a sale in the local hour it was made: on a
    // clock three hours ahead of UTC, a sale made at 07:30 UTC stands in the 10:00 bar.
    void theTodayChartCountsLocalHours()
    {
        // Kept apart from the value, because qgetenv() gives an empty array both for an unset
        // variable and for an empty one.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const QByteArray zone = qgetenv("TZ");
        // In this notation the sign counts westwards, so -3 means three hours ahead of UTC; the
        // part in angle brackets is only the zone's name.
        qputenv("TZ", "<+03>-3");
        // The C library keeps the zone it has read, so a change to the variable needs this call to
        // take effect. The back end runs in this process and gets the same zone.
        tzset();
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zone);
            else
                qunsetenv("TZ");
            tzset();
        });
        // Asks for the report anew on each call and gives the value of the bar with this label, or
        // -1 when there is none. A bar without sales gives 0, so the two cases stay apart.
        const auto bar = [this](const std::string &label) {
            const json data = getOk(ApiEndpoints::reportsSales(), {{QStringLiteral("period"), "today"}})["data"];
            for (const json &entry : data.value("weekly_sales", json::array())) {
                if (entry.value("day", std::string()) == label)
                    return entry.value("value", 0.0);
            }
            return -1.0;
        };
        // The seed may have sales of its own in these hours, so the test compares with the values
        // before its sale instead of with fixed sums.
        const double tenBefore = bar("10:00");
        const double eightBefore = bar("8:00");
        QVERIFY(tenBefore >= 0 && eightBefore >= 0);
        // Read after the zone has changed: from 21:00 UTC on, the date three hours ahead is
        // already the next day, and a date taken earlier would put the sale outside "today".
        const QDate today = QDate::currentDate();
        backend().shop().insert("invoices", {{"type", "sale"}, {"customer_id", 1}, {"number", "S-7301"},
                                             {"total", 73.5}, {"paid", 73.5}, {"remaining", 0.0}, {"status", "paid"},
                                             {"date", today.toString(Qt::ISODate).toStdString()},
                                             {"items", json::array()}});
        // made at 10:30 local time, written in UTC as the back end writes it: 07:30Z
        const QDateTime made = QDateTime(today, QTime(10, 30), Qt::LocalTime).toUTC();
        // Confirms that the zone has really taken hold; if it had not, the checks on the bars
        // would mean nothing.
        QCOMPARE(made.time(), QTime(7, 30));
        // The new invoice is the last in the collection. Its creation time is set here by hand, so
        // that the bar does not depend on the hour the test runs.
        backend().shop().collection("invoices").back()["created_at"] = made.toString(Qt::ISODateWithMs).toStdString();
        QCOMPARE(bar("10:00"), tenBefore + 73.5);
        // The sale may add to one bar only; this one must keep its value.
        QCOMPARE(bar("8:00"), eightBefore);
    }

    // Takes records through the trash in both directions: those the seed put there are listed and
    // restored, then a live one is deleted, found in the list and brought back.
    void trashListsAndRestores()
    {
        // A reference to the live shop, so each find() below sees what the requests have just
        // changed.
        const DemoShop &shop = backend().shop();
        for (const char *type : {"products", "customers", "suppliers", "invoices", "expenses"}) {
            const json items = fieldOf(getOk(ApiEndpoints::trashCategory(QString::fromLatin1(type))), "data");
            // The type is the failure text, as the loop would otherwise not say which of the five
            // lists failed.
            QVERIFY2(items.is_array() && !items.empty(), type);
            for (const auto &item : items) {
                QVERIFY(item.contains("deleted_at"));
                const std::optional<qint64> id = valueAs<qint64>(fieldOf(item, "id"));
                QVERIFY(id);
                QVERIFY(!shop.find(type, *id));  // not among the live records
            }
        }
        const std::optional<qint64> trashed = valueAs<qint64>(
            fieldOf(itemOf(fieldOf(getOk(ApiEndpoints::trashCategory(QStringLiteral("customers"))), "data"), 0), "id"));
        QVERIFY(trashed);
        // Kept as a value, because the same id is used after the record has left the trash list.
        const qint64 id = *trashed;
        QVERIFY(runApiCall(client().post(ApiEndpoints::trashRestore(QStringLiteral("customers"), id)))->response);
        QVERIFY(shop.find("customers", id));
        // Being found is not enough: the mark of deletion has to be gone from the record too.
        QVERIFY(!shop.find("customers", id)->contains("deleted_at"));
        // restored once only; an unknown type is no trash
        QCOMPARE(runApiCall(client().post(ApiEndpoints::trashRestore(QStringLiteral("customers"), id)))->message.value_or(QString()),
                 QStringLiteral("لم يُعثر على السجل المحذوف (not found)."));
        QVERIFY(!runApiCall(client().get(ApiEndpoints::trashCategory(QStringLiteral("users"))))->response);
        // a record deleted now is listed too
        QVERIFY(runApiCall(client().del(ApiEndpoints::customerById(1)))->response);
        const json customers = fieldOf(getOk(ApiEndpoints::trashCategory(QStringLiteral("customers"))), "data");
        QVERIFY(std::any_of(customers.begin(), customers.end(), [](const json &c) { return fieldOf(c, "id") == json(1); }));
        // the shop as it was, for the tests after this one
        QVERIFY(runApiCall(client().post(ApiEndpoints::trashRestore(QStringLiteral("customers"), 1)))->response);
    }

    // Being suspended is a matter of the shop, not of the token: the token is valid throughout,
    // and the text differs from the one for a missing sign-in.
    void aSuspendedShopAnswers403ButToTheSignOut()
    {
        backend().shop().setActive(false);
        const auto reactivate = qScopeGuard([this] { backend().shop().setActive(true); });
        for (const QString &url : {ApiEndpoints::me(), ApiEndpoints::dashboard(), ApiEndpoints::products(),
                                   ApiEndpoints::trashCategory(QStringLiteral("products"))})
            QCOMPARE(runApiCall(client().get(url))->message.value_or(QString()), QStringLiteral("تم إيقاف الحساب"));
        // Comes last, because the sign-out ends the token the loop above needs.
        QVERIFY(runApiCall(client().post(ApiEndpoints::logout()))->response);
    }

    // What a shop owner reads of a refusal is Arabic, as the shop's back end words it; the only
    // Latin words left are those a state holder looks for in the text ("phone", "image",
    // "invoice_id", "not found", "credentials").
    void refusalsAreWordedInArabic()
    {
        const DemoShop &shop = backend().shop();
        const json customer = shop.collection("customers").at(0);
        // Ends up with the last sale that still has something to pay. The payment cases need such
        // an invoice, so that they are refused for the amount and not for an invoice already
        // settled.
        std::optional<qint64> owing;
        for (const json &invoice : shop.collection("invoices"))
            if (valueAs<std::string>(fieldOf(invoice, "type")) == std::string("sale")
                && valueAs<double>(fieldOf(invoice, "remaining")).value_or(0) > 0)
                owing = valueAs<qint64>(fieldOf(invoice, "id"));
        QVERIFY(owing);
        const json product = shop.collection("products").at(0);
        const qint64 productId = valueAs<qint64>(fieldOf(product, "id")).value_or(0);
        const qint64 stock = valueAs<qint64>(fieldOf(product, "quantity")).value_or(0);
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        // One piece is asked for, so that only the case meant to exceed the stock does.
        const json goodLine{{"product_id", productId}, {"quantity", 1}, {"unit_price", 2.0}};
        // The pattern for the invoice cases. Each of them alters one field through withField(), so
        // that the refusal is about that field.
        const json sale{{"type", "sale"}, {"customer_id", customer["id"]}, {"items", json::array({goodLine})},
                        {"total", 2.0}, {"paid", 0.0}, {"date", today}};
        // The body is taken by value: every case changes its own copy and the pattern stays
        // intact.
        auto withField = [](json body, const char *key, json value) {
            body[key] = std::move(value);
            return body;
        };

        // Keeps a finished call with its name and allowed words, so that all refusals can go
        // through one loop although they were made under different tokens.
        struct Refusal
        {
            const char *what;
            std::shared_ptr<ApiCall> call;
            QStringList latin;  // the Latin words the text may hold
        };
        const QStringList none;
        useToken({});
        // The calls run while the list is being built, in the order written, so this group is
        // complete before the token below is stored.
        std::vector<Refusal> refusals{
            {"wrong password", runApiCall(client().post(ApiEndpoints::login(),
                                                        json{{"email", backend().demoEmail().toStdString()},
                                                             {"password", "nope"}})),
             {QStringLiteral("credentials")}},
            {"no e-mail", runApiCall(client().post(ApiEndpoints::login(), json{{"password", "nope"}})), none},
        };
        useToken(m_server->issueToken());
        // These need a valid token; without one, each would get the refusal for a missing sign-in
        // and never reach the check it names.
        const std::vector<Refusal> signedIn{
            {"no name", runApiCall(client().post(ApiEndpoints::customers(), json{{"phone", "0999111222"}})), none},
            {"taken phone",
             runApiCall(client().post(ApiEndpoints::customers(), json{{"name", "جديد"}, {"phone", customer["phone"]}})),
             {QStringLiteral("phone")}},
            {"balance no number",
             runApiCall(client().post(ApiEndpoints::suppliers(), json{{"name", "جديد"}, {"balance", "كثير"}})), none},
            {"missing customer", runApiCall(client().del(ApiEndpoints::customerById(987654))),
             {QStringLiteral("not"), QStringLiteral("found")}},
            {"price no number",
             runApiCall(client().post(ApiEndpoints::products(), json{{"name", "جديد"}, {"buy_price", "غالي"}})), none},
            {"unknown category",
             runApiCall(client().post(ApiEndpoints::products(), json{{"name", "جديد"}, {"category_id", "x"}})), none},
            {"taken category name",
             runApiCall(client().post(ApiEndpoints::categories(),
                                      json{{"name", fieldOf(shop.collection("categories").at(0), "name")}})),
             none},
            {"missing category", runApiCall(client().del(ApiEndpoints::categoryById(987654))),
             {QStringLiteral("not"), QStringLiteral("found")}},
            {"expense without title", runApiCall(client().post(ApiEndpoints::expenses(), json{{"amount", 5}})), none},
            {"expense of 0", runApiCall(client().post(ApiEndpoints::expenses(), json{{"title", "نقل"}, {"amount", 0}})),
             none},
            {"unknown invoice type", runApiCall(client().post(ApiEndpoints::invoices(), withField(sale, "type", "gift"))),
             none},
            {"unknown customer",
             runApiCall(client().post(ApiEndpoints::invoices(), withField(sale, "customer_id", 987654))), none},
            {"no lines", runApiCall(client().post(ApiEndpoints::invoices(), withField(sale, "items", json::array()))),
             none},
            {"above the stock",
             runApiCall(client().post(ApiEndpoints::invoices(),
                                      withField(sale, "items", json::array({withField(goodLine, "quantity", stock + 1)})))),
             none},
            {"paid above the total", runApiCall(client().post(ApiEndpoints::invoices(), withField(sale, "paid", 5.0))),
             none},
            {"bad invoice date", runApiCall(client().post(ApiEndpoints::invoices(), withField(sale, "date", "غداً"))),
             none},
            {"missing invoice", runApiCall(client().del(ApiEndpoints::invoiceById(987654))),
             {QStringLiteral("not"), QStringLiteral("found")}},
            {"payment above the remaining",
             runApiCall(client().post(ApiEndpoints::payments(),
                                      json{{"invoice_id", *owing}, {"amount", 1000000.0}, {"date", today}})),
             none},
            {"payment of 0",
             runApiCall(client().post(ApiEndpoints::payments(), json{{"invoice_id", *owing}, {"amount", 0}, {"date", today}})),
             none},
            {"payment without an invoice",
             runApiCall(client().post(ApiEndpoints::payments(), json{{"amount", 5.0}, {"date", today}})),
             {QStringLiteral("invoice_id")}},
            {"bulk payment to nobody",
             runApiCall(client().post(ApiEndpoints::payments(),
                                      json{{"amount", 5.0}, {"date", today}, {"is_bulk", true}, {"type", "receipt"}})),
             none},
        };
        refusals.insert(refusals.end(), signedIn.begin(), signedIn.end());
        // The bad token goes in only after the other calls are done.
        useToken("1|not-a-token");
        refusals.push_back({"no sign-in", runApiCall(client().get(ApiEndpoints::me())), none});

        // The underscore belongs to a word, so "invoice_id" is one match, while "not found" gives
        // two. That is why those cases list "not" and "found" separately.
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z_]+"));
        static const QRegularExpression arabicLetter(QStringLiteral("[\\x{0621}-\\x{064A}]"));
        // Nothing is sent any more; the loop only reads the stored results, and the case's name
        // goes into each failure text.
        for (const Refusal &refusal : refusals) {
            QVERIFY2(!refusal.call->response, refusal.what);
            const QString message = refusal.call->message.value_or(QString());
            // An empty message fails here as well, so a request that broke off without any wording
            // cannot count as a proper refusal.
            QVERIFY2(message.contains(arabicLetter), qPrintable(QStringLiteral("%1: %2").arg(refusal.what, message)));
            // The allowed words may be there but need not be: only a Latin word outside the list
            // fails.
            for (auto word = latinWord.globalMatch(message); word.hasNext();) {
                const QString found = word.next().captured();
                QVERIFY2(refusal.latin.contains(found, Qt::CaseInsensitive),
                         qPrintable(QStringLiteral("%1: %2").arg(refusal.what, message)));
            }
        }
    }

    void faultsApplyOnceOrSticky()
    {
        // A plain fault is used up by the first request it fits, which is why the second GET below
        // succeeds.
        Fault once;
        once.status = 500;
        once.body = R"({"message":"once"})";
        backend().script("GET", QStringLiteral("/api/me"), once);
        QCOMPARE(runApiCall(client().get(ApiEndpoints::me()))->message.value_or(QString()), QStringLiteral("once"));
        QVERIFY(runApiCall(client().get(ApiEndpoints::me()))->response);

        // The copy keeps the status of 500, and only the text changes, so the messages tell which
        // of the two faults answered.
        Fault sticky = once;
        sticky.body = R"({"message":"sticky"})";
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(sticky));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(runApiCall(client().get(ApiEndpoints::me()))->message.value_or(QString()), QStringLiteral("sticky"));
        // Another method of the same path and another path are not affected.
        QCOMPARE(runApiCall(client().post(ApiEndpoints::me()))->message.value_or(QString()),
                 QStringLiteral("الطريقة POST غير مدعومة للمسار /api/me."));
        QVERIFY(runApiCall(client().get(ApiEndpoints::customers()))->response);
        backend().clearFaults();
        QVERIFY(runApiCall(client().get(ApiEndpoints::me()))->response);
        // All calls to the path count, whatever the method or outcome: 2 around the single fault,
        // 3 under the sticky one, the POST, and the one after clearing. The request for the
        // customers does not.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/me")), 7);
    }

    // A fault can be kept for a test's own request, and a delayed answer counts as answered only
    // once its delay is over.
    void aFaultCanApplyToOneQueryAndLateAnswersAreCounted()
    {
        Fault mine;
        mine.status = 500;
        mine.body = R"({"message":"mine"})";
        // The fault fits only a request with probe=1. The two requests before that one pass
        // without using it up.
        mine.whenQuery = qMakePair(QStringLiteral("probe"), QStringLiteral("1"));
        backend().script("GET", QStringLiteral("/api/me"), mine);
        QVERIFY(runApiCall(client().get(ApiEndpoints::me()))->response);
        QVERIFY(runApiCall(client().get(ApiEndpoints::me(), {{QStringLiteral("probe"), "2"}}))->response);
        QCOMPARE(runApiCall(client().get(ApiEndpoints::me(), {{QStringLiteral("probe"), "1"}}))->message.value_or(QString()),
                 QStringLiteral("mine"));

        // Taken as starting values, because the requests above have already been counted.
        const int before = backend().answeredCount(QStringLiteral("/api/me"));
        const int asked = backend().requestCount(QStringLiteral("/api/me"));
        Fault late;
        late.delayMs = 300;
        backend().script("GET", QStringLiteral("/api/me"), late);
        // Started without waiting for its end, as the counts are to be read while the answer is
        // still held back.
        const auto call = startApiCall(client().get(ApiEndpoints::me()));
        // Keeps the event loop running until the request has arrived. Reading the count at once
        // could be too early, since nothing may have been sent yet.
        QTRY_COMPARE(backend().requestCount(QStringLiteral("/api/me")), asked + 1);
        // The request is in but its 300 ms are not over, so the number of answers must not have
        // moved.
        QCOMPARE(backend().answeredCount(QStringLiteral("/api/me")), before);
        QVERIFY(waitForApiCall(*call));
        QCOMPARE(backend().answeredCount(QStringLiteral("/api/me")), before + 1);
        // With the call finished, the client must have nothing left open.
        QCOMPARE(DioClient::requestsInFlight(), 0);
    }

    // Random faults follow their seed: the same seed gives the same faults in the same order, a
    // spared path is never hit, and every fault injected is counted.
    void randomFaultsFollowTheirSeed()
    {
        // Plays the same 40 rounds under the given seed and gives the outcomes in order. Findings
        // that should not occur are added to the list as texts, because the checking macros cannot
        // be used in a lambda that returns a value; the caller looks for them.
        const auto outcomes = [this](quint32 seed) {
            RandomFaults faults;
            faults.seed = seed;
            faults.oneIn = 3;
            faults.minDelayMs = 1;
            faults.maxDelayMs = 5;
            faults.spared = QStringList{QStringLiteral("/api/dashboard")};
            backend().setRandomFaults(faults);
            // The count is compared before and after, so faults from an earlier run do not matter.
            const int countedBefore = backend().randomFaultCounts().total();
            QStringList seen;
            int failed = 0;
            for (int i = 0; i < 40; ++i) {
                const auto call = runApiCall(client().get(ApiEndpoints::me()));
                // A delayed answer shows as "ok" like an undisturbed one, so the list tells
                // failures apart by their message but leaves delays out.
                seen << (call->response ? QStringLiteral("ok") : call->message.value_or(call->otherFailure));
                failed += call->response ? 0 : 1;
                // The spared path is asked in every round, between the requests that may be hit,
                // so it is exposed to the faults all the way through.
                if (!runApiCall(client().get(ApiEndpoints::dashboard()))->response)
                    seen << QStringLiteral("spared path hit");
            }
            // Switched off before the function returns, so that faults last only as long as the
            // rounds they are meant for.
            backend().setRandomFaults(std::nullopt);
            const int counted = backend().randomFaultCounts().total() - countedBefore;
            // the late answers succeed; every failure is a fault counted
            if (failed > counted)
                seen << QStringLiteral("%1 failures, %2 faults counted").arg(failed).arg(counted);
            // A run without a fault would make two equal lists meaningless.
            if (counted == 0)
                seen << QStringLiteral("no fault at all");
            return seen;
        };
        const QStringList first = outcomes(7);
        QVERIFY2(!first.contains(QStringLiteral("spared path hit")), qPrintable(first.join(QLatin1Char('|'))));
        QVERIFY2(!first.contains(QStringLiteral("no fault at all")), qPrintable(first.join(QLatin1Char('|'))));
        QVERIFY2(first.filter(QStringLiteral("faults counted")).isEmpty(), qPrintable(first.join(QLatin1Char('|'))));
        // The entries for findings are ruled out by the lines above, so anything that is not "ok"
        // here is a failed request: at least one fault must have done more than delay.
        QVERIFY2(first.count(QStringLiteral("ok")) < first.size(), qPrintable(first.join(QLatin1Char('|'))));
        // Setting the seed again has to start the sequence over, even though a whole run came
        // before.
        QCOMPARE(outcomes(7), first);
        // Shows that the seed is used at all; a fixed sequence would pass the line above.
        QVERIFY(outcomes(8) != first);
        // and none once they are off
        for (int i = 0; i < 10; ++i)
            QVERIFY(runApiCall(client().get(ApiEndpoints::me()))->response);
    }

    // Follows one category through creation, a refused second one of the same name, deletion and a
    // refused second deletion. Each refusal proves that the request before it changed the shop,
    // and the list of categories ends without the test's own entry.
    void changesAreKept()
    {
        const auto created = runApiCall(client().post(ApiEndpoints::categories(), json{{"name", "فئة اختبار"}}));
        QVERIFY(created->response);
        const auto duplicate = runApiCall(client().post(ApiEndpoints::categories(), json{{"name", "فئة اختبار"}}));
        QCOMPARE(duplicate->message.value_or(QString()), QStringLiteral("الاسم مستخدم من قبل."));
        // The new id is known only from the answer to the creation, so it is read from there and
        // checked before it is used in an address.
        const std::optional<qint64> id = valueAs<qint64>(fieldOf(fieldOf(created->response->data, "data"), "id"));
        QVERIFY(id);
        QVERIFY(runApiCall(client().del(ApiEndpoints::categoryById(*id)))->response);
        const auto again = runApiCall(client().del(ApiEndpoints::categoryById(*id)));
        QCOMPARE(again->message.value_or(QString()), QStringLiteral("لم يُعثر على التصنيف (not found)."));
    }
};

QTEST_MAIN(TestTestBackend)
#include "tst_test_backend.moc"
