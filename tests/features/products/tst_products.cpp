// The products repository and state holder against the test back end.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "support/await_task.h"
#include "support/catalog_fixture.h"
#include "support/state_recorder.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// The data rows carry optional filters in QVariants, which needs this declaration. The vectors of
// ids need none, since Qt handles std::vector of a known type itself.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// Faults are scripted and requests counted under this exact path; a single product lives at the
// path plus "/" and its id.
const QString kPath = QStringLiteral("/api/products");

nlohmann::json product(qint64 id, const std::string &name, qint64 categoryId = 1, int quantity = 5)
{
    return {{"id", id}, {"name", name}, {"category_id", categoryId}, {"quantity", quantity}, {"sell_price", 2.5}};
}

// Builds a body in the back end's form, a "data" list with consecutive ids that are repeated in
// the names: a count of 2 from id 11 gives products 11 and 12. The number in the name lets a test
// search for one row.
QByteArray pageBody(int count, qint64 firstId = 1, const std::string &prefix = "صنف")
{
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        data.push_back(product(firstId + i, prefix + " " + std::to_string(firstId + i)));
    return QByteArray::fromStdString(nlohmann::json{{"data", data}}.dump());
}

// Scripts the answer to a GET of the products. The tests rely on one script serving one request:
// where two loads follow each other, the first gets the scripted body and the second gets the
// shop's own answer. So the script has to be set just before the request it is meant for.
void answerWith(TestBackend &backend, const QByteArray &body, int delayMs = 0, int status = 200)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.delayMs = delayMs;
    backend.script("GET", kPath, fault);
}

std::vector<qint64> idsOf(const std::vector<nlohmann::json> &products)
{
    std::vector<qint64> ids;
    // A row without an id appears as -1 in the list, so a comparison fails visibly where skipping
    // the row would hide it.
    for (const auto &p : products)
        ids.push_back(p.value("id", qint64(-1)));
    return ids;
}

// Collects the ids of the cached rows that match the search, reading page after page until one has
// fewer than 10 rows. With 20 rows it reads 10, 10 and then an empty page, which ends the loop.
std::vector<qint64> cachedIds(const QString &search = {})
{
    std::vector<qint64> all;
    for (int page = 1;; ++page) {
        const auto rows = awaitTask(DatabaseHelper::instance().getLocalProducts(page, search, std::nullopt, std::nullopt));
        const auto ids = idsOf(rows);
        all.insert(all.end(), ids.begin(), ids.end());
        if (rows.size() < 10)
            return all;
    }
}

// Gives null when the bloc is in another state. The pointer leads into the state passed in, so a
// test that needs the list after the bloc moves on has to copy it.
const ProductsLoaded *loadedOf(const ProductsState &state)
{
    return std::get_if<ProductsLoaded>(&state);
}

// The prices and the quantity are texts, as a form would hand them over; the last member, the
// picture's path, is left unset. Tests change a copy of this to get their own case.
ProductInput input(const QString &name = QStringLiteral("عصير برتقال"))
{
    return ProductInput{name, 2, QStringLiteral("1.5"), QStringLiteral("2.25"), QStringLiteral("12"),
                        QStringLiteral("طازج"), std::nullopt};
}
} // namespace

class TestProducts : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogFixture> m_env;
    // The members are declared in the order init() fills them, so destruction in reverse order
    // also takes the repositories before the fixture.
    std::unique_ptr<CategoriesRepository> m_categories;
    std::unique_ptr<ProductsRepository> m_products;

    ProductsRepository &repo() { return *m_products; }
    TestBackend &backend() { return m_env->backend(); }
    // The test slot owns the bloc, so it is destroyed before cleanup() resets the repositories it
    // was built with.
    std::unique_ptr<ProductsBloc> makeBloc() { return std::make_unique<ProductsBloc>(*m_categories, *m_products); }

    // Waits until the bloc is in none of its three busy states. The condition is tested at once,
    // so the event just added must already have moved the bloc to a busy state; otherwise the old
    // list would count as settled. Loading a next page emits no such state, so those tests wait
    // for the page number, the message or the number of states instead.
    static void settle(ProductsBloc &bloc)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<ProductsLoading>(bloc.state())
                                     && !std::holds_alternative<ProductAddLoading>(bloc.state())
                                     && !std::holds_alternative<ProductsInitial>(bloc.state()),
                                 10000);
    }

