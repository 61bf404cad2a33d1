// The dashboard's repository and state holder against the test back end: where the account flag
// comes from (a fresh reply, or the stores when the data is cached), what is cached, and what
// the state holder publishes.
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/dashboard/data/repositories/dashboard_repository.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "support/backend_fixture.h"
#include "support/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using json = nlohmann::json;

// QTest::addColumn and QFETCH carry values through QVariant, which accepts a json column once the
// type is declared a metatype. The macro specialises a global template, so it has to stand outside
// the namespace below.
Q_DECLARE_METATYPE(json)

namespace {

// Marks an absent key in the secure store columns. An empty text would not do, since a key can be
// stored with one; the marker keeps "nothing stored" apart from texts such as "false" or "yes".
const QString kNone = QStringLiteral("<none>");
const QString kLoadFailed = QStringLiteral("فشل تحميل بيانات لوحة التحكم");

// Not made sticky, unlike dropped() below.
Fault reply(const json &body)
{
    Fault fault;
    fault.status = 200;
    fault.body = QByteArray::fromStdString(body.dump());
    return fault;
}

// Every request dropped (a single drop would be retried by the network stack on a fresh
// connection).
Fault dropped()
{
    Fault fault;
    fault.drop = true;
    return Fault::sticky(fault);
}

// The flag is a json so that a row can also put a value of the wrong type, such as 1, at
// user.shop.is_active. The same map serves as the reply's data and as a cached dashboard.
json shopFlag(const json &flag)
{
    return {{"user", {{"name", "x"}, {"shop", {{"id", 1}, {"is_active", flag}}}}}, {"cards", {{"today_sales", 7}}}};
}

} // namespace

class TestDashboardBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BackendFixture> m_backend;
    // Shared with the installed store, so a test can seed values before a fetch and read what the
    // code under test wrote after it.
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    std::unique_ptr<DashboardRepository> m_repository;
    std::unique_ptr<DashboardBloc> m_bloc;
    // A copy of the state taken at each stateChanged, in order, so that a test can check states
    // the bloc has since left.
    QList<DashboardState> m_published;

    TestBackend &backend() { return m_backend->backend(); }

    // The wait ends at the first status that is not loading, so the bloc must already be loading
    // when add() returns; a success left from an earlier fetch would end it at once. A timeout
    // returns from this helper, not from the test that called it.
    void fetch()
    {
        m_bloc->add(FetchDashboardData{});
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->state().status != DashboardStatus::loading, 20000);
    }

    void cache(const json &value)
    {
        QCoro::waitFor(DatabaseHelper::instance().saveReport(QStringLiteral("dashboard_main_data"), value));
    }

    // Callers turn an empty result into a null json, so a missing entry fails the comparison with
    // the expected map and nothing empty is dereferenced.
    std::optional<json> cached()
    {
        return QCoro::waitFor(DatabaseHelper::instance().getLocalReport(QStringLiteral("dashboard_main_data")));
    }

