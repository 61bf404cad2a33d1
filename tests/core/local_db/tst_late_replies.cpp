// Replies that land late, against the test back end with a reply delayed past the newer one: the
// cache keeps the newest copy of every entry, and only this shop's. A reply sent before another
// shop signs in (which empties the cache) or before a sign-out is never cached after it, and an
// older reply that lands after a newer one of the same entry never replaces it.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/dashboard/data/repositories/dashboard_repository.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "features/settings/data/repositories/trash_repository.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "support/await_task.h"
#include "support/json_checks.h"
#include "support/shop_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>

using nlohmann::json;

namespace {

// How long the older reply is held back: well past the newer one, well within the client's
// time-outs in the fixture (3 s).
constexpr int kLate = 1500;

// One cached entry under test: the request that fills it, and what its caller is shown, one line
// a row ("" for an empty list; "-" when the request failed and nothing was cached).
struct Entry
{
    // The scripted replies and the request counts go by this path, so it has to be the one that
    // the read in `shown` really requests.
    QString path;
    // Each call starts a fresh read through the same repository. Failures come back as "-" rather
    // than as a std::exception, so a test can compare the result directly.
    std::function<QCoro::Task<QString>()> shown;
    // Keeps the repository alive for as long as the entry, whatever its type: a shared_ptr<void>
    // made from a typed one still runs the right destructor.
    std::shared_ptr<void> owned;
};

// Two fixed decimals, so a debt of 0 reads "0.00" and the expected strings don't depend on how a
// double happens to print.
QString number(double value)
{
    return QString::number(value, 'f', 2);
}

// Rows are joined in the order given, with no newline at the end, so a reordered list compares as
// different. No rows give "", which the session test accepts as nothing cached.
template<typename Rows, typename Line>
QString linesOf(const Rows &rows, Line line)
{
    QStringList lines;
    for (const auto &row : rows)
        lines << line(row);
    return lines.join(QLatin1Char('\n'));
}

// Gives one text for any JSON value: a string without its quotes, anything else as its JSON text
// (27 becomes "27"). A missing key, a null or a map that isn't an object gives an empty string
// instead of throwing.
QString textOf(const json &map, const char *key)
{
    const json *value = map.is_object() && map.contains(key) ? &map.at(key) : nullptr;
    if (!value || value->is_null())
        return QString();
    return value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
}

// Runs a read and turns a failure into "-", so an entry with nothing cached has one answer.
QCoro::Task<QString> orNothing(std::function<QCoro::Task<QString>()> read)
{
    // `read` is taken by value, so the callable and the repository it captured live in this
    // coroutine's frame until the reply has landed. Anything thrown that isn't a std::exception
    // still passes through to the awaiting test.
    try {
        QString text = co_await read();
        co_return text;
    } catch (const std::exception &) {
    }
    co_return QStringLiteral("-");
}

// Each entry gets its own repository, but they all share the one client, so the session that
// AuthRepository changes is the session these reads run in.
template<typename Repository>
std::shared_ptr<Repository> make()
{
    return std::make_shared<Repository>(DioClient::instance());
}

// The readers take the repository by value on purpose: a coroutine copies its parameters into its
// frame, so the object outlives the suspension even if the caller's pointer is gone. A reference
// here could dangle.
QCoro::Task<QString> customersPage(std::shared_ptr<CustomersRepository> r)
{
    const std::vector<CustomerModel> rows = co_await r->getCustomers(1, QString());
    co_return linesOf(rows, [](const CustomerModel &c) { return QString::number(c.id) + ' ' + c.name + ' ' + number(c.debt); });
}
QCoro::Task<QString> suppliersPage(std::shared_ptr<SuppliersRepository> r)
{
    const std::vector<SupplierModel> rows = co_await r->getSuppliers(1, QString());
    co_return linesOf(rows, [](const SupplierModel &s) { return QString::number(s.id) + ' ' + s.name + ' ' + number(s.balance); });
}
QCoro::Task<QString> productsPage(std::shared_ptr<ProductsRepository> r)
{
    // Products arrive as raw JSON rather than a model, so the quantity is printed as sent: 2 gives
    // "2", not "2.00" as number() would.
    const std::vector<json> rows = co_await r->getProducts(1, std::nullopt, std::nullopt, QString());
    co_return linesOf(rows, [](const json &p) { return textOf(p, "id") + ' ' + textOf(p, "name") + ' ' + textOf(p, "quantity"); });
}
QCoro::Task<QString> categoriesPage(std::shared_ptr<CategoriesRepository> r)
{
    const std::vector<CategoryModel> rows = co_await r->getCategories(1);
    co_return linesOf(rows, [](const CategoryModel &c) { return QString::number(c.id) + ' ' + c.name; });
}
QCoro::Task<QString> invoicesPage(std::shared_ptr<InvoicesRepository> r)
{
    const std::vector<InvoiceModel> rows = co_await r->getInvoices(1, QStringLiteral("all"), QStringLiteral("sale"));
    co_return linesOf(rows, [](const InvoiceModel &i) { return QString::number(i.id) + ' ' + i.status + ' ' + number(i.remaining); });
}
QCoro::Task<QString> expensesPage(std::shared_ptr<ExpensesRepository> r)
{
    const json body = co_await r->getExpenses(1);
    // The rows keep the order of the reply's "data" list, so the expected text checks the order as
    // well as the contents.
    co_return linesOf(fieldOf(body, "data"), [](const json &e) { return textOf(e, "id") + ' ' + textOf(e, "title"); });
}
QCoro::Task<QString> customerDetails(std::shared_ptr<CustomersRepository> r)
{
    const CustomerModel c = co_await r->getCustomerDetails(1);
    co_return c.name + ' ' + number(c.debt);
}
QCoro::Task<QString> supplierDetails(std::shared_ptr<SuppliersRepository> r)
{
    const SupplierModel s = co_await r->getSupplierDetails(1);
    co_return s.name + ' ' + number(s.balance);
}
QCoro::Task<QString> invoiceDetails(std::shared_ptr<InvoicesRepository> r)
{
    const InvoicesRepository::Details d = co_await r->readInvoiceDetails(1);
    co_return d.invoice.status + ' ' + number(d.invoice.remaining);
}
QCoro::Task<QString> salesReport(std::shared_ptr<ReportsRepository> r)
{
    const json report = co_await r->getSalesReport(QStringLiteral("today"));
    co_return textOf(report, "total_sales");
}
QCoro::Task<QString> dashboard(std::shared_ptr<DashboardRepository> r)
{
    const DashboardReply reply = co_await r->getDashboardData();
    // An empty reply counts the same as a failed read, so a dashboard with no data to show has the
    // single answer "-".
    co_return reply.data.empty() ? QStringLiteral("-") : textOf(reply.data, "today_sales");
}
QCoro::Task<QString> trash(std::shared_ptr<TrashRepository> r)
{
    const json items = co_await r->getTrashItems(QStringLiteral("products"));
    // The whole reply is compared, wrapper included, which is why the expected text is {"data":[]}
    // and not an empty string.
    co_return QString::fromStdString(items.dump());
}

// Takes a plain function pointer so that the repository type is deduced from the reader, and a
// path can be paired with any reader in one line.
template<typename Repository>
Entry entry(QString path, QCoro::Task<QString> (*read)(std::shared_ptr<Repository>))
{
    auto repository = make<Repository>();
    Entry e;
    e.path = std::move(path);
    // Neither lambda is itself a coroutine; they just call one. That matters because a coroutine
    // lambda reads its captures from the closure object, which may be destroyed while the
    // coroutine is suspended, whereas `read` and orNothing hold their arguments in their own
    // frames.
    e.shown = [repository, read] {
        std::function<QCoro::Task<QString>()> call = [repository, read] { return read(repository); };
        return orNothing(std::move(call));
    };
    e.owned = repository;
    return e;
}

// Ties the name used in the data rows to a path and a reader. Trash is the fallthrough, so a new
// entry needs its own branch above the last return, or its rows would run against the trash.
Entry entryNamed(const QString &name)
{
    if (name == QLatin1String("customers page"))
        return entry(QStringLiteral("/api/customers"), &customersPage);
    if (name == QLatin1String("suppliers page"))
        return entry(QStringLiteral("/api/suppliers"), &suppliersPage);
    if (name == QLatin1String("products page"))
        return entry(QStringLiteral("/api/products"), &productsPage);
    if (name == QLatin1String("categories page"))
        return entry(QStringLiteral("/api/categories"), &categoriesPage);
    if (name == QLatin1String("invoices page"))
        return entry(QStringLiteral("/api/invoices"), &invoicesPage);
    if (name == QLatin1String("expenses page"))
        return entry(QStringLiteral("/api/expenses"), &expensesPage);
    if (name == QLatin1String("customer details"))
        return entry(QStringLiteral("/api/customers/1"), &customerDetails);
    if (name == QLatin1String("supplier details"))
        return entry(QStringLiteral("/api/suppliers/1"), &supplierDetails);
    if (name == QLatin1String("invoice details"))
        return entry(QStringLiteral("/api/invoices/1"), &invoiceDetails);
    if (name == QLatin1String("sales report"))
        return entry(QStringLiteral("/api/reports/sales"), &salesReport);
    if (name == QLatin1String("dashboard"))
        return entry(QStringLiteral("/api/dashboard"), &dashboard);
    return entry(QStringLiteral("/api/trash/products"), &trash);
}

// The normal answer, late.
Fault late()
{
    Fault fault;
    fault.delayMs = kLate;
    return fault;
}

} // namespace

