// The categories repository and state holder against the test back end.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/categories/presentation/bloc/categories_bloc.h"
#include "support/await_task.h"
#include "support/catalog_fixture.h"
#include "support/state_recorder.h"

#include <QSet>
#include <QtTest>

namespace {
const QString kPath = QStringLiteral("/api/categories");

// Makes categories whose id, number in the name and product count are all the same, running from 1
// to count. A count of 3 gives ids 1, 2 and 3, so the expected content of any page can be worked
// out from its position.
std::vector<CategoryModel> someCategories(int count, const QString &prefix = QStringLiteral("مخزن"))
{
    std::vector<CategoryModel> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(CategoryModel{i, QStringLiteral("%1 %2").arg(prefix).arg(i), i});
    return list;
}

// Keeps the order of the list, so comparing two results checks the sorting as well as the content.
QStringList namesOf(const std::vector<CategoryModel> &list)
{
    QStringList names;
    for (const auto &c : list)
        names << c.name;
    return names;
}

// Asks the database directly and not the repository, so looking at the cache never causes a
// request or a new write.
QStringList cachedNames(int page = 1)
{
    return namesOf(awaitTask(DatabaseHelper::instance().getLocalCategories(page)));
}

// Scripts the reply to one coming GET of the list; later requests get the shop's ordinary answer
// again. Call it before the request it is meant for.
void answerWith(TestBackend &backend, const QByteArray &body, int delayMs = 0, int status = 200)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.delayMs = delayMs;
    backend.script("GET", kPath, fault);
}

// Builds a reply in the back end's own form, with the list under "data". Ids run on from firstId
// and the count is the position: two names with firstId 11 get ids 11 and 12 and counts 0 and 1.
QByteArray categoriesBody(const QStringList &names, int firstId = 1)
{
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < names.size(); ++i)
        data.push_back({{"id", firstId + i}, {"name", names.at(i).toStdString()}, {"products_count", i}});
    return QByteArray::fromStdString(nlohmann::json{{"data", data}}.dump());
}

// Returns null for any other state, and otherwise a pointer into the state passed in, so it must
// not be kept after that state is replaced.
const CategoriesLoaded *loadedOf(const CategoriesState &state) { return std::get_if<CategoriesLoaded>(&state); }
bool isLoading(const CategoriesState &state) { return std::holds_alternative<CategoriesLoading>(state); }
bool isError(const CategoriesState &state) { return std::holds_alternative<CategoriesError>(state); }
// Throws std::bad_variant_access when the state is of another kind, so callers check the kind
// first.
QString successOf(const CategoriesState &state) { return std::get<CategoryActionSuccess>(state).message; }
QString failureOf(const CategoriesState &state) { return std::get<CategoryActionFailure>(state).message; }
} // namespace