private Q_SLOTS:
    // Builds from the bottom up: folders and stores, then the back end, then the repository on the
    // network client and the bloc on the repository. The token can be stored once both the secure
    // store and the back end that issues it exist.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QCoro::waitFor(CacheHelper::init(m_dir->filePath(QStringLiteral("preferences.json"))));
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting(m_dir->filePath(QStringLiteral("support")));
        DatabaseHelper::setOldFileDirectoryForTesting(m_dir->filePath(QStringLiteral("none")));
        m_secure = MemorySecureStore::install();
        m_backend = std::make_unique<BackendFixture>();
        m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_backend->issueToken()));
        m_repository = std::make_unique<DashboardRepository>(DioClient::instance());
        m_bloc = std::make_unique<DashboardBloc>(*m_repository);
        // QtTest runs all the test functions on one object, so the states of the previous test
        // would still be in the list.
        m_published.clear();
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_published.append(m_bloc->state()); });
    }

    // Runs after a failed test too, so what init() installed does not leak into the next one. The
    // bloc goes before the repository it was built on, and that before the back end. The folder
    // stays until init() replaces m_dir, which removes the old one.
    void cleanup()
    {
        m_bloc.reset();
        m_repository.reset();
        m_backend.reset();
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting({});
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    // A row gives the reply and what the stores hold, then the outcome. In the first row the
    // secure store says "false" but the demo shop answers active: the state becomes active, the
    // secure store holds "true" and the preferences the boolean true.
    void accountFlag_data()
    {
        QTest::addColumn<QString>("answer");      // "route", "body", "drop" or "suspended"
        QTest::addColumn<json>("body");           // the reply for "body"
        QTest::addColumn<json>("cachedBefore");   // null: nothing cached
        QTest::addColumn<QString>("secureBefore");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("secureAfter");
        QTest::addColumn<json>("prefsAfter");     // null: not stored

        // A null json means no body, nothing cached or no preference, depending on the column. A
        // missing preference is read as null as well, so the two compare equal.
        const json none;
        // fresh replies decide, and are stored
        QTest::newRow("demo shop, stored false") << "route" << none << none << "false" << true << true << "true" << json(true);
        QTest::newRow("reply false") << "body" << json{{"data", shopFlag(false)}} << none << kNone << true << false
                                     << "false" << json(false);
        // Without a user in the reply the stored flag counts, and without that the account is
        // taken as active. The outcome is written to both stores even though the reply named no
        // flag.
        QTest::newRow("no user, nothing stored") << "body" << json{{"data", {{"cards", json::object()}}}} << none << kNone
                                                 << true << true << "true" << json(true);
        QTest::newRow("no user, stored false") << "body" << json{{"data", json::object()}} << none << "false" << true
                                               << false << "false" << json(false);
        // This body has no "data" around it: the map itself is then taken as the dashboard.
        QTest::newRow("user without shop") << "body" << json{{"user", {{"name", "x"}}}} << none << kNone << true << true
                                           << "true" << json(true);
        // shapes that fail the fetch, nothing written
        QTest::newRow("flag 1 is no boolean") << "body" << json{{"data", shopFlag(1)}} << none << kNone << false << true
                                              << kNone << none;
        QTest::newRow("user is no map") << "body" << json{{"data", {{"user", "x"}}}} << none << kNone << false << true
                                        << kNone << none;
        // The stored text is parsed because the reply brings no user, and "yes" does not parse.
        // The failed fetch leaves isActive at true, as the bloc had it before, and the text
        // untouched.
        QTest::newRow("stored flag is no JSON") << "body" << json{{"data", json::object()}} << none << "yes" << false
                                                << true << "yes" << none;
        // cached data: the stores decide, nothing written back
        QTest::newRow("offline, nothing cached") << "drop" << none << none << kNone << true << true << kNone << none;
        QTest::newRow("offline, cached active, stored false") << "drop" << none << shopFlag(true) << "false" << true
                                                             << false << "false" << none;
        // The flag inside the cached dashboard is not consulted: it says suspended, yet with
        // nothing stored the account counts as active.
        QTest::newRow("offline, cached suspended, nothing stored") << "drop" << none << shopFlag(false) << kNone << true
                                                                  << true << kNone << none;
        // The one cached row that writes: the back end's refusal sets both stores to false, and
        // the cached dashboard is still handed out as the data, although its own flag says active.
        QTest::newRow("suspended shop, cached active") << "suspended" << none << shopFlag(true) << "true" << true
                                                       << false << "false" << json(false);
        QTest::newRow("offline, stored flag is no JSON") << "drop" << none << shopFlag(true) << "{" << false << true
                                                         << "{" << none;
        QTest::newRow("offline, cached value is no map") << "drop" << none << json::array({1, 2}) << kNone << false
                                                         << true << kNone << none;
    }

    void accountFlag()
    {
        QFETCH(QString, answer);
        QFETCH(json, body);
        QFETCH(json, cachedBefore);
        QFETCH(QString, secureBefore);
        QFETCH(bool, succeeds);
        QFETCH(bool, active);
        QFETCH(QString, secureAfter);
        QFETCH(json, prefsAfter);

        if (!cachedBefore.is_null())
            cache(cachedBefore);
        if (secureBefore != kNone)
            m_secure->values.insert(SecureStorageHelper::isActiveKey, secureBefore);
        // "route" matches no branch, so nothing is scripted and the back end's own route answers.
        if (answer == QLatin1String("body"))
            backend().script("GET", QStringLiteral("/api/dashboard"), reply(body));
        else if (answer == QLatin1String("drop"))
            backend().script("GET", QStringLiteral("/api/dashboard"), dropped());
        else if (answer == QLatin1String("suspended"))
            backend().shop().setActive(false);

        fetch();
        const DashboardState &state = m_bloc->state();
        QCOMPARE(state.status, succeeds ? DashboardStatus::success : DashboardStatus::error);
        QCOMPARE(state.isActive, active);
        QCOMPARE(state.errorMessage, succeeds ? QString() : kLoadFailed);
        // For these two answers the data must be the cached map unchanged, or an empty map when
        // nothing was cached.
        if (succeeds && (answer == QLatin1String("drop") || answer == QLatin1String("suspended"))) {
            const json expected = cachedBefore.is_null() ? json::object() : cachedBefore;
            QCOMPARE(*state.data, expected);
        }
        QCOMPARE(m_secure->values.value(SecureStorageHelper::isActiveKey, kNone), secureAfter);
        QCOMPARE(CacheHelper::getData(QStringLiteral("is_active")).value_or(json()), prefsAfter);
    }

    // Raw bytes, since the bodies are valid JSON whose top level or "data" is no map.
    void onlyAMapIsCached_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("data is a list") << QByteArray(R"({"data": [1]})");
        QTest::newRow("a text") << QByteArray(R"("maintenance")");
    }

    void onlyAMapIsCached()
    {
        QFETCH(QByteArray, body);
        const json good = {{"cards", {{"today_sales", 12.5}}}, {"chart_data", json::array()}};
        cache(good);
        Fault fault;
        fault.status = 200;
        fault.body = body;
        backend().script("GET", QStringLiteral("/api/dashboard"), fault);
        fetch();
        // the reply that cannot be shown falls back to the last good dashboard, which stays
        QCOMPARE(m_bloc->state().status, DashboardStatus::success);
        QCOMPARE(*m_bloc->state().data, good);
        QCOMPARE(cached().value_or(json()), good);
    }

    void aFreshReplyIsCached()
    {
        fetch();
        QCOMPARE(m_bloc->state().status, DashboardStatus::success);
        const json data = *m_bloc->state().data;
        // Seven chart entries show that the demo shop's full reply arrived, so the comparison with
        // the cache below is not between two empty values.
        QCOMPARE(data["chart_data"].size(), std::size_t(7));
        QCOMPARE(cached().value_or(json()), data);
    }

    void aCacheThatCannotBeWrittenHidesNothing()
    {
        // the cache's folder is a file: nothing can be opened there
        DatabaseHelper::resetForTesting();
        QFile blocker(m_dir->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DatabaseHelper::setDirectoryForTesting(blocker.fileName());
        // The reply is good but cannot be saved; the failed write must not turn the fetch into an
        // error.
        fetch();
        QCOMPARE(m_bloc->state().status, DashboardStatus::success);
        QCOMPARE(m_bloc->state().data->value("cards", json()).size(), std::size_t(4));
        // with the request failing too, the unreadable cache is the error
        backend().script("GET", QStringLiteral("/api/dashboard"), dropped());
        fetch();
        QCOMPARE(m_bloc->state().status, DashboardStatus::error);
        QCOMPARE(m_bloc->state().errorMessage, kLoadFailed);
        QCOMPARE(m_bloc->state().data->value("cards", json()).size(), std::size_t(4));  // the last data stays
    }

    // Both stores are read inside the signal, at the moment of success. Read after fetch() they
    // could have been written late without the test noticing. The store starts at "false", so a
    // late write would show as the old value.
    void storesAreWrittenBeforeTheSuccess()
    {
        m_secure->values.insert(SecureStorageHelper::isActiveKey, QStringLiteral("false"));
        QString secureAtSuccess;
        json prefsAtSuccess;
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [&] {
            if (m_bloc->state().status == DashboardStatus::success) {
                secureAtSuccess = m_secure->values.value(SecureStorageHelper::isActiveKey);
                prefsAtSuccess = CacheHelper::getData(QStringLiteral("is_active")).value_or(json());
            }
        });
        fetch();
        QCOMPARE(secureAtSuccess, QStringLiteral("true"));
        QCOMPARE(prefsAtSuccess, json(true));
    }

    void aTabChosenDuringAFetchStays()
    {
        Fault slow;
        slow.delayMs = 300;
        backend().script("GET", QStringLiteral("/api/dashboard"), slow);
        m_bloc->add(FetchDashboardData{});
        m_bloc->add(TabChangedEvent{3});
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->state().status == DashboardStatus::success, 20000);
        QCOMPARE(m_bloc->state().tabIndex, 3);
        // Loading, the tab change and the success. The success is built on the state of that
        // moment, not on the one the fetch began with, or it would put the tab back to 0.
        QCOMPARE(m_published.size(), 3);
        QCOMPARE(m_published[0].status, DashboardStatus::loading);
        QCOMPARE(m_published[0].tabIndex, 0);
        QCOMPARE(m_published[1].tabIndex, 3);
        // the same index again publishes nothing
        m_bloc->add(TabChangedEvent{3});
        QCOMPARE(m_published.size(), 3);
    }

    // A reply that a newer fetch superseded is dropped, however late it comes: the newer data stays.
    void anOlderFetchsLateReplyIsDropped()
    {
        Fault slow;
        slow.delayMs = 1500;
        slow.status = 200;
        // the old reply says the shop is suspended; the newer one (the demo shop) says it is active
        json old = shopFlag(false);
        old["cards"]["today_sales"] = 1;
        slow.body = QByteArray::fromStdString(json{{"data", old}}.dump());
        backend().script("GET", QStringLiteral("/api/dashboard"), slow);
        // Gives null for a state without data, such as the first loading one, so the loop below
        // can pass over it.
        const auto todaySales = [](const DashboardState &state) {
            return state.data ? state.data->value("/cards/today_sales"_json_pointer, json()) : json();
        };
        m_bloc->add(FetchDashboardData{});  // slow, answers last
        // the second fetch once the first has reached the back end and taken the slow answer
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(QStringLiteral("/api/dashboard")), 1, 10000);
        m_bloc->add(FetchDashboardData{});  // the demo shop, at once
        // The newer fetch reaches success while the older is still waiting, so the status alone
        // would end the test too early. With no handler running, the late reply has come and been
        // dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 20000);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), 2);
        QCOMPARE(m_bloc->state().status, DashboardStatus::success);
        const json shown = todaySales(m_bloc->state());
        QVERIFY(!shown.is_null());
        QVERIFY(shown != json(1));
        for (const DashboardState &state : m_published)
            QVERIFY(todaySales(state) != json(1));
        // nor does the dropped reply's flag reach the stores
        QVERIFY(m_bloc->state().isActive);
        QCOMPARE(m_secure->values.value(SecureStorageHelper::isActiveKey, kNone), QStringLiteral("true"));
        QCOMPARE(CacheHelper::getData(QStringLiteral("is_active")).value_or(json()), json(true));
    }
};

// Nothing here needs a window, so a core application is enough to run the event loop for the
// network and the coroutines.
QTEST_GUILESS_MAIN(TestDashboardBloc)
#include "tst_dashboard_bloc.moc"