// Both tests follow one pattern: hold a reply back, let something newer happen, wait for the held
// reply to land, then make the path fail and look at what the cache still shows. The fixture is
// rebuilt for every data row, so no row sees another's cache or scripted replies.
class TestLateReplies : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    TestBackend &backend() { return m_shop->backend(); }

    // Every request to `path` fails from now on: what is shown then comes from the cache.
    void failFromNow(const QString &path)
    {
        // Scripted replies left over from the test go first, so that none of them can answer in
        // place of the failure.
        backend().clearFaults();
        // Sticky, so that a repeated request meets the same 500 and can't fetch a fresh copy that
        // would hide what the cache holds.
        backend().script("GET", path, Fault::sticky(Fault::reply("{\"message\": \"down\"}", 500)));
    }

private Q_SLOTS:
    void init() { m_shop = std::make_unique<ShopFixture>(); }
    void cleanup()
    {
        // Database work may still be running when a test's last await returns. The fixture is torn
        // down after the count reaches 0, so no operation is left working on a shop that is gone.
        QTRY_COMPARE_WITH_TIMEOUT(DatabaseHelper::operationsInFlight(), 0, 10000);
        m_shop.reset();
    }

    // ---- a clear makes every reply sent before it unwritable ------------------------------------

    void aReplySentBeforeTheSessionChangedIsNotCached_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("anotherShop");  // false: a sign-out
        // Two session changes by four entries give eight rows, named like "sales report,
        // sign-out". The entries mix lists, a report and a single record.
        for (const bool anotherShop : {true, false}) {
            for (const char *name : {"invoices page", "expenses page", "sales report", "customer details"})
                QTest::addRow("%s, %s", name, anotherShop ? "another shop signs in" : "sign-out")
                    << QString::fromLatin1(name) << anotherShop;
        }
    }

    void aReplySentBeforeTheSessionChangedIsNotCached()
    {
        QFETCH(QString, name);
        QFETCH(bool, anotherShop);
        AuthRepository auth(DioClient::instance());
        // the demo shop signs in: the cache is its own
        awaitTask(auth.login(backend().demoEmail(), backend().demoPassword()));
        const Entry cached = entryNamed(name);

        backend().script("GET", cached.path, late());
        // The task starts running at once and is kept, not awaited, so the request is under way
        // while the session changes below.
        QCoro::Task<QString> sentBefore = cached.shown();
        // The session may change only once the back end has seen the request; otherwise it could
        // go out under the new session and prove nothing. From here the change has to finish
        // within the 1500 ms hold for the reply to count as late.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(cached.path), 1, 5000);
        if (anotherShop) {
            // The login answer is scripted to carry another shop id, 4242, with a token issued by
            // the back end itself.
            const json reply = {{"token", backend().issueToken(1).toStdString()},
                                {"user", {{"id", 1}, {"name", "مالك آخر"}, {"shop", {{"id", 4242}, {"name", "متجر آخر"}}}}}};
            backend().script("POST", QStringLiteral("/api/login"), Fault::reply(QByteArray::fromStdString(reply.dump())));
            awaitTask(auth.login(QStringLiteral("other@shop.test"), QStringLiteral("secret")));
        } else {
            awaitTask(auth.logout());
        }
        // Waits for the held reply to land before the cache is examined; an earlier look would
        // find it empty for the wrong reason. The check below also rules out a read that failed
        // and so had nothing to cache.
        const QString online = awaitTask(std::move(sentBefore));
        QVERIFY2(!online.isEmpty() && online != QStringLiteral("-"), "the late reply still reaches its caller");

        failFromNow(cached.path);
        const QString offline = awaitTask(cached.shown());
        // Both forms of nothing are accepted: an empty list gives "", a read that fails with no
        // cached copy gives "-". Any other text is the old session's data and is printed in the
        // message.
        QVERIFY2(offline.isEmpty() || offline == QStringLiteral("-"),
                 qPrintable(QStringLiteral("cached after the session changed: ") + offline));
    }

    // ---- an older reply never replaces a newer one ---------------------------------------------

    void aLateOlderReplyNeverReplacesANewerOne_data()
    {
        // In each row `older` and `newer` must differ in something the entry's reader prints, or
        // the two replies couldn't be told apart.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("older");
        QTest::addColumn<QByteArray>("newer");
        QTest::addColumn<QString>("shown");  // what the newer reply shows, online and then offline

        // a debt of 0 cached as 100, a new customer missing
        QTest::newRow("customers page")
            << QStringLiteral("customers page")
            << QByteArray(R"({"data": [{"id": 1, "name": "سامر", "debt": 100}]})")
            << QByteArray(R"({"data": [{"id": 1, "name": "سامر", "debt": 0}, {"id": 2, "name": "زبون جديد", "debt": 0}]})")
            << QStringLiteral("1 سامر 0.00\n2 زبون جديد 0.00");
        QTest::newRow("suppliers page")
            << QStringLiteral("suppliers page")
            << QByteArray(R"({"data": [{"id": 1, "name": "مورد", "balance": -100}]})")
            << QByteArray(R"({"data": [{"id": 1, "name": "مورد", "balance": 0}, {"id": 2, "name": "مورد جديد", "balance": 0}]})")
            << QStringLiteral("1 مورد 0.00\n2 مورد جديد 0.00");
        QTest::newRow("products page")
            << QStringLiteral("products page")
            << QByteArray(R"({"data": [{"id": 1, "name": "قلم", "quantity": 5}]})")
            << QByteArray(R"({"data": [{"id": 1, "name": "قلم", "quantity": 2}, {"id": 2, "name": "دفتر", "quantity": 9}]})")
            << QStringLiteral("1 قلم 2\n2 دفتر 9");
        // The readers print just id and name here, so the added second category is the whole
        // difference between the two replies.
        QTest::newRow("categories page")
            << QStringLiteral("categories page")
            << QByteArray(R"({"data": [{"id": 1, "name": "قرطاسية"}]})")
            << QByteArray(R"({"data": [{"id": 1, "name": "قرطاسية"}, {"id": 2, "name": "ألعاب"}]})")
            << QStringLiteral("1 قرطاسية\n2 ألعاب");
        QTest::newRow("invoices page")
            << QStringLiteral("invoices page")
            << QByteArray(R"({"data": [{"id": 1, "type": "sale", "status": "unpaid", "remaining": 40}]})")
            << QByteArray(R"({"data": [{"id": 1, "type": "sale", "status": "paid", "remaining": 0}]})")
            << QStringLiteral("1 paid 0.00");
        // The newer expense comes first in the list, so the cached page must keep the order of the
        // reply and not sort by id.
        QTest::newRow("expenses page")
            << QStringLiteral("expenses page")
            << QByteArray(R"({"data": [{"id": 1, "title": "نقل"}]})")
            << QByteArray(R"({"data": [{"id": 2, "title": "إيجار"}, {"id": 1, "title": "نقل"}]})")
            << QStringLiteral("2 إيجار\n1 نقل");
        QTest::newRow("customer details")
            << QStringLiteral("customer details")
            << QByteArray(R"({"data": {"id": 1, "name": "سامر", "debt": 100}})")
            << QByteArray(R"({"data": {"id": 1, "name": "سامر", "debt": 0}})")
            << QStringLiteral("سامر 0.00");
        QTest::newRow("supplier details")
            << QStringLiteral("supplier details")
            << QByteArray(R"({"data": {"id": 1, "name": "مورد", "balance": -100}})")
            << QByteArray(R"({"data": {"id": 1, "name": "مورد", "balance": 0}})")
            << QStringLiteral("مورد 0.00");
        // a paid invoice cached as unpaid
        QTest::newRow("invoice details")
            << QStringLiteral("invoice details")
            << QByteArray(R"({"data": {"id": 1, "type": "sale", "status": "unpaid", "remaining": 40}})")
            << QByteArray(R"({"data": {"id": 1, "type": "sale", "status": "paid", "remaining": 0}})")
            << QStringLiteral("paid 0.00");
        QTest::newRow("sales report")
            << QStringLiteral("sales report")
            << QByteArray(R"({"data": {"total_sales": 10}})")
            << QByteArray(R"({"data": {"total_sales": 27}})")
            << QStringLiteral("27");
        QTest::newRow("dashboard")
            << QStringLiteral("dashboard")
            << QByteArray(R"({"data": {"today_sales": 10}})")
            << QByteArray(R"({"data": {"today_sales": 27}})")
            << QStringLiteral("27");
        // The newer reply is an empty list: it must be cached as a real answer, and the item with
        // id 5 must not come back from the older one.
        QTest::newRow("trash")
            << QStringLiteral("trash")
            << QByteArray(R"({"data": [{"id": 5}]})")
            << QByteArray(R"({"data": []})")
            << QStringLiteral("{\"data\":[]}");
    }

    void aLateOlderReplyNeverReplacesANewerOne()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, older);
        QFETCH(QByteArray, newer);
        QFETCH(QString, shown);
        const Entry cached = entryNamed(name);

        // the first request's reply is held back until after the second's has been cached
        Fault olderReply = Fault::reply(older);
        olderReply.delayMs = kLate;
        // Replies scripted for the same path are used up in order: the first request takes the
        // delayed older one, the second the newer one at once.
        backend().script("GET", cached.path, olderReply);
        backend().script("GET", cached.path, Fault::reply(newer));
        QCoro::Task<QString> first = cached.shown();
        // Without this wait the second request could arrive first and take the delayed reply,
        // swapping the two roles.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(cached.path), 1, 5000);
        // Returns while the first reply is still held back, so the newer copy is in hand before
        // the older one lands.
        QCOMPARE(awaitTask(cached.shown()), shown);
        // The older reply has to land before the offline check, since landing is the moment it
        // could overwrite the newer copy.
        const QString late = awaitTask(std::move(first));
        QVERIFY2(late != shown, "the older reply still reaches its own caller");

        failFromNow(cached.path);
        // With the path failing, this text can come only from the cache. For customer details it
        // must still end in 0.00; 100.00 would mean that the older reply had won.
        QCOMPARE(awaitTask(cached.shown()), shown);
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLateReplies)
#include "tst_late_replies.moc"