class TestCategories : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogFixture> m_env;
    // Works on the shared client and is created after the fixture and released before it; keep
    // that order in init() and cleanup().
    std::unique_ptr<CategoriesRepository> m_repository;

    CategoriesRepository &repo() { return *m_repository; }
    TestBackend &backend() { return m_env->backend(); }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<CatalogFixture>();
        m_repository = std::make_unique<CategoriesRepository>(DioClient::instance());
    }
    void cleanup()
    {
        m_repository.reset();
        m_env.reset();
    }

    void asksForThePageOfTen()
    {
        const auto page = awaitTask(repo().getCategories(1));
        QCOMPARE(page.size(), std::size_t(10));  // the demo shop's ten
        // The raw bytes are compared, so the order of the two parameters counts too.
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=1&per_page=10"));
        // The demo shop has only ten categories, so page 3 is empty. The cache check below
        // therefore also shows that an empty later page does not wipe out page 1.
        awaitTask(repo().getCategories(3));
        QCOMPARE(backend().lastRequestTo(kPath)->rawQuery, QByteArray("page=3&per_page=10"));
        // what was fetched is what is cached
        QCOMPARE(cachedNames(), namesOf(page));
    }

    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("expected");   // "<cache>" for the cached page
        QTest::addColumn<QStringList>("cachedAfter"); // page 1 of the cache afterwards
        // The three categories the cache holds before each reply; a row that ends with these names
        // left the cache untouched.
        const QStringList cache = namesOf(someCategories(3));
        const QStringList fromCache{QStringLiteral("<cache>")};
        QTest::newRow("data holds the list") << categoriesBody({"أ", "ب"}) << 200 << 1 << QStringList{"أ", "ب"}
                                             << QStringList{"أ", "ب"};
        // A readable reply without a list counts as an empty page. On page 1 that is a real result
        // and empties the cache, whereas an empty page 2 further down leaves it alone.
        QTest::newRow("data null: the body, which is no list") << QByteArray(R"({"data":null})") << 200 << 1
                                                               << QStringList{} << QStringList{};
        QTest::newRow("data missing") << QByteArray(R"({"meta":{}})") << 200 << 1 << QStringList{} << QStringList{};
        QTest::newRow("page 2 empty leaves the cache") << QByteArray(R"({"data":[]})") << 200 << 2 << QStringList{} << cache;
        QTest::newRow("a bare list is unreadable") << QByteArray(R"([{"id":1,"name":"x"}])") << 200 << 1 << fromCache << cache;
        QTest::newRow("a text") << QByteArray(R"("hello")") << 200 << 1 << fromCache << cache;
        // One unreadable element rejects the whole reply, so the caller gets the cached page and
        // not a list with gaps.
        QTest::newRow("id as a text") << QByteArray(R"({"data":[{"id":"5","name":"x"}]})") << 200 << 1 << fromCache << cache;
        QTest::newRow("name as a number") << QByteArray(R"({"data":[{"id":5,"name":7}]})") << 200 << 1 << fromCache << cache;
        QTest::newRow("an element that is no map") << QByteArray(R"({"data":[1]})") << 200 << 1 << fromCache << cache;
        QTest::newRow("server error") << QByteArray(R"({"message":"boom"})") << 500 << 1 << fromCache << cache;
    }

    void replyShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, page);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, cachedAfter);
        // Fills the cache before the request, so that falling back on it, replacing it and leaving
        // it alone give three different outcomes.
        awaitTask(DatabaseHelper::instance().saveCategories(someCategories(3), true));
        answerWith(backend(), body, 0, status);
        const auto got = namesOf(awaitTask(repo().getCategories(page)));
        // The marker stands for whatever the cache holds for the requested page: the three seeded
        // categories on page 1, and nothing on any later page.
        if (expected == QStringList{QStringLiteral("<cache>")})
            QCOMPARE(got, page == 1 ? namesOf(someCategories(3)) : QStringList());
        else
            QCOMPARE(got, expected);
        QCOMPARE(cachedNames(), cachedAfter);
    }

    void offlineReadsTheCachedPages()
    {
        awaitTask(DatabaseHelper::instance().saveCategories(someCategories(25), true));
        m_env->goOffline(kPath);
        QCOMPARE(awaitTask(repo().getCategories(1)).size(), std::size_t(10));
        const auto third = awaitTask(repo().getCategories(3));
        const auto all = someCategories(25);
        // Page 3 starts after (3 - 1) * 10 = 20 entries, so it holds the last five of the 25.
        QCOMPARE(namesOf(third), namesOf(std::vector<CategoryModel>(all.begin() + 20, all.end())));
        // nothing was written over the cache
        QCOMPARE(cachedNames(1).size(), 10);
    }

    // Every category, page after page, each page cached; the walk ends at a short page, at a
    // page that brings nothing new (a back end that ignores "page") and, offline, where the
    // cache ends.
    void allCategoriesWalkThePages_data()
    {
        QTest::addColumn<int>("count");      // categories in the shop (the demo shop's ten, and more)
        QTest::addColumn<QString>("answer"); // "shop", "the same page" or "offline"
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("requests");
        // A page of exactly ten cannot show that it is the last, so a second request is needed and
        // brings nothing.
        QTest::newRow("ten: a full page, then an empty one") << 10 << "shop" << 10 << 2;
        // The pages hold 10, 10 and 5; the short third page ends the walk without a fourth
        // request.
        QTest::newRow("twenty-five") << 25 << "shop" << 25 << 3;
        // The second reply is full again but holds only ids already seen, which must stop a walk
        // that would otherwise go on for ever.
        QTest::newRow("a back end that gives page 1 for every page") << 10 << "the same page" << 10 << 2;
        QTest::newRow("offline, from the cache") << 25 << "offline" << 25 << -1;  // -1: not counted (a dropped request may be sent again)
    }
    void allCategoriesWalkThePages()
    {
        QFETCH(int, count);
        QFETCH(QString, answer);
        QFETCH(int, expected);
        QFETCH(int, requests);
        // The demo shop already has ten categories, so a count of 25 adds numbers 11 to 25 and a
        // count of 10 adds none.
        for (int i = 11; i <= count; ++i)
            backend().shop().insert("categories", {{"name", QStringLiteral("رف %1").arg(i).toStdString()}});
        if (answer == QStringLiteral("the same page")) {
            Fault same = Fault::reply(categoriesBody(namesOf(someCategories(10))));
            // A sticky reply answers each request, not just the next one, which is what a back end
            // that ignores the page number looks like.
            backend().script("GET", kPath, Fault::sticky(same));
        }
        if (answer == QStringLiteral("offline")) {
            // The first walk runs online to fill the cache page by page; the walk below then has
            // nothing but that cache to read from.
            QVERIFY_THROWS_NO_EXCEPTION(awaitTask(repo().getAllCategories()));
            m_env->goOffline(kPath);
            backend().clearRequests();
        }
        std::vector<CategoryModel> all;
        QVERIFY_THROWS_NO_EXCEPTION(all = awaitTask(repo().getAllCategories()));
        QCOMPARE(int(all.size()), expected);
        if (requests >= 0)
            QCOMPARE(backend().requestCount(kPath), requests);
        // The size of the list alone would not reveal a category listed twice beside a missing
        // one; the set of ids does.
        QSet<qint64> ids;
        for (const CategoryModel &c : all)
            ids.insert(c.id);
        QCOMPARE(int(ids.size()), expected);  // each once
        if (answer == QStringLiteral("shop")) {
            QCOMPARE(all.back().name, count > 10 ? QStringLiteral("رف %1").arg(count) : QStringLiteral("أدوات منزلية"));
            // Page 3 begins after 20 entries: 25 categories leave 5 on it, and 10 leave none,
            // where max() keeps the difference from going below zero.
            QCOMPARE(cachedNames(3).size(), std::max(0, count - 20));  // every page cached
        }
    }

    void aFailedCacheWriteStillGivesWhatWasFetched()
    {
        // Only the local database fails here while the back end still answers, so the failed write
        // must not turn a good reply into an error.
        m_env->breakCache();
        const auto page = awaitTask(repo().getCategories(1));
        QCOMPARE(page.size(), std::size_t(10));
        QCOMPARE(page.front().name, QStringLiteral("مواد غذائية"));
    }

    void actionsSendTheNameAndFailWithTheBackEndsMessage()
    {
        awaitTask(repo().addCategory(QStringLiteral("منظفات جديدة")));
        auto request = backend().lastRequestTo(kPath);
        QCOMPARE(request->method, QByteArray("POST"));
        QVERIFY(*request->jsonBody() == nlohmann::json({{"name", "منظفات جديدة"}}));
        // A try block is used because the message is checked as well as the type. QFAIL is reached
        // only when the second add of the same name does not throw.
        try {
            awaitTask(repo().addCategory(QStringLiteral("منظفات جديدة")));
            QFAIL("a taken name was accepted");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("الاسم مستخدم من قبل."));
        }
        awaitTask(repo().updateCategory(3, QStringLiteral("ألبان")));
        // Changes to an existing category go to the list's path with the id added, so they are
        // looked up under that address.
        request = backend().lastRequestTo(kPath + QStringLiteral("/3"));
        QCOMPARE(request->method, QByteArray("PUT"));
        QVERIFY(*request->jsonBody() == nlohmann::json({{"name", "ألبان"}}));
        awaitTask(repo().deleteCategory(3));
        QCOMPARE(backend().lastRequestTo(kPath + QStringLiteral("/3"))->method, QByteArray("DELETE"));
        // The category is already gone after the first delete, so the same call must now be
        // refused.
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repo().deleteCategory(3)));
    }

    // ---- the state holder ----

    void firstPageAndAnEmptyNextPage()
    {
        CategoriesBloc bloc(repo());
        // Attached before the first event, so the recording begins with the loading state; the
        // state the bloc started in is not part of it.
        StateRecorder<CategoriesBloc> states(bloc);
        bloc.add(LoadCategories{});
        QTRY_COMPARE(states.size(), std::size_t(2));
        QVERIFY(isLoading(states.states()[0]));
        const auto *loaded = loadedOf(states.states()[1]);
        QVERIFY(loaded);
        QCOMPARE(loaded->categories.size(), std::size_t(10));
        QCOMPARE(loaded->currentPage, 1);
        // Ten categories fill the page, so more are assumed until the next page proves otherwise.
        QVERIFY(loaded->hasMore);
        QVERIFY(!loaded->isLoadingMore);

        // the demo shop has exactly ten: page 2 is empty and ends the paging on page 1
        bloc.add(LoadMoreCategories{});
        bloc.add(LoadMoreCategories{});  // a second one while the first runs does nothing
        QTRY_COMPARE(states.size(), std::size_t(4));
        // QTRY_COMPARE is satisfied the moment the fourth state arrives. This pause gives an
        // unwanted fifth one time to appear before the size is compared again.
        QTest::qWait(50);
        QCOMPARE(states.size(), std::size_t(4));
        QVERIFY(loadedOf(states.states()[2])->isLoadingMore);
        const auto *end = loadedOf(states.states()[3]);
        QVERIFY(!end->hasMore && !end->isLoadingMore);
        QCOMPARE(end->currentPage, 1);
        QCOMPARE(end->categories.size(), std::size_t(10));
        // One request for page 1 and one for page 2: the repeated event neither changed the state
        // nor reached the back end.
        QCOMPARE(backend().requestCount(kPath), 2);

        // With hasMore false, asking for more must do nothing at all, not even show the loading
        // mark.
        bloc.add(LoadMoreCategories{});
        QTest::qWait(50);
        QCOMPARE(states.size(), std::size_t(4));
    }

    void aNextPageAppends()
    {
        answerWith(backend(), categoriesBody(namesOf(someCategories(10))));
        CategoriesBloc bloc(repo());
        bloc.add(LoadCategories{});
        QTRY_VERIFY(loadedOf(bloc.state()));
        // Scripted only now, after page 1 has used up the earlier reply. The ids start at 11 so
        // that they do not clash with 1 to 10.
        answerWith(backend(), categoriesBody({"ي", "ك"}, 11));
        bloc.add(LoadMoreCategories{});
        QTRY_VERIFY(loadedOf(bloc.state())
                    && !loadedOf(bloc.state())->isLoadingMore);
        const auto *loaded = loadedOf(bloc.state());
        QCOMPARE(loaded->categories.size(), std::size_t(12));
        QCOMPARE(loaded->currentPage, 2);
        // Two categories are fewer than a page of ten, so the paging ends here without an extra
        // request for an empty page.
        QVERIFY(!loaded->hasMore);
        QCOMPARE(loaded->categories.back().name, QStringLiteral("ك"));
    }

    void aFailedNextPageShowsTheErrorThenTheListAgain()
    {
        CategoriesBloc bloc(repo());
        bloc.add(LoadCategories{});
        QTRY_VERIFY(loadedOf(bloc.state()));
        // A copy, because a pointer into the bloc's state would not survive the changes that
        // follow.
        const CategoriesLoaded before = *loadedOf(bloc.state());
        // neither the back end nor the cache can give page 2
        m_env->goOffline(kPath);
        // Being offline is not enough to cause an error, since the repository would then read the
        // page from the cache.
        m_env->breakCache();
        // Attached after the first page has loaded, so the states below start with the one for
        // loading more.
        StateRecorder<CategoriesBloc> states(bloc);
        bloc.add(LoadMoreCategories{});
        QTRY_COMPARE(states.size(), std::size_t(3));
        QVERIFY(loadedOf(states.states()[0])->isLoadingMore);
        QVERIFY(isError(states.states()[1]));
        // The whole state is compared, so the list, the page number and both flags must be back as
        // they were, and the next page can be asked for again.
        QVERIFY(states.states()[2] == CategoriesState(before));
    }

    void actionsReportAndReload_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<std::vector<std::size_t>>("kinds");
        QTest::addColumn<QString>("message");
        // Numbers for the kinds of state the recorder reports. They must be kept in step with the
        // order of the alternatives in CategoriesState.
        const std::size_t loading = 1, loaded = 2, success = 4, failure = 5;
        QTest::newRow("add") << "add" << false << std::vector<std::size_t>{loading, success, loading, loaded}
                             << QStringLiteral("تمت الإضافة بنجاح");
        QTest::newRow("rename") << "rename" << false << std::vector<std::size_t>{loading, success, loading, loaded}
                                << QStringLiteral("تم التعديل بنجاح");
        // Unlike adding and renaming, deleting shows no loading state before its result, so the
        // sequence is one shorter.
        QTest::newRow("delete") << "delete" << false << std::vector<std::size_t>{success, loading, loaded}
                                << QStringLiteral("تم الحذف بنجاح");
        // A refused action reloads the list just as a successful one does, so the screen ends on
        // the list and not on the failure.
        QTest::newRow("refused add") << "add" << true << std::vector<std::size_t>{loading, failure, loading, loaded}
                                     << "الاسم مستخدم من قبل.";
        QTest::newRow("refused delete") << "delete" << true << std::vector<std::size_t>{failure, loading, loaded}
                                        << "العنصر غير موجود.";
    }

    void actionsReportAndReload()
    {
        QFETCH(QString, action);
        QFETCH(bool, refused);
        QFETCH(std::vector<std::size_t>, kinds);
        QFETCH(QString, message);
        CategoriesBloc bloc(repo());
        bloc.add(LoadCategories{});
        QTRY_VERIFY(loadedOf(bloc.state()));
        // Attached after the first load, so that only the states caused by the action are
        // recorded.
        StateRecorder<CategoriesBloc> states(bloc);
        if (action == QLatin1String("add"))
            bloc.add(AddCategory{refused ? QStringLiteral("مشروبات") : QStringLiteral("قرطاسية")});
        else if (action == QLatin1String("rename"))
            bloc.add(UpdateCategory{2, QStringLiteral("مشروبات باردة")});
        else
            bloc.add(DeleteCategory{refused ? 999 : 4});
        QTRY_COMPARE(states.size(), kinds.size());
        QCOMPARE(states.kinds(), kinds);
        // The result comes second when the sequence opens with loading (1), as for an add, and
        // first otherwise, as for a delete.
        const auto &report = states.states()[kinds.front() == 1 ? 1 : 0];
        if (refused)
            QCOMPARE(failureOf(report), message);
        else
            QCOMPARE(successOf(report), message);
    }

    void aSupersededLoadIsDropped()
    {
        // the first load's answer is slow and different; the second, later one is what shows
        answerWith(backend(), categoriesBody({"قديم"}), 400);
        CategoriesBloc bloc(repo());
        StateRecorder<CategoriesBloc> states(bloc);
        // This load takes the scripted slow reply and the next one the shop's ordinary answer, so
        // the older request finishes last.
        bloc.add(LoadCategories{});
        bloc.add(LoadCategories{});
        QTRY_VERIFY(loadedOf(bloc.state()));
        QCOMPARE(loadedOf(bloc.state())->categories.size(), std::size_t(10));
        // the slow answer arrives: it changes nothing on show, and the newer page stays cached
        QTRY_COMPARE_WITH_TIMEOUT(backend().answeredCount(QStringLiteral("/api/categories")), 2, 10000);
        // A late write to the cache would happen after the reply, so the database must be idle
        // before the cached page is read.
        QTRY_COMPARE_WITH_TIMEOUT(DatabaseHelper::operationsInFlight(), 0, 10000);
        QCOMPARE(cachedNames().size(), qsizetype(10));
        QTest::qWait(20);
        QCOMPARE(loadedOf(bloc.state())->categories.size(), std::size_t(10));
        // Loading and loaded, once each: neither the second load's start nor the slow answer adds
        // a state.
        QCOMPARE(states.size(), std::size_t(2));
    }

    void messageTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
        // The key words are matched without regard to case, while the text shown is a fixed one
        // and not the failure's own.
        QTest::newRow("connection, any case") << "Exception: Connection refused" << connection;
        QTest::newRow("timeout") << "Exception: request TIMEOUT" << connection;
        QTest::newRow("socket") << "SocketException: failed" << connection;
        QTest::newRow("network") << "Exception: network unreachable" << connection;
        // The text contains both "not found" and "already exists"; the rule for "not found" comes
        // first and decides the message.
        QTest::newRow("earlier rows win") << "Exception: not found and already exists" << "العنصر غير موجود.";
        QTest::newRow("already exists") << "Exception: Category already exists" << "هذا التصنيف موجود مسبقاً.";
        // With no rule matching, the text is shown as it came, less the "Exception: " in front.
        // Its capitals stay, so the matching must not alter the text itself.
        QTest::newRow("own text, own case") << "Exception: The Name Has Already Been Taken."
                                            << "The Name Has Already Been Taken.";
        // The space at the end is kept, so only the prefix is removed and the rest is not trimmed.
        QTest::newRow("arabic client text") << "Exception: لا يوجد اتصال بالإنترنت " << "لا يوجد اتصال بالإنترنت ";
    }

    void messageTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Called on the class itself, so the table needs neither a bloc nor a request.
        QCOMPARE(CategoriesBloc::_handleErrorMessage(failure), message);
    }
};

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