private Q_SLOTS:
    // Runs before each test and each data row, so rows cached or products deleted by one row don't
    // reach the next.
    void init()
    {
        m_env = std::make_unique<CatalogFixture>();
        m_categories = std::make_unique<CategoriesRepository>(DioClient::instance());
        m_products = std::make_unique<ProductsRepository>(DioClient::instance());
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the repositories are gone before the
        // fixture they worked against.
        m_products.reset();
        m_categories.reset();
        m_env.reset();
    }

    // The expected queries are compared as raw bytes, so the order of the parameters counts: page,
    // per_page, search, then category_id and in_stock when they apply.
    void queryComposition_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<std::optional<qint64>>("category");
        QTest::addColumn<std::optional<qint64>>("inStock");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("plain: search always sent") << 1 << std::optional<qint64>() << std::optional<qint64>() << ""
                                                    << QByteArray("page=1&per_page=10&search=");
        // Category 0 stands for every category, so it must leave the parameter out just as an
        // unset one does.
        QTest::newRow("category 0 sends none") << 1 << std::optional<qint64>(0) << std::optional<qint64>() << ""
                                               << QByteArray("page=1&per_page=10&search=");
        QTest::newRow("all three, in order") << 3 << std::optional<qint64>(7) << std::optional<qint64>(1) << "أرز"
                                             << QByteArray("page=3&per_page=10&search=%D8%A3%D8%B1%D8%B2&category_id=7&in_stock=1");
        // For stock, 0 is a real filter, so the repository has to test whether the value is set
        // and not whether it is zero.
        QTest::newRow("out of stock") << 1 << std::optional<qint64>() << std::optional<qint64>(0) << ""
                                      << QByteArray("page=1&per_page=10&search=&in_stock=0");
        // Left as they are, "&" would start a new parameter and "+" may be read back as a space.
        // Each of the three signs and the spaces must therefore be percent-encoded.
        QTest::newRow("typed text arrives unchanged") << 1 << std::optional<qint64>() << std::optional<qint64>()
                                                      << "a+b & c%" << QByteArray("page=1&per_page=10&search=a%2Bb%20%26%20c%25");
    }

    void queryComposition()
    {
        QFETCH(int, page);
        QFETCH(std::optional<qint64>, category);
        QFETCH(std::optional<qint64>, inStock);
        QFETCH(QString, search);
        QFETCH(QByteArray, query);
        awaitTask(repo().getProducts(page, category, inStock, search));
        const auto request = backend().lastRequestTo(kPath);
        QVERIFY(request);
        QCOMPARE(request->rawQuery, query);
        // Checks the other direction: the text decoded from the query must be exactly what was
        // asked for.
        QCOMPARE(request->queryValue(QStringLiteral("search")).value_or(QStringLiteral("<none>")), search);
    }

    // A first page without filters replaces what is cached. A filtered page or a later one holds
    // just a part of the products, so clearing for it would lose rows it says nothing about.
    void clearVersusAdd_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<std::optional<qint64>>("category");
        QTest::addColumn<std::optional<qint64>>("inStock");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("page 1 unfiltered") << 1 << std::optional<qint64>() << std::optional<qint64>() << "" << true;
        // Category 0 is no filter here either, so this row must behave like the one above.
        QTest::newRow("page 1, category 0") << 1 << std::optional<qint64>(0) << std::optional<qint64>() << "" << true;
        QTest::newRow("page 1 with a search") << 1 << std::optional<qint64>() << std::optional<qint64>() << "x" << false;
        QTest::newRow("page 1 of a category") << 1 << std::optional<qint64>(3) << std::optional<qint64>() << "" << false;
        QTest::newRow("page 1 in stock") << 1 << std::optional<qint64>() << std::optional<qint64>(1) << "" << false;
        QTest::newRow("page 2") << 2 << std::optional<qint64>() << std::optional<qint64>() << "" << false;
    }

    void clearVersusAdd()
    {
        QFETCH(int, page);
        QFETCH(std::optional<qint64>, category);
        QFETCH(std::optional<qint64>, inStock);
        QFETCH(QString, search);
        QFETCH(bool, replaces);
        // The two rows tell two things apart: 900 is not in the coming answer and shows whether
        // the cache was cleared, while 11 is in it under another name and shows whether the row
        // was replaced.
        awaitTask(DatabaseHelper::instance().saveProducts({product(900, "قديم"), product(11, "سيُستبدل")}, true));
        answerWith(backend(), pageBody(2, 11, "جديد"));
        const auto got = awaitTask(repo().getProducts(page, category, inStock, search));
        // The caller gets the fetched page either way; the cases differ just in what the cache
        // keeps.
        QCOMPARE(idsOf(got), (std::vector<qint64>{11, 12}));
        auto cached = cachedIds();
        std::sort(cached.begin(), cached.end());  // which rows stay; their order is tested apart
        if (replaces) {
            QCOMPARE(cached, (std::vector<qint64>{11, 12}));
        } else {
            // added, and a row of the same id replaced
            QCOMPARE(cached, (std::vector<qint64>{11, 12, 900}));
            // The ids alone can't tell the old row 11 from the new one, so it is looked up by its
            // new name.
            const auto renamed = awaitTask(DatabaseHelper::instance().getLocalProducts(1, QStringLiteral("جديد 11"),
                                                                                       std::nullopt, std::nullopt));
            QCOMPARE(renamed.size(), std::size_t(1));
        }
    }

    void bodyShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::vector<qint64>>("ids");  // {-1}: the cached page
        const std::vector<qint64> cache{-1};
        QTest::newRow("data holds maps") << pageBody(3, 20) << 200 << std::vector<qint64>{20, 21, 22};
        QTest::newRow("maps beyond the columns pass through") << QByteArray(R"({"data":[{"id":30,"extra":{"a":[1]}}]})")
                                                              << 200 << std::vector<qint64>{30};
        QTest::newRow("data holds a map") << QByteArray(R"({"data":{"id":1}})") << 200 << cache;
        // One bad element rejects the whole page: product 1 is not shown on its own, and the
        // cached page is used instead.
        QTest::newRow("an element is no map") << QByteArray(R"({"data":[{"id":1},2]})") << 200 << cache;
        QTest::newRow("a bare list") << QByteArray(R"([{"id":1}])") << 200 << cache;
        QTest::newRow("data null, the body no list") << QByteArray(R"({"data":null})") << 200 << cache;
        QTest::newRow("a text") << QByteArray(R"("oops")") << 200 << cache;
        // A failed request and an unusable body end the same way, with the cached page and without
        // an exception.
        QTest::newRow("a server error") << QByteArray(R"({"message":"Server Error"})") << 500 << cache;
    }

    void bodyShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(std::vector<qint64>, ids);
        // Ids 5 and 6 appear in none of the scripted bodies, so getting them back proves that the
        // page came from the cache.
        awaitTask(DatabaseHelper::instance().saveProducts({product(5, "مخزّن"), product(6, "مخزّن آخر")}, true));
        answerWith(backend(), body, 0, status);
        const auto got = idsOf(awaitTask(repo().getProducts(1)));
        // The marker {-1} is swapped for the two cached ids; other rows are compared as they
        // stand.
        QCOMPARE(got, (ids == std::vector<qint64>{-1} ? std::vector<qint64>{5, 6} : ids));
    }

    // The cache has to apply the same filters as the back end. In SQL's LIKE, "%" matches any run
    // of characters and "_" any single one, so the typed text must be escaped to match itself.
    void offlineFiltersTheCacheAndTakesTheSearchLiterally_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::optional<qint64>>("category");
        QTest::addColumn<std::optional<qint64>>("inStock");
        QTest::addColumn<std::vector<qint64>>("ids");
        QTest::newRow("everything") << "" << std::optional<qint64>() << std::optional<qint64>()
                                    << std::vector<qint64>{1, 2, 3, 4};
        // Out of stock means a quantity of 0, which just product 3 has. The next row takes
        // category 2, products 2 and 3, and loses 3 for the same reason.
        QTest::newRow("out of stock") << "" << std::optional<qint64>() << std::optional<qint64>(0)
                                      << std::vector<qint64>{3};
        QTest::newRow("category 2 in stock") << "" << std::optional<qint64>(2) << std::optional<qint64>(1)
                                             << std::vector<qint64>{2};
        // As a wildcard the sign would match all four names; taken literally it is found in the
        // "50%" of product 1.
        QTest::newRow("a percent sign is a percent sign") << "%" << std::optional<qint64>() << std::optional<qint64>()
                                                          << std::vector<qint64>{1};
        // Product 2, "axb", is there for this row: as a wildcard the underscore would match it
        // along with product 4.
        QTest::newRow("an underscore is an underscore") << "a_b" << std::optional<qint64>() << std::optional<qint64>()
                                                        << std::vector<qint64>{4};
        // No name holds a backslash, so the result is empty. If the backslash is the escape
        // character, it needs escaping itself.
        QTest::newRow("a backslash") << "\\" << std::optional<qint64>() << std::optional<qint64>()
                                     << std::vector<qint64>{};
    }

    void offlineFiltersTheCacheAndTakesTheSearchLiterally()
    {
        QFETCH(QString, search);
        QFETCH(std::optional<qint64>, category);
        QFETCH(std::optional<qint64>, inStock);
        QFETCH(std::vector<qint64>, ids);
        awaitTask(DatabaseHelper::instance().saveProducts(
            {product(1, "خصم 50% اليوم", 1, 4), product(2, "axb", 2, 7), product(3, "نفد", 2, 0),
             product(4, "a_b", 1, 2)},
            true));
        // The connection is cut after the rows are saved, so the answer below can come from the
        // cache alone.
        m_env->goOffline(kPath);
        QCOMPARE(idsOf(awaitTask(repo().getProducts(1, category, inStock, search))), ids);
    }

    void aFailedCacheWriteStillGivesWhatWasFetched()
    {
        // the name is a map: the page cannot be cached, but it was fetched and is shown
        answerWith(backend(), QByteArray(R"({"data":[{"id":1,"name":{"ar":"x"}},{"id":2,"name":"y"}]})"));
        QCOMPARE(idsOf(awaitTask(repo().getProducts(1))), (std::vector<qint64>{1, 2}));
        // Product 2 is well formed but not cached either: the page is saved as a whole or not at
        // all, which keeps half a page from passing for a full one.
        QCOMPARE(cachedIds(), (std::vector<qint64>{}));
    }

    void multipartParts_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("add with a picture") << false << true;
        QTest::newRow("add without") << false << false;
        QTest::newRow("update with a picture") << true << true;
        QTest::newRow("update without") << true << false;
    }

    void multipartParts()
    {
        QFETCH(bool, update);
        QFETCH(bool, withFile);
        QTemporaryDir dir;
        // The name is not ASCII on purpose; it must reach the back end unchanged in the image
        // part's file name.
        const QString picture = dir.filePath(QStringLiteral("عصير.jpg"));
        QImage(40, 30, QImage::Format_RGB32).save(picture, "JPEG");
        ProductInput in = input();
        std::optional<QString> file;
        if (withFile)
            file = picture;
        if (update)
            awaitTask(repo().updateProduct(7, ProductsBloc::fieldsOf(in), file));
        else
            awaitTask(repo().addProduct(ProductsBloc::fieldsOf(in), file));
        // An update is also sent as a POST, to the product's own path, and says what it is with a
        // "_method" part holding PUT.
        const QString path = update ? kPath + QStringLiteral("/7") : kPath;
        const auto request = backend().lastRequestTo(path);
        QVERIFY(request);
        QCOMPARE(request->method, QByteArray("POST"));
        QVERIFY(request->header("Content-Type")->startsWith("multipart/form-data"));
        QStringList names;
        for (const MultipartPart &part : request->multipartParts())
            names << part.name;
        // The order of the parts is checked here, which is what lets the lines below read them by
        // position: 0 is the name, 5 the category and, for an update, 6 the method. The image
        // comes last when there is one.
        QStringList expected{"name", "buy_price", "sell_price", "quantity", "description", "category_id"};
        if (update)
            expected << "_method";
        if (withFile)
            expected << "image";
        QCOMPARE(names, expected);
        const auto parts = request->multipartParts();
        QCOMPARE(QString::fromUtf8(parts.at(0).data), QStringLiteral("عصير برتقال"));
        QCOMPARE(QString::fromUtf8(parts.at(5).data), QStringLiteral("2"));
        // Just the image part may have a file name; with one, a plain field could be taken for an
        // uploaded file.
        for (const MultipartPart &part : parts)
            QCOMPARE(part.fileName.isEmpty(), part.name != QLatin1String("image"));
        if (update)
            QCOMPARE(QString::fromUtf8(parts.at(6).data), QStringLiteral("PUT"));
        if (withFile) {
            const MultipartPart &image = parts.back();
            QCOMPARE(image.fileName, QStringLiteral("عصير.jpg"));
            QCOMPARE(image.contentType, QByteArray("image/jpeg"));
            // Comparing bytes with the file on disk shows that the picture is sent as it is and
            // not encoded again.
            QFile original(picture);
            QVERIFY(original.open(QIODevice::ReadOnly));
            QCOMPARE(image.data, original.readAll());
            // the back end keeps the picture and serves it at the product's "image"
            const auto stored = backend().shop().find("products", update ? 7 : backend().shop().collection("products").back()["id"].get<qint64>());
            QVERIFY(stored && (*stored)["image"].is_string());
        }
    }

    void aPictureThatCannotBeReadSendsNothing()
    {
        // An add is posted to this path, so an unchanged count shows that the picture is read
        // before anything goes out.
        const int before = backend().requestCount(kPath);
        auto bloc = makeBloc();
        ProductInput in = input();
        in.imagePath = QStringLiteral("/nonexistent/picked.jpg");
        bloc->add(SubmitAddProduct{in});
        settle(*bloc);
        QCOMPARE(backend().requestCount(kPath), before);
        const auto *error = std::get_if<ProductsError>(&bloc->state());
        QVERIFY(error);
        // The user gets the picture message and not a general one, although the failure happened
        // on this side and not at the back end.
        QCOMPARE(error->message, QStringLiteral("عذراً، فشل رفع الصورة. تأكد من حجمها ونوعها."));
    }

    // ---- the state holder ----

    void firstPageThenNextPages()
    {
        auto bloc = makeBloc();
        StateRecorder<ProductsBloc> states(*bloc);
        answerWith(backend(), pageBody(10));
        bloc->add(LoadProducts{});
        // Two states are expected: loading, then the list with its categories already in it.
        QTRY_COMPARE(states.size(), std::size_t(2));
        QVERIFY(std::holds_alternative<ProductsLoading>(states.states()[0]));
        const ProductsLoaded *first = loadedOf(states.states()[1]);
        QCOMPARE(first->products.size(), std::size_t(10));
        QCOMPARE(first->categories.size(), std::size_t(10));  // page 1 of the categories beside it
        // A page of 10 is full, so another may follow. The next answer has 3 rows and ends the
        // paging.
        QVERIFY(first->hasMore);
        QCOMPARE(first->currentPage, 1);
        QCOMPARE(first->selectedCategoryId, qint64(0));

        // The 200 ms delay keeps the first request for page 2 running while the second event is
        // added.
        answerWith(backend(), pageBody(3, 11), 200);
        bloc->add(LoadMoreProducts{});
        bloc->add(LoadMoreProducts{});  // while one runs, nothing; and no state until the page is there
        QCOMPARE(states.size(), std::size_t(2));
        QTRY_COMPARE(states.size(), std::size_t(3));
        const ProductsLoaded *second = loadedOf(states.last());
        // The next page is appended to the ten products already shown, so the state holds the
        // whole list and not just the latest page.
        QCOMPARE(second->products.size(), std::size_t(13));
        QCOMPARE(second->currentPage, 2);
        QVERIFY(!second->hasMore);
        // One request for page 1 and one for page 2: the repeated event sent none.
        QCOMPARE(backend().requestCount(kPath), 2);
    }

    void theThreeFiltersStayTogether()
    {
        auto bloc = makeBloc();
        // Sets the search and the stock filter together; the category comes later in an event of
        // its own and must leave these two alone.
        bloc->add(LoadProducts{QStringLiteral("ا"), 1});
        settle(*bloc);
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=1&per_page=10&search=%D8%A7&in_stock=1"));
        bloc->add(FilterProductsByCategory{7});
        settle(*bloc);
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery,
                 QByteArray("page=1&per_page=10&search=%D8%A7&category_id=7&in_stock=1"));
        QCOMPARE(loadedOf(bloc->state())->selectedCategoryId, qint64(7));
        // the demo shop has more than a page of these, so the next page is always asked for
        QVERIFY(loadedOf(bloc->state())->hasMore);
        bloc->add(LoadMoreProducts{});
        // No loading state is emitted for a next page, so settle() would return at once; the page
        // number shows when it has arrived.
        QTRY_COMPARE(loadedOf(bloc->state())->currentPage, 2);
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery,
                 QByteArray("page=2&per_page=10&search=%D8%A7&category_id=7&in_stock=1"));
        // Going back to every category removes category_id but keeps the search and the stock
        // filter.
        bloc->add(FilterProductsByCategory{0});
        settle(*bloc);
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=1&per_page=10&search=%D8%A7&in_stock=1"));
        // a new search starts from every category again
        bloc->add(FilterProductsByCategory{3});
        settle(*bloc);
        bloc->add(LoadProducts{QStringLiteral("ب")});
        settle(*bloc);
        // The stock filter is gone as well, because LoadProducts replaces both of its values and
        // here it was given just the search.
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=1&per_page=10&search=%D8%A8"));
        QCOMPARE(loadedOf(bloc->state())->selectedCategoryId, qint64(0));
    }

    void aNextPageAskedBeforeANewSearchIsDropped()
    {
        auto bloc = makeBloc();
        answerWith(backend(), pageBody(10));
        bloc->add(LoadProducts{});
        settle(*bloc);
        // page 2 of the old list is slow; a search starts meanwhile
        answerWith(backend(), pageBody(10, 11, "قديم"), 300);
        // The order matters: this request goes out first and takes the slow scripted answer, and
        // the search that follows gets the shop's own.
        bloc->add(LoadMoreProducts{});
        bloc->add(LoadProducts{QStringLiteral("أرز")});
        settle(*bloc);
        // The number shown is noted while the old page is still on its way, to be compared once it
        // has landed.
        const std::size_t shown = loadedOf(bloc->state())->products.size();
        QTRY_VERIFY_WITH_TIMEOUT(cachedIds().size() >= 20, 10000);  // the old page arrived
        // A cached page is not yet a handled one; this gives the bloc time to act on the late
        // answer, so that a wrongly added page would show.
        QTest::qWait(20);
        QCOMPARE(loadedOf(bloc->state())->products.size(), shown);
        for (const auto &p : loadedOf(bloc->state())->products)
            QVERIFY(QString::fromStdString((*p)["name"].get<std::string>()).contains(QStringLiteral("أرز")));
    }

    void aSlowFirstSearchAfterAFastSecondIsDropped()
    {
        auto bloc = makeBloc();
        StateRecorder<ProductsBloc> states(*bloc);
        // The single product 500 marks the slow answer. It belongs to the search "a", whose
        // request is sent first.
        answerWith(backend(), pageBody(1, 500, "بطيء"), 400);
        bloc->add(LoadProducts{QStringLiteral("a")});
        bloc->add(LoadProducts{QStringLiteral("ab")});
        QTRY_VERIFY(loadedOf(bloc->state()));
        // A copy, because loadedOf() points into the bloc's state and a late answer could replace
        // that state.
        const ProductsLoaded fast = *loadedOf(bloc->state());
        QVERIFY(fast.products.empty() || fast.products.front()->value("id", 0) != 500);
        // the slow answer for "a" lands (it is cached) and is not shown
        QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(DatabaseHelper::instance().getLocalProducts(1, QStringLiteral("بطيء"),
                                                                                        std::nullopt, std::nullopt))
                                      .empty(),
                                 10000);
        QTest::qWait(20);
        // The whole state is compared, so a change to the page number, the category or the message
        // would be noticed too, not just one to the products.
        QVERIFY(bloc->state() == ProductsState(fast));
        // kinds() gives the position of each state in the variant: 1 is loading and 2 the list.
        // The second search starts while the bloc is already loading and adds no second loading
        // state.
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{1, 2}));  // one loading, one list
    }

    void aFailedNextPageStopsThePagingWithAMessageOnce()
    {
        auto bloc = makeBloc();
        answerWith(backend(), pageBody(10));
        bloc->add(LoadProducts{});
        settle(*bloc);
        const ProductsLoaded before = *loadedOf(bloc->state());
        // The cache has to be broken too, or the repository would answer the next page from it and
        // nothing would fail.
        m_env->goOffline(kPath);
        m_env->breakCache();
        bloc->add(LoadMoreProducts{});
        // The failure arrives inside a ProductsLoaded and not as a ProductsError, so the products
        // already shown stay on the screen.
        QTRY_VERIFY(loadedOf(bloc->state()) && loadedOf(bloc->state())->loadMoreError);
        const ProductsLoaded failed = *loadedOf(bloc->state());
        QCOMPARE(*failed.loadMoreError, QStringLiteral("تعذّر تحميل المزيد، تحقق من اتصالك بالإنترنت"));
        QVERIFY(!failed.hasMore);
        // Paging stops but no product is lost.
        QVERIFY(failed.products == before.products);
        // the next copy no longer carries it
        QVERIFY(!failed.copyWith(false).loadMoreError);
        // and scrolling on asks for nothing
        const int requests = backend().requestCount(kPath);
        bloc->add(LoadMoreProducts{});
        // That nothing is sent can't be waited for, so the test leaves a moment in which a wrong
        // request would go out.
        QTest::qWait(30);
        QCOMPARE(backend().requestCount(kPath), requests);
    }

    void deleteReportsThenReloadsUnfiltered()
    {
        auto bloc = makeBloc();
        bloc->add(LoadProducts{QStringLiteral("أرز"), 1});
        settle(*bloc);
        bloc->add(FilterProductsByCategory{1});
        settle(*bloc);
        // The recorder is attached after the two loads, so it holds just the states that the
        // delete causes.
        StateRecorder<ProductsBloc> states(*bloc);
        bloc->add(DeleteProduct{2});
        QTRY_COMPARE(states.size(), std::size_t(3));
        // The success (6) comes before the reload's loading (1) and list (2), so a view can report
        // it before the list is replaced.
        QCOMPARE(states.kinds(), (std::vector<std::size_t>{6, 1, 2}));
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=1&per_page=10&search="));
        // The search, the stock filter and the category set above are all dropped by the reload.
        QCOMPARE(loadedOf(states.last())->selectedCategoryId, qint64(0));
        QVERIFY(!backend().shop().find("products", 2));
        QCOMPARE(backend().shop().trashOf("products").back()["id"].get<qint64>(), qint64(2));  // the last one in the trash

        // a refused delete is an error, without a reload
        states.clear();
        // No product has this id, so the back end refuses. A single state is expected, since a
        // reload would add loading and a list.
        bloc->add(DeleteProduct{99999});
        QTRY_COMPARE(states.size(), std::size_t(1));
        QVERIFY(std::holds_alternative<ProductsError>(states.last()));
        QCOMPARE(std::get<ProductsError>(states.last()).message, QStringLiteral("المنتج غير موجود."));
    }

    // A second delete while the first is on its way sends nothing (it would meet the product in
    // the trash and report it missing right after the success).
    void noSecondDeleteWhileOneIsOnItsWay()
    {
        auto bloc = makeBloc();
        StateRecorder<ProductsBloc> states(*bloc);
        const QString path = kPath + QStringLiteral("/2");
        // Just the delay is set, so the delete still succeeds but takes 800 ms, long enough for
        // the second event to arrive meanwhile.
        Fault slow;
        slow.delayMs = 800;
        backend().script("DELETE", path, slow);
        bloc->add(DeleteProduct{2});
        bloc->add(DeleteProduct{2});
        // Waiting for every handler to end, not just for the success, makes sure that a second
        // delete or an error after it would already be there to count.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 20000);
        int deletes = 0;
        // The list of requests also holds the reloads, so both method and path are compared; each
        // match adds 1.
        for (const HttpRequest &request : backend().requests())
            deletes += request.method == "DELETE" && request.path == path;
        QCOMPARE(deletes, 1);
        for (const ProductsState &state : states.states())
            QVERIFY(!std::holds_alternative<ProductsError>(state));
        QVERIFY(std::holds_alternative<ProductDeleteSuccess>(states.states().front()));
    }

    void savesReportSuccessOrTheMappedError_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");  // empty: success
        QTest::newRow("add") << false << "قهوة" << "";
        QTest::newRow("update") << true << "قهوة" << "";
        // An empty name is sent and not stopped by the bloc, and the text the user sees is the
        // back end's own.
        QTest::newRow("refused: the back end's message") << false << "" << "حقل الاسم مطلوب.";
        QTest::newRow("update of a missing product") << true << "قهوة" << "المنتج غير موجود.";
    }

    void savesReportSuccessOrTheMappedError()
    {
        QFETCH(bool, update);
        QFETCH(QString, name);
        QFETCH(QString, error);
        auto bloc = makeBloc();
        StateRecorder<ProductsBloc> states(*bloc);
        // The expected error decides the id: the row about a missing product gets 99999, and the
        // others get 3, which the shop has.
        const qint64 id = error == QStringLiteral("المنتج غير موجود.") ? 99999 : 3;
        if (update)
            bloc->add(UpdateProduct{id, input(name)});
        else
            bloc->add(SubmitAddProduct{input(name)});
        // Adding and updating go through the same two states, so one set of checks covers both:
        // ProductAddLoading, then success or an error.
        QTRY_COMPARE(states.size(), std::size_t(2));
        QVERIFY(std::holds_alternative<ProductAddLoading>(states.states()[0]));
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<ProductAddSuccess>(states.last()));
        } else {
            QVERIFY(std::holds_alternative<ProductsError>(states.last()));
            QCOMPARE(std::get<ProductsError>(states.last()).message, error);
        }
    }

    void errorTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString connection = QStringLiteral("انقطع الاتصال بالسيرفر. تأكد من جودة الإنترنت.");
        // The words are looked for without regard to case, so "Timeout" here and "Not Found" below
        // match as well as their lower-case forms.
        QTest::newRow("Timeout in capitals") << "Exception: Timeout" << connection;
        QTest::newRow("connection") << "Exception: Connection reset" << connection;
        QTest::newRow("not found") << "Exception: Product Not Found" << "المنتج غير موجود.";
        QTest::newRow("a picture message") << "Exception: The image field must be an image."
                                           << "عذراً، فشل رفع الصورة. تأكد من حجمها ونوعها.";
        // Text that matches no case is shown as it is, without its "Exception: " prefixes, here
        // two of them. "Bad Thing" keeps its capitals, so lower case may be used for matching but
        // not for the result.
        QTest::newRow("its own text") << "Exception: Exception: Bad Thing" << "Bad Thing";
    }

    void errorTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QCOMPARE(ProductsBloc::_handleError(failure), message);
    }

    void inputsCompareWithoutTheirPicture()
    {
        ProductInput a = input();
        ProductInput b = input();
        b.imagePath = QStringLiteral("/tmp/x.jpg");
        // Two inputs that differ just in the picture's path count as equal, so comparing events
        // can't tell whether another picture was chosen.
        QVERIFY(SubmitAddProduct{a} == SubmitAddProduct{b});
        // The counterpart: a quantity of 13 against 12 does make them differ.
        b.quantity = QStringLiteral("13");
        QVERIFY(!(SubmitAddProduct{a} == SubmitAddProduct{b}));
        // no category: no category_id field; an empty description is still sent
        a.categoryId.reset();
        a.description.clear();
        const ProductFields fields = ProductsBloc::fieldsOf(a);
        // What remains is name, buy_price, sell_price, quantity and description. The category
        // would follow the description, so without it the description is last, which the next line
        // uses.
        QCOMPARE(fields.size(), std::size_t(5));
        QCOMPARE(fields.back(), (std::pair<QString, QString>{QStringLiteral("description"), QString()}));
    }
};

QTEST_MAIN(TestProducts)
#include "tst_products.moc"
