// The paged lists whose repositories answer a failed page from the cache, against the test back
// end: when a NEXT page fails (the request, or reading its reply) and the cache holds nothing for
// it, the empty stand-in is no end of the list. The list keeps its rows; those whose failed next
// page is asked for again at the next scroll load it from the back end then, and those that tell
// the user of a failed next page (products, expenses) say so instead of ending silently.
#include "core/network/dio_client.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/widgets/expense_display.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "support/await_task.h"
#include "support/json_checks.h"
#include "support/shop_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <set>

using nlohmann::json;

namespace {

// One list under test, driven through its state holder.
struct PagedListDriver
{
    // The request path without its query. It selects the requests a scripted fault answers and
    // those secondPageRequests() counts, so it has to equal the path the repository asks for.
    QString path;
    // load and loadMore just add an event and return. The outcome is in the bloc's state once its
    // handler has ended, so a test waits for idle() before it reads the fields below.
    std::function<void()> load;      // the first page
    std::function<void()> loadMore;  // the next page, as a scroll to the end asks for it
    std::function<std::optional<std::vector<qint64>>()> ids;  // the rows shown; none without a list
    // Also false when the state is not the loaded one, so a true result implies that a list is
    // shown.
    std::function<bool()> hasMore;
    std::function<std::optional<QString>()> loadMoreError;
    // Pages 1 and 2 as the back end sends them now.
    std::function<std::vector<qint64>()> backendIds;
    // What each row shown shows beside its id, where the list shows more than its id's record.
    std::function<QStringList()> shown = [] { return QStringList(); };
    // Type-erased owner of the bloc and its repositories. shared_ptr<void> keeps the deleter of
    // the type it was made from, so one driver type can hold the objects of different lists.
    std::shared_ptr<void> owned;
};

template<typename Rows>
std::vector<qint64> idsOfModels(const Rows &rows)
{
    std::vector<qint64> ids;
    for (const auto &row : rows)
        ids.push_back(row.id);
    return ids;
}

// A row without a readable id is kept as -1, not skipped: the size still equals the number of
// rows, and two such rows count as a duplicate where ids are checked for uniqueness.
std::vector<qint64> idsOfMaps(const std::vector<json> &rows)
{
    std::vector<qint64> ids;
    for (const json &row : rows)
        ids.push_back(valueAs<qint64>(fieldOf(row, "id")).value_or(-1));  // -1: a row without an id
    return ids;
}

// Null when the state variant holds another alternative. The pointer refers into the passed state,
// so the drivers look it up again on each call and copy out what they return.
template<typename Loaded, typename State>
const Loaded *loadedOf(const State &state)
{
    return std::get_if<Loaded>(&state);
}

// The bloc is built on a reference to the repository. Members are destroyed in reverse order, so
// the repository must stay declared first to outlive the bloc.
template<typename Bloc, typename Repository>
struct Owned
{
    std::unique_ptr<Repository> repository;
    std::unique_ptr<Bloc> bloc;
};

// Builds the repository before the bloc that takes it. The client is the shared DioClient
// instance, so it has to be set up for the test back end by the time requests go out.
template<typename Bloc, typename Repository>
std::shared_ptr<Owned<Bloc, Repository>> own()
{
    auto owned = std::make_shared<Owned<Bloc, Repository>>();
    owned->repository = std::make_unique<Repository>(DioClient::instance());
    owned->bloc = std::make_unique<Bloc>(*owned->repository);
    return owned;
}

// Fetches page 1 to its end, then page 2, and joins them in that order. It goes through the
// repository and not the bloc, so the result does not depend on the paging under test. Its page 2
// request reaches the back end like any other, so count requests before calling it.
std::vector<qint64> twoPagesOf(std::function<QCoro::Task<std::vector<qint64>>(int)> page)
{
    std::vector<qint64> ids = awaitTask(page(1));
    const std::vector<qint64> second = awaitTask(page(2));
    ids.insert(ids.end(), second.begin(), second.end());
    return ids;
}

// As a free coroutine it keeps its own copies of the pointer and the page in its frame. The
// repository itself must outlive the task; the shared owner captured in the backendIds closure
// sees to that.
QCoro::Task<std::vector<qint64>> invoiceIds(InvoicesRepository *repository, int page)
{
    // These filters must select the rows that LoadInvoices{} shows by default, since the test
    // compares the two id lists element by element.
    const std::vector<InvoiceModel> rows = co_await repository->getInvoices(page, QStringLiteral("all"), QStringLiteral("sale"));
    co_return idsOfModels(rows);
}
QCoro::Task<std::vector<qint64>> categoryIds(CategoriesRepository *repository, int page)
{
    const std::vector<CategoryModel> rows = co_await repository->getCategories(page);
    co_return idsOfModels(rows);
}
QCoro::Task<std::vector<qint64>> customerIds(CustomersRepository *repository, int page)
{
    const std::vector<CustomerModel> rows = co_await repository->getCustomers(page, QString());
    co_return idsOfModels(rows);
}
QCoro::Task<std::vector<qint64>> supplierIds(SuppliersRepository *repository, int page)
{
    const std::vector<SupplierModel> rows = co_await repository->getSuppliers(page, QString());
    co_return idsOfModels(rows);
}
// Product rows come as raw JSON and not as models, hence idsOfMaps().
QCoro::Task<std::vector<qint64>> productIds(ProductsRepository *repository, int page)
{
    const std::vector<json> rows = co_await repository->getProducts(page, std::nullopt, std::nullopt, QString());
    co_return idsOfMaps(rows);
}
QCoro::Task<std::vector<qint64>> expenseIds(ExpensesRepository *repository, int page)
{
    // getExpenses() yields the whole reply body, with the rows under "data". The body is kept in a
    // local so that it outlives the loop over its field.
    const json body = co_await repository->getExpenses(page);
    std::vector<json> rows;
    for (const json &row : fieldOf(body, "data"))
        rows.push_back(row);
    co_return idsOfMaps(rows);
}

PagedListDriver invoicesList()
{
    // Every closure below captures this pointer by value, so the bloc and repository live as long
    // as any copy of a closure, even one taken out of the driver.
    auto o = own<InvoicesBloc, InvoicesRepository>();
    PagedListDriver d;
    d.path = QStringLiteral("/api/invoices");
    d.load = [o] { o->bloc->add(LoadInvoices{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreInvoices{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        if (const auto *l = loadedOf<InvoicesLoaded>(o->bloc->state()))
            return idsOfModels(l->invoices);
        // None differs from an empty list here: an error or loading state makes the test's
        // QVERIFY(first) fail instead of passing as zero rows.
        return std::nullopt;
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<InvoicesLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    // This driver has no message to report, so the tests' checks that no error is left hold
    // trivially for it. Its failed page is judged by hasMore instead.
    d.loadMoreError = [] { return std::optional<QString>(); };
    // Uses the repository the bloc works with, so both go through the same client and paging
    // parameters.
    d.backendIds = [o] { return twoPagesOf([o](int p) { return invoiceIds(o->repository.get(), p); }); };
    d.owned = o;
    return d;
}

// Built like invoicesList(). With the five categories the tests add, this list has 15 rows: ten on
// page 1 and five on page 2.
PagedListDriver categoriesList()
{
    auto o = own<CategoriesBloc, CategoriesRepository>();
    PagedListDriver d;
    d.path = QStringLiteral("/api/categories");
    d.load = [o] { o->bloc->add(LoadCategories{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreCategories{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        if (const auto *l = loadedOf<CategoriesLoaded>(o->bloc->state()))
            return idsOfModels(l->categories);
        return std::nullopt;
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<CategoriesLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    // No message for this list either; a failed page shows in hasMore staying true.
    d.loadMoreError = [] { return std::optional<QString>(); };
    d.backendIds = [o] { return twoPagesOf([o](int p) { return categoryIds(o->repository.get(), p); }); };
    d.owned = o;
    return d;
}

PagedListDriver customersList()
{
    auto o = own<CustomersBloc, CustomersRepository>();
    PagedListDriver d;
    d.path = QStringLiteral("/api/customers");
    d.load = [o] { o->bloc->add(LoadCustomers{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreCustomers{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        if (const auto *l = loadedOf<CustomersLoaded>(o->bloc->state()))
            return idsOfModels(l->customers);
        return std::nullopt;
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<CustomersLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    d.loadMoreError = [] { return std::optional<QString>(); };
    d.backendIds = [o] { return twoPagesOf([o](int p) { return customerIds(o->repository.get(), p); }); };
    d.owned = o;
    return d;
}

// Differs from the other model lists in its types and path alone; a change to how one of them
// reads its state most likely belongs in all four.
PagedListDriver suppliersList()
{
    auto o = own<SuppliersBloc, SuppliersRepository>();
    PagedListDriver d;
    d.path = QStringLiteral("/api/suppliers");
    d.load = [o] { o->bloc->add(LoadSuppliers{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreSuppliers{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        if (const auto *l = loadedOf<SuppliersLoaded>(o->bloc->state()))
            return idsOfModels(l->suppliers);
        return std::nullopt;
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<SuppliersLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    d.loadMoreError = [] { return std::optional<QString>(); };
    d.backendIds = [o] { return twoPagesOf([o](int p) { return supplierIds(o->repository.get(), p); }); };
    d.owned = o;
    return d;
}

// ProductsBloc takes two repositories, so Owned does not fit. The bloc is declared last and
// therefore destroyed first, while both repositories still exist.
struct ProductsOwned
{
    std::unique_ptr<CategoriesRepository> categories;
    std::unique_ptr<ProductsRepository> products;
    std::unique_ptr<ProductsBloc> bloc;
};

PagedListDriver productsList()
{
    auto o = std::make_shared<ProductsOwned>();
    o->categories = std::make_unique<CategoriesRepository>(DioClient::instance());
    o->products = std::make_unique<ProductsRepository>(DioClient::instance());
    o->bloc = std::make_unique<ProductsBloc>(*o->categories, *o->products);
    PagedListDriver d;
    d.path = QStringLiteral("/api/products");
    d.load = [o] { o->bloc->add(LoadProducts{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreProducts{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        const auto *l = loadedOf<ProductsLoaded>(o->bloc->state());
        if (!l)
            return std::nullopt;
        std::vector<qint64> ids;
        // The rows are held through pointers to JSON. at() and get() throw on a missing or
        // non-numeric id, whereas idsOfMaps() would report -1.
        for (const auto &product : l->products)
            ids.push_back(product->at("id").get<qint64>());
        return ids;
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<ProductsLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    d.loadMoreError = [o] {
        const auto *l = loadedOf<ProductsLoaded>(o->bloc->state());
        // A state other than the loaded one gives no message. A bloc that dropped its list for an
        // error state would thus fail the test's has_value() check as well.
        return l ? l->loadMoreError : std::nullopt;
    };
    d.backendIds = [o] { return twoPagesOf([o](int p) { return productIds(o->products.get(), p); }); };
    d.owned = o;
    return d;
}

PagedListDriver expensesList()
{
    auto o = own<ExpensesBloc, ExpensesRepository>();
    PagedListDriver d;
    d.path = QStringLiteral("/api/expenses");
    d.load = [o] { o->bloc->add(LoadExpenses{}); };
    d.loadMore = [o] { o->bloc->add(LoadMoreExpenses{}); };
    d.ids = [o]() -> std::optional<std::vector<qint64>> {
        const auto *l = loadedOf<ExpensesLoaded>(o->bloc->state());
        if (!l)
            return std::nullopt;
        // The rows are JSON objects, so the ids are read with idsOfMaps(), the same way
        // expenseIds() reads them for the comparison.
        return idsOfMaps(l->expenses.toVector());
    };
    d.hasMore = [o] {
        const auto *l = loadedOf<ExpensesLoaded>(o->bloc->state());
        return l && l->hasMore;
    };
    d.loadMoreError = [o] {
        const auto *l = loadedOf<ExpensesLoaded>(o->bloc->state());
        return l ? l->loadMoreError : std::nullopt;
    };
    d.backendIds = [o] { return twoPagesOf([o](int p) { return expenseIds(o->repository.get(), p); }); };
    // One line per row in the form title|category|amount|date, made by the ExpenseDisplay
    // functions. Comparing these lines online and offline catches a cached row that has the right
    // id but lost or changed another field.
    d.shown = [o] {
        QStringList lines;
        if (const auto *l = loadedOf<ExpensesLoaded>(o->bloc->state())) {
            for (const json &item : l->expenses.toVector())
                lines << QStringList{ExpenseDisplay::title(item), ExpenseDisplay::category(item),
                                     ExpenseDisplay::amountLabel(item), ExpenseDisplay::date(item)}
                             .join(QLatin1Char('|'));
        }
        return lines;
    };
    d.owned = o;
    return d;
}

// Maps a name from the test tables to its driver. Any name not matched gives the expenses list, so
// a new list needs its branch here before its name goes into a _data() table.
PagedListDriver listNamed(const QString &name)
{
    if (name == QLatin1String("invoices"))
        return invoicesList();
    if (name == QLatin1String("categories"))
        return categoriesList();
    if (name == QLatin1String("customers"))
        return customersList();
    if (name == QLatin1String("suppliers"))
        return suppliersList();
    if (name == QLatin1String("products"))
        return productsList();
    return expensesList();
}

// Page 2 of `path` fails once: a server error, or a reply that cannot be read as a page. (A
// dropped connection is sent again once by the network layer itself.)
Fault secondPageFails(bool unreadable)
{
    // "[1, 2, 3]" is valid JSON but an array and not a page object, so the failure arises while
    // reading the reply. The other case fails by its status, 500.
    Fault fault = unreadable ? Fault::reply("[1, 2, 3]") : Fault::reply("{\"message\": \"down\"}", 500);
    // Ties the fault to page=2, so that a request for page 1 of the same path does not use it up.
    fault.whenQuery = QPair<QString, QString>(QStringLiteral("page"), QStringLiteral("2"));
    return fault;
}

} // namespace

// QtTest runs init() and cleanup() around every data row, so each row gets a new fixture and the
// added categories, scripted faults and recorded requests do not carry over.
class TestPagedListsOffline : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    TestBackend &backend() { return m_shop->backend(); }
    // The count is kept by BlocBase and not per bloc. QTRY_VERIFY checks its condition once before
    // it waits, so idle() is a usable signal just as long as add() has its handler counted by the
    // time it returns.
    static bool idle() { return BlocBase::runningHandlers() == 0; }

    // Counts the recorded requests for page 2 of the path. The count is cumulative and includes
    // failed ones, so the test expects 1 after the fault and 2 after the retry.
    int secondPageRequests(const QString &path)
    {
        int count = 0;
        for (const HttpRequest &r : backend().requests())
            count += r.path == path && r.queryValue(QStringLiteral("page")) == QStringLiteral("2");
        return count;
    }

private Q_SLOTS:
    void init() { m_shop = std::make_unique<ShopFixture>(); }
    void cleanup()
    {
        // A failed check leaves the test function early, perhaps with a handler still running.
        // Handlers may still talk to the back end, so the fixture goes after they have ended.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        m_shop.reset();
    }

    void aFailedNextPageTheCacheDoesNotHoldIsNoEnd_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("unreadable");
        // true: asked for again at the next scroll; false: the failed next page's message, and
        // the next pages after a reload
        QTest::addColumn<bool>("retriesAtNextScroll");
        // Two kinds of failure times six lists make twelve rows: eight that retry at the next
        // scroll and four that need a reload.
        for (const bool unreadable : {false, true}) {
            const char *how = unreadable ? "unreadable reply" : "server error";
            for (const char *list : {"invoices", "categories", "customers", "suppliers"})
                QTest::addRow("%s, %s", list, how) << QString::fromLatin1(list) << unreadable << true;
            for (const char *list : {"products", "expenses"})
                QTest::addRow("%s, %s", list, how) << QString::fromLatin1(list) << unreadable << false;
        }
    }

    // Loads page 1, lets page 2 fail, then asks for it again and compares the whole list with the
    // back end's own two pages. Each step waits for idle(), because the next one depends on the
    // state it leaves.
    void aFailedNextPageTheCacheDoesNotHoldIsNoEnd()
    {
        QFETCH(QString, list);
        QFETCH(bool, unreadable);
        QFETCH(bool, retriesAtNextScroll);
        // the demo shop has ten categories: five more make a second page
        for (int i = 1; i <= 5; ++i)
            backend().shop().insert("categories", {{"name", "تصنيف إضافي " + std::to_string(i)}});
        PagedListDriver paged = listNamed(list);

        paged.load();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        const std::optional<std::vector<qint64>> first = paged.ids();
        // Guards the dereferences of first that follow.
        QVERIFY(first);
        QCOMPARE(first->size(), std::size_t(10));
        QVERIFY(paged.hasMore());

        // page 2 was never fetched, so the cache holds nothing for it
        backend().script("GET", paged.path, secondPageFails(unreadable));
        paged.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // Exactly one: the request was sent, and the failure did not set off a second try by
        // itself.
        QCOMPARE(secondPageRequests(paged.path), 1);
        // Compares optionals, so this also checks that the state is still the loaded one.
        QCOMPARE(paged.ids(), first);  // the rows stay
        if (retriesAtNextScroll) {
            QVERIFY2(paged.hasMore(), "a failed next page must not end the list");
        } else {
            // told, not silently ended; the paging goes on after a reload
            QVERIFY2(paged.loadMoreError().has_value(), "a failed next page must say so");
            // The reload asks for page 1 and must not ask for page 2, or the count of 2 checked
            // below would be off.
            paged.load();
            QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
            QCOMPARE(paged.ids(), first);
            QVERIFY(paged.hasMore());
        }

        // the next scroll: page 2 from the back end
        paged.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // The failed request plus this one. It shows that the rows came from a new request; it has
        // to stand before backendIds(), which sends a page 2 request of its own.
        QCOMPARE(secondPageRequests(paged.path), 2);
        QVERIFY(!paged.loadMoreError().has_value());
        const std::optional<std::vector<qint64>> shown = paged.ids();
        QVERIFY(shown);
        QVERIFY(shown->size() > first->size());
        // Catches a page appended twice: page 1 added again would give 20 entries but 10 distinct
        // ids.
        QCOMPARE(std::set<qint64>(shown->begin(), shown->end()).size(), shown->size());  // no row twice
        QCOMPARE(*shown, paged.backendIds());  // pages 1 and 2 in the back end's order
    }

    void offlineAListShowsWhatItShowedOnline_data()
    {
        QTest::addColumn<QString>("list");
        for (const char *list : {"invoices", "categories", "customers", "suppliers", "products", "expenses"})
            QTest::newRow(list) << QString::fromLatin1(list);
    }

    // Two pages seen online, then the back end is gone: the cache holds both pages, so the list
    // shows the same rows past its first ten, in the back end's order (the sales and the
    // expenses come newest first), each showing what it showed online.
    void offlineAListShowsWhatItShowedOnline()
    {
        QFETCH(QString, list);
        for (int i = 1; i <= 5; ++i)
            backend().shop().insert("categories", {{"name", "تصنيف إضافي " + std::to_string(i)}});
        PagedListDriver paged = listNamed(list);
        paged.load();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // Scrolling while online is what puts page 2 into the cache for the second half of the
        // test.
        paged.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        const std::optional<std::vector<qint64>> online = paged.ids();
        QVERIFY(online);
        // Without this check, a list that stopped after page 1 both times would pass the
        // comparison below.
        QVERIFY2(online->size() > 10, "the second page was loaded online");
        // Taken before the back end fails. It is empty for the lists that keep the default
        // shown(), so the final comparison has weight for the expenses.
        const QStringList shownOnline = paged.shown();

        // Sticky and without a query condition, so page 1 and page 2 both fail on every request,
        // unlike the single fault of secondPageFails().
        backend().script("GET", paged.path, Fault::sticky(Fault::reply("{\"message\": \"down\"}", 500)));
        // Starts the list again from page 1; the scroll after it has to bring page 2 from the
        // cache too.
        paged.load();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        paged.loadMore();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(paged.ids(), online);
        // A page answered from the cache is no failed page, so the user is told of no error.
        QVERIFY(!paged.loadMoreError().has_value());
        QCOMPARE(paged.shown(), shownOnline);
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestPagedListsOffline)
#include "tst_paged_lists_offline.moc"
