// The suppliers state holder against the test back end: where it differs from the customers'
// (no narrowing, the search text in the list, errors for every failure, no reload after a
// delete), its bodies, the drop of superseded searches and its message table.
#include "core/network/dio_client.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "support/json_checks.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QtTest>

using nlohmann::json;

namespace {

// The list lives at this path; a single supplier is addressed by appending its id, as in kPath +
// "/2".
const QString kPath = QStringLiteral("/api/suppliers");

// Names for the numbers that StateRecorder::kinds() returns, from initial = 0 to success = 5. The
// order has to match the recorder's numbering, so a state inserted or moved there must be moved
// here too. The enum is unscoped so that its values convert to std::size_t in the expected lists.
enum Kind { initial, loading, loaded, error, details, success };

} // namespace

// Each test drives the state holder with events and then compares three things: the kinds of the
// states recorded, the content of the current state, and the requests that reached the back end.
// All objects are rebuilt for each test function and data row, so the seeded suppliers are back
// each time.
class TestSuppliersBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<SuppliersRepository> m_repository;
    std::unique_ptr<SuppliersBloc> m_bloc;
    std::unique_ptr<StateRecorder<SuppliersBloc>> m_states;

    SuppliersBloc &bloc() { return *m_bloc; }
    TestBackend &backend() { return m_shop->backend(); }
    // Asks BlocBase, not m_bloc, so the answer is about running handlers in general and needs no
    // instance.
    static bool idle() { return BlocBase::runningHandlers() == 0; }

    // Sends one event and returns when its handler has finished, so the recorded states are
    // complete. The wait tests idle() at once, which relies on add() having counted the handler as
    // running before it returns. Tests of overlapping events call add() directly instead.
    void run(SuppliersEvent event)
    {
        bloc().add(std::move(event));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    // Any other state fails the test function; an empty list stands in, so the checks after it
    // fail too instead of the program ending.
    const SuppliersLoaded &loadedState()
    {
        // Static because the function returns a reference: a local object would be gone by the
        // time the caller reads it.
        static const SuppliersLoaded none{};
        const auto *l = std::get_if<SuppliersLoaded>(&bloc().state());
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
        m_repository = std::make_unique<SuppliersRepository>(DioClient::instance());
        m_bloc = std::make_unique<SuppliersBloc>(*m_repository);
        // The recorder is attached before any event is sent, so it sees the first state a handler
        // publishes.
        m_states = std::make_unique<StateRecorder<SuppliersBloc>>(*m_bloc);
    }

    void cleanup()
    {
        // Handlers still waiting for a reply use the state holder and its repository, so they must
        // finish before either is destroyed. The recorder goes first because it was built on the
        // state holder.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        m_states.reset();
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    void aSearchShowsWhatCameBack()
    {
        // the back end's answer is shown as it came, not narrowed again
        m_shop->answerOnce(kPath, R"({"data": [{"id": 1, "name": "شركة"}, {"id": 2, "name": "مؤسسة"}]})");
        // Neither name contains "abc", so a second filter on the client would leave an empty list
        // here.
        run(LoadSuppliers{QStringLiteral("abc")});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().suppliers.size(), 2u);
        QCOMPARE(loadedState().searchQuery, QStringLiteral("abc"));
        QVERIFY(!loadedState().hasMore);
    }

    void nextPages()
    {
        // 25 suppliers: two full pages, then five
        for (int i = 0; i < 13; ++i)
            backend().shop().insert("suppliers", {{"name", "مورد " + std::to_string(i)}, {"balance", 0.0}});
        run(LoadSuppliers{});
        QVERIFY(loadedState().hasMore);
        m_states->clear();
        bloc().add(LoadMoreSuppliers{});
        // Had the second event been queued instead, the list would hold 25 suppliers and two
        // loaded states would have been recorded.
        bloc().add(LoadMoreSuppliers{});  // ignored while the first runs
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // nothing is published before the page arrives
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loaded}));
        QCOMPARE(loadedState().suppliers.size(), 20u);
        QCOMPARE(loadedState().currentPage, 2);
        run(LoadMoreSuppliers{});
        QCOMPARE(loadedState().suppliers.size(), 25u);
        QVERIFY(!loadedState().hasMore);
        m_states->clear();
        // With hasMore false the event is dropped without any state, not even the same list again.
        run(LoadMoreSuppliers{});
        QVERIFY(m_states->states().empty());
    }

    void aFailedNextPageShowsTheSameListAgain()
    {
        // Without a working cache the offline request below has nothing local to fall back on, so
        // it has to fail.
        m_shop->breakCache();
        run(LoadSuppliers{});
        // A copy, not a reference: loadedState() points into the current state, which the next
        // event replaces. The copy is what the list after the error is compared with.
        const SuppliersLoaded before = loadedState();
        m_states->clear();
        m_shop->goOffline(kPath);
        run(LoadMoreSuppliers{});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{error, loaded}));
        QCOMPARE(std::get<SuppliersLoaded>(m_states->last()), before);
    }

    void supersededAnswersAreDropped()
    {
        Fault slow;
        // The delay holds back an answer so that the searches overlap. Three events must leave a
        // single loading and a single loaded state, the latter for the last text typed.
        slow.delayMs = 1500;
        backend().script("GET", kPath, slow);
        bloc().add(LoadSuppliers{QStringLiteral("ش")});
        bloc().add(LoadSuppliers{QStringLiteral("شر")});
        bloc().add(LoadSuppliers{QStringLiteral("شركة")});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().searchQuery, QStringLiteral("شركة"));
    }

    // Create and update send five keys, the balance as a double; the success texts end in a blank.
    void changes_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("message");
        QTest::newRow("create") << true << 0.0 << QStringLiteral("تم إضافة المورد بنجاح ");
        QTest::newRow("update, whole balance") << false << -250.0 << QStringLiteral("تم تعديل بيانات المورد بنجاح ");
        QTest::newRow("update, -150.75") << false << -150.75 << QStringLiteral("تم تعديل بيانات المورد بنجاح ");
    }

    void changes()
    {
        QFETCH(bool, create);
        QFETCH(double, balance);
        QFETCH(QString, message);
        const QString name = QStringLiteral("شركة الأمل");
        if (create) {
            run(CreateSupplier{name, QStringLiteral("0933000111"), QStringLiteral("أبو سمير"), QString(), balance});
        } else {
            // An update sends the balance the back end holds, so it is set to the row's value
            // first. Otherwise the -250.0 row would send the seeded -150.75.
            backend().shop().update("suppliers", 2, {{"balance", balance}});
            run(UpdateSupplier{2, name, QString(), QString(), QStringLiteral("حلب"), balance});
        }
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, success}));
        QCOMPARE(std::get<SupplierActionSuccess>(bloc().state()).message, message);
        const auto request = backend().lastRequestTo(create ? kPath : kPath + QStringLiteral("/2"));
        QVERIFY(request && request->jsonBody());
        const json body = *request->jsonBody();
        QCOMPARE(body.size(), 5u);
        // Fields left empty in the form are still sent, as empty strings and not as null or
        // missing keys.
        for (const char *key : {"name", "contact_name", "phone", "address"})
            QVERIFY(fieldOf(body, key).is_string());
        // The type needs its own check because json compares numbers by value: -250 and -250.0 are
        // equal below, yet just the second is a float.
        QVERIFY(fieldOf(body, "balance").is_number_float());
        QCOMPARE(fieldOf(body, "balance"), json(balance));
    }

    void failuresAreErrors()
    {
        // No failure is scripted here: the back end itself refuses the phone number, as another
        // supplier already has it.
        run(CreateSupplier{QStringLiteral("مكرر"), QStringLiteral("0921495625"), QString(), QString(), 0.0});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error}));
        QCOMPARE(std::get<SuppliersError>(bloc().state()).message, QStringLiteral("رقم الهاتف مستخدم لمورد آخر."));

        m_states->clear();
        Fault missing;
        missing.status = 404;
        missing.body = R"({"message": "Supplier not found."})";
        backend().script("DELETE", kPath + QStringLiteral("/999"), missing);
        run(DeleteSupplier{999});
        // A delete publishes no loading state, so a failed one leaves the error alone.
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{error}));
        QCOMPARE(std::get<SuppliersError>(bloc().state()).message, QStringLiteral("المورد غير موجود."));
    }

    void deletingPublishesOnlyTheSuccess()
    {
        run(LoadSupplierDetails{3});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, details}));
        m_states->clear();
        run(DeleteSupplier{3});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success}));
        const QString text = std::get<SupplierActionSuccess>(bloc().state()).message;
        // 20 characters of text, counting the blank at the end, and then U+FE0F, a variation
        // selector that can't be seen in the string. The last character is compared by its code
        // for that reason.
        QCOMPARE(text.size(), 21);
        QVERIFY(text.startsWith(QStringLiteral("تم حذف المورد بنجاح ")));
        QCOMPARE(text.back(), QChar(0xFE0F));
        // The details and the delete go to kPath + "/3", so any request to kPath itself would be a
        // reload of the list.
        QCOMPARE(backend().requestCount(kPath), 0);  // no reload of its own
    }

    // The update sends the balance the back end has just before it, not the one the form was
    // opened with: a payment recorded meanwhile (here or on another machine) stays.
    void anUpdateSendsTheBalanceReadJustBefore()
    {
        backend().shop().update("suppliers", 2, {{"balance", -90.25}});  // paid since the form opened at -150.75
        run(UpdateSupplier{2, QStringLiteral("مؤسسة الشام"), QString(), QString(), QString(), -150.75});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, success}));
        const auto request = backend().lastRequestTo(kPath + QStringLiteral("/2"));
        // The balance is read through the same path, so the method is checked to make sure that
        // the last request there is the update and not the read.
        QVERIFY(request && request->method == "PUT" && request->jsonBody());
        QCOMPARE(fieldOf(*request->jsonBody(), "balance"), json(-90.25));
        QCOMPARE(fieldOf(backend().shop().find("suppliers", 2).value_or(json()), "balance"), json(-90.25));

        // the body keeps its keys in the order written
        const QByteArray body = request->body;
        // Starting at -1 lets the first key match at any position. A missing key also gives -1,
        // which is never greater than at, so absence fails just like a wrong order.
        qsizetype at = -1;
        for (const char *key : {"\"name\"", "\"contact_name\"", "\"phone\"", "\"address\"", "\"balance\""}) {
            const qsizetype next = body.indexOf(key);
            QVERIFY2(next > at, body.constData());
            at = next;
        }

        // without the supplier at hand, nothing is sent
        m_states->clear();
        m_shop->breakCache();
        m_shop->goOffline(kPath + QStringLiteral("/2"));
        // The successful update above left a PUT in the log, which would fail the loop below if it
        // stayed.
        backend().clearRequests();
        run(UpdateSupplier{2, QStringLiteral("مؤسسة الشام"), QString(), QString(), QString(), -150.75});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error}));
        // Other methods are allowed, since the attempt to read the balance is itself a request.
        for (const HttpRequest &sent : backend().requests())
            QVERIFY(sent.method != "PUT");
    }

    void anOlderDetailsReplyIsDropped()
    {
        const QString path = kPath + QStringLiteral("/2");
        // The first reply carries -130.0 and comes 1.5 seconds late, while the shop now holds
        // -30.0. The two values tell which reply a state came from.
        Fault late = Fault::reply(R"({"data": {"id": 2, "name": "مؤسسة الشام", "balance": -130.0}})");
        late.delayMs = 1500;
        backend().script("GET", path, late);
        backend().shop().update("suppliers", 2, {{"balance", -30.0}});
        bloc().add(LoadSupplierDetails{2});
        // The first request has to be at the back end before the second is added. Otherwise the
        // second could pick up the delayed reply, or the first might never be sent.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(path), 1, 10000);
        bloc().add(LoadSupplierDetails{2});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(backend().requestCount(path), 2);
        QVERIFY(std::holds_alternative<SupplierDetailsLoaded>(bloc().state()));
        QCOMPARE(std::get<SupplierDetailsLoaded>(bloc().state()).supplier.balance, -30.0);
        // The final state alone isn't enough: the old balance could have been shown for a moment
        // before or after the right one, so each details state recorded is checked.
        for (const SuppliersState &state : m_states->states()) {
            if (const auto *details = std::get_if<SupplierDetailsLoaded>(&state))
                QCOMPARE(details->supplier.balance, -30.0);
        }
    }

    // The 800 ms delay keeps the first delete under way while the second event arrives. The second
    // must be dropped entirely: one request, one success state and one deleteFinished signal,
    // whose argument is true.
    void noSecondDeleteWhileOneIsOnItsWay()
    {
        const QString path = kPath + QStringLiteral("/3");
        Fault slow;
        slow.delayMs = 800;
        backend().script("DELETE", path, slow);
        QSignalSpy finished(&bloc(), &SuppliersBloc::deleteFinished);
        bloc().add(DeleteSupplier{3});
        bloc().add(DeleteSupplier{3});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        int deletes = 0;
        for (const HttpRequest &request : backend().requests())
            deletes += request.method == "DELETE" && request.path == path;
        QCOMPARE(deletes, 1);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success}));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
    }

    void messageTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString offline = QStringLiteral("تأكد من اتصالك بالإنترنت.");
        // The upper case shows that the keyword is found whatever its case.
        QTest::newRow("connection") << "Exception: CONNECTION reset" << offline;
        QTest::newRow("timeout") << "Exception: timeout" << offline;
        // "socket" is not among the words that mean offline, so the text passes through with just
        // the "Exception: " prefix removed.
        QTest::newRow("no socket rule") << "Exception: socket closed" << "socket closed";
        QTest::newRow("not found") << "Exception: Supplier not found" << QStringLiteral("المورد غير موجود.");
        // The word "phone" is enough to pick the message about a number in use; the rest of the
        // text doesn't matter.
        QTest::newRow("phone") << "Exception: Phone taken" << QStringLiteral("رقم الهاتف مستخدم لمورد آخر.");
        // A text that matches no keyword is kept as it is, so messages already written for the
        // user survive without the prefix.
        QTest::newRow("client's own message") << QStringLiteral("Exception: انتهت مهلة الاتصال")
                                              << QStringLiteral("انتهت مهلة الاتصال");
    }

    void messageTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QCOMPARE(SuppliersBloc::_handleError(failure), message);
    }
};

QTEST_MAIN(TestSuppliersBloc)
#include "tst_suppliers_bloc.moc"
