// The customers state holder against the test back end: the states it publishes for each event,
// its narrowing and paging, the drop of superseded searches and its message table.
#include "core/network/dio_client.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QtTest>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/customers");

enum Kind { initial, loading, loaded, error, details, success, failure };

// A list body of `count` customers named "زبون <n>", the first `matching` of them holding "Ab"
// in their name or phone in mixed case (one of those without a phone).
QByteArray customersBody(int count, int matching = 0)
{
    json list = json::array();
    for (int i = 1; i <= count; ++i) {
        json c{{"id", i}, {"name", "زبون " + std::to_string(i)}, {"phone", "09" + std::to_string(10000000 + i)}};
        if (i <= matching) {
            if (i % 3 == 0)
                c["phone"] = "09aB" + std::to_string(i);
            else
                c["name"] = "aB زبون " + std::to_string(i);
            if (i == 1)
                c["phone"] = nullptr;
        }
        list.push_back(c);
    }
    return QByteArray::fromStdString(json{{"data", list}}.dump());
}

std::vector<qint64> idsOf(const CustomersState &state)
{
    std::vector<qint64> ids;
    if (const auto *l = std::get_if<CustomersLoaded>(&state))
        for (const auto &c : l->customers)
            ids.push_back(c.id);
    return ids;
}

} // namespace

class TestCustomersBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<CustomersRepository> m_repository;
    std::unique_ptr<CustomersBloc> m_bloc;
    std::unique_ptr<StateRecorder<CustomersBloc>> m_states;

    CustomersBloc &bloc() { return *m_bloc; }
    TestBackend &backend() { return m_shop->backend(); }
    static bool idle() { return BlocBase::runningHandlers() == 0; }

    // Adds the event and waits for its handlers (and those it started) to finish.
    void run(CustomersEvent event)
    {
        bloc().add(std::move(event));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    // Any other state fails the test function; an empty list stands in, so the checks after it
    // fail too instead of the program ending.
    const CustomersLoaded &loadedState()
    {
        static const CustomersLoaded none{};
        const auto *l = std::get_if<CustomersLoaded>(&bloc().state());
        if (!l) {
            QTest::qFail("the state is not a loaded list", __FILE__, __LINE__);
            return none;
        }
        return *l;
    }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<CustomersRepository>(DioClient::instance());
        m_bloc = std::make_unique<CustomersBloc>(*m_repository);
        m_states = std::make_unique<StateRecorder<CustomersBloc>>(*m_bloc);
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        m_states.reset();
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    void firstPage_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("10 customers") << QString() << customersBody(10) << 10 << true;
        QTest::newRow("9 customers") << QString() << customersBody(9) << 9 << false;
        // the back end's answer is narrowed again: name, or phone when there is one, any case
        QTest::newRow("12 sent, 8 match") << QStringLiteral("Ab") << customersBody(12, 8) << 8 << false;
    }

    void firstPage()
    {
        QFETCH(QString, search);
        QFETCH(QByteArray, body);
        QFETCH(int, shown);
        QFETCH(bool, hasMore);
        m_shop->answerOnce(kPath, body);
        run(LoadCustomers{search});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(int(loadedState().customers.size()), shown);
        QCOMPARE(loadedState().hasMore, hasMore);
        QCOMPARE(loadedState().currentPage, 1);
        QCOMPARE(loadedState().isLoadingMore, false);
    }

    void nextPages()
    {
        run(LoadCustomers{});
        m_states->clear();
        // a second request while the first runs is ignored
        bloc().add(LoadMoreCustomers{});
        bloc().add(LoadMoreCustomers{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loaded, loaded}));
        QVERIFY(std::get<CustomersLoaded>(m_states->states()[0]).isLoadingMore);
        QCOMPARE(std::get<CustomersLoaded>(m_states->states()[0]).customers.size(), 10u);
        QCOMPARE(loadedState().customers.size(), 20u);
        QCOMPARE(loadedState().currentPage, 2);
        QVERIFY(loadedState().hasMore);
        QCOMPARE(backend().requestCount(kPath), 2);

        // an empty next page ends the list; the page number stays
        m_states->clear();
        m_shop->answerOnce(kPath, R"({"data": []})");
        run(LoadMoreCustomers{});
        QCOMPARE(loadedState().customers.size(), 20u);
        QCOMPARE(loadedState().currentPage, 2);
        QVERIFY(!loadedState().hasMore);

        // nothing more is asked for
        m_states->clear();
        run(LoadMoreCustomers{});
        QVERIFY(m_states->states().empty());
    }

    void aFailedNextPageShowsTheListAgain()
    {
        m_shop->breakCache();  // so the cache cannot answer for the back end either
        run(LoadCustomers{});
        const CustomersLoaded before = loadedState();
        m_states->clear();
        m_shop->goOffline(kPath);
        run(LoadMoreCustomers{});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loaded, error, loaded}));
        QCOMPARE(std::get<CustomersLoaded>(m_states->last()), before);
    }

    void nextPageIgnoredWhileLoading()
    {
        bloc().add(LoadCustomers{});
        bloc().add(LoadMoreCustomers{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().currentPage, 1);
    }

    // Whatever order the answers arrive in, only the last search's list is shown.
    void supersededAnswersAreDropped()
    {
        Fault slow;
        slow.delayMs = 1500;  // the first answer comes late, after the second
        backend().script("GET", kPath, slow);
        bloc().add(LoadCustomers{QStringLiteral("فادي")});
        bloc().add(LoadCustomers{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().customers.size(), 10u);

        // a next page asked for before a new search is dropped as well
        m_states->clear();
        backend().script("GET", kPath, slow);
        bloc().add(LoadMoreCustomers{});
        bloc().add(LoadCustomers{QStringLiteral("فادي")});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        for (const CustomersState &state : m_states->states())
            QVERIFY(idsOf(state).size() <= 10u);
        QVERIFY(!loadedState().customers.empty());
        for (const CustomerModel &c : loadedState().customers)
            QVERIFY(c.name.contains(QStringLiteral("فادي")));
        // and the new list can page on
        QCOMPARE(loadedState().hasMore, loadedState().customers.size() >= 10);
    }

    void detailsAndChanges()
    {
        run(LoadCustomerDetails{3});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, details}));
        QCOMPARE(std::get<CustomerDetailsLoaded>(bloc().state()).customer.name, QStringLiteral("فادي العمر"));

        m_states->clear();
        run(AddCustomer{QStringLiteral("سامي"), QStringLiteral("0999000111"), QString()});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, success}));
        QCOMPARE(std::get<CustomerActionSuccess>(bloc().state()).message, QStringLiteral("تمت العملية بنجاح"));

        // the back end refuses a phone number in use, in English
        m_states->clear();
        run(UpdateCustomer{3, QStringLiteral("فادي"), QStringLiteral("0999000111"), QString()});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, failure}));
        QCOMPARE(std::get<CustomerActionFailure>(bloc().state()).message, QStringLiteral("رقم الهاتف مستخدم مسبقاً."));

        m_states->clear();
        m_shop->goOffline(kPath + QStringLiteral("/99"));
        run(LoadCustomerDetails{99});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error}));
    }

    void deleting()
    {
        // a failure from the details shows the customer again
        run(LoadCustomerDetails{3});
        const CustomersState shown = bloc().state();
        m_states->clear();
        m_shop->goOffline(kPath + QStringLiteral("/3"));
        run(DeleteCustomer{3});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{failure, details}));
        QCOMPARE(bloc().state(), shown);

        // a success reloads the whole first page, no loading state before it
        m_states->clear();
        run(DeleteCustomer{4});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success, loading, loaded}));
        QCOMPARE(std::get<CustomerActionSuccess>(m_states->states()[0]).message, QStringLiteral("تم حذف الزبون بنجاح"));
        QVERIFY(backend().lastRequestTo(kPath)->queryItems().contains({QStringLiteral("search"), QString()}));
        const auto ids = idsOf(bloc().state());
        QVERIFY(std::find(ids.begin(), ids.end(), 4) == ids.end());
    }

    // A details reply that a newer load superseded is dropped: a late first answer must not put
    // back the old debt (130.00 over 30.00), which the statement would then print.
    void anOlderDetailsReplyIsDropped()
    {
        const QString path = kPath + QStringLiteral("/3");
        Fault late = Fault::reply(R"({"data": {"id": 3, "name": "فادي العمر", "debt": 130.0}})");
        late.delayMs = 1500;
        backend().script("GET", path, late);
        backend().shop().update("customers", 3, {{"debt", 30.0}});
        bloc().add(LoadCustomerDetails{3});
        // the second load is sent once the first has reached the back end (and taken the late answer)
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(path), 1, 10000);
        bloc().add(LoadCustomerDetails{3});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(backend().requestCount(path), 2);
        QVERIFY(std::holds_alternative<CustomerDetailsLoaded>(bloc().state()));
        QCOMPARE(std::get<CustomerDetailsLoaded>(bloc().state()).customer.debt, 30.0);
        for (const CustomersState &state : m_states->states()) {
            if (const auto *details = std::get_if<CustomerDetailsLoaded>(&state))
                QCOMPARE(details->customer.debt, 30.0);
        }
    }

    // A second delete while the first is on its way sends nothing: it would meet the customer in
    // the trash, and "الزبون غير موجود." would follow the success.
    void noSecondDeleteWhileOneIsOnItsWay()
    {
        const QString path = kPath + QStringLiteral("/4");
        Fault slow;
        slow.delayMs = 800;
        backend().script("DELETE", path, slow);
        bloc().add(DeleteCustomer{4});
        bloc().add(DeleteCustomer{4});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        int deletes = 0;
        for (const HttpRequest &request : backend().requests())
            deletes += request.method == "DELETE" && request.path == path;
        QCOMPARE(deletes, 1);
        for (const CustomersState &state : m_states->states())
            QVERIFY(!std::holds_alternative<CustomerActionFailure>(state));
        QCOMPARE(std::get<CustomerActionSuccess>(m_states->states()[0]).message, QStringLiteral("تم حذف الزبون بنجاح"));
        // once it has ended, a delete is taken again (here it meets the customer in the trash)
        m_states->clear();
        run(DeleteCustomer{4});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{failure}));
    }

    void messageTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString offline = QStringLiteral("تأكد من اتصالك بالإنترنت.");
        QTest::newRow("connection") << "Exception: Connection refused" << offline;
        QTest::newRow("timeout") << "Exception: Read TIMEOUT" << offline;
        QTest::newRow("socket") << "SocketException: broken pipe" << offline;
        QTest::newRow("not found") << "Exception: Customer Not Found" << QStringLiteral("الزبون غير موجود.");
        QTest::newRow("phone") << "Exception: The PHONE has already been taken." << QStringLiteral("رقم الهاتف مستخدم مسبقاً.");
        QTest::newRow("client's own message") << QStringLiteral("Exception: لا يوجد اتصال بالإنترنت ")
                                              << QStringLiteral("لا يوجد اتصال بالإنترنت ");
        QTest::newRow("every prefix goes") << "Exception: Exception: Boom" << "Boom";
    }

    void messageTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QCOMPARE(CustomersBloc::_handleErrorMessage(failure), message);
    }
};

QTEST_MAIN(TestCustomersBloc)
#include "tst_customers_bloc.moc"
