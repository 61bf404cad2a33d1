// The API client's 401 and 403 handling against the test back end, with the real page stack
// (NavigatorFixture): the session dialog, the clean-up and when the caller hears of it.
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "support/memory_secure_store.h"
#include "core/utils/app_navigator.h"
#include "core/utils/cache_helper.h"
#include "support/api_call.h"
#include "support/backend_fixture.h"
#include "support/navigator_fixture.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using json = nlohmann::json;

// Makes Fault storable in a QVariant, which the fault column of forbiddenSuspendsTheAccount needs
// for addColumn and QFETCH. It has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Fault)

namespace {

const QString msgSuspended = QStringLiteral("تم إيقاف الحساب");
// The keys preferencesEmpty() looks up. signIn() saves four of them as preferences; user_phone it
// puts only in the secure store, so here that key merely guards against a stray value.
const QStringList preferenceKeys = {QStringLiteral("user_name"), QStringLiteral("shop_name"), QStringLiteral("shop_id"),
                                    QStringLiteral("user_phone"), QStringLiteral("is_active")};

// Builds a canned answer and leaves the other Fault fields at their defaults. Tests that send
// several requests to one path wrap the result in Fault::sticky; those that send a single request
// pass it as it is.
Fault reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = contentType;
    return fault;
}

// True only if none of the keys has a value. The negated form used in the tests therefore proves
// just that at least one preference is left, not that all of them are.
bool preferencesEmpty()
{
    for (const QString &key : preferenceKeys) {
        if (CacheHelper::getData(key))
            return false;
    }
    return true;
}

// A page stack whose dialog fails or is declined, for the paths the real dialog cannot take.
class ScriptedNavigator : public AppNavigator
{
public:
    enum class Dialog { Declines, Throws };
    explicit ScriptedNavigator(Dialog dialog) : m_dialog(dialog) {}

    bool hasPageStack() const override { return true; }
    // The co_return makes this a coroutine, so the exception is kept in the task and reaches
    // whoever awaits it instead of leaving the call itself. The counter goes up before the throw,
    // so failed dialogs are counted too.
    QCoro::Task<bool> showSessionExpiredDialog() override
    {
        ++dialogs;
        if (m_dialog == Dialog::Throws)
            throw std::runtime_error("dialog could not be shown");
        co_return false;
    }
    void showLoginAsOnlyPage() override { ++loginPages; }
    void popToFirst() override { ++popsToFirst; }

    // Call counters the tests compare with exact numbers, to show that a step ran once or not at
    // all.
    int dialogs = 0;
    int loginPages = 0;
    int popsToFirst = 0;

private:
    Dialog m_dialog;
};

} // namespace

class TestDioClientSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendFixture> m_server;
    // Shared with the installed secure store, so a test can read what the client stored or
    // removed, and can make writes fail through failWrites.
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    QTemporaryDir m_dir;
    QByteArray m_token;

    DioClient &client() { return DioClient::instance(); }
    TestBackend &backend() { return m_server->backend(); }

    // Fills both stores as after a sign-in. The secure store holds strings ("true") while the
    // preferences hold typed JSON values (true), and the 403 tests check each form. The secure
    // values go straight into the map, without passing through SecureStorageHelper. It needs
    // m_token and m_secure to be set already.
    void signIn()
    {
        m_secure->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_token));
        m_secure->values.insert(QStringLiteral("user_phone"), QStringLiteral("0933123456"));
        m_secure->values.insert(QStringLiteral("is_active"), QStringLiteral("true"));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), "أحمد")));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), "ماركت النور")));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_id"), 1)));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), true)));
    }

    // Adds a page on top of the one the fixture starts with, so one call gives a depth of 2 and
    // two calls a depth of 3.
    static void pushPage(NavigatorFixture &nav, const QString &name)
    {
        auto *page = new QWidget;
        page->setObjectName(name);
        nav.navigator()->push(page);  // nobody awaits this page's result
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends QStandardPaths to separate locations, away from the user's real
        // settings.
        QStandardPaths::setTestModeEnabled(true);
        // Without this, closing the last window or dialog in one test could quit the application
        // while later tests still need their event loops.
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_dir.isValid());
        // The preferences file lies in m_dir, which is a member so that the directory outlasts
        // every test in the class.
        QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
        m_server = std::make_unique<BackendFixture>();
    }

    // Gives each test the same start: no faults, no recorded requests, an active shop and a
    // signed-in user. The order matters at the end: the token and the fresh secure store must
    // exist, and old preferences must be gone, before signIn() fills them in.
    void init()
    {
        backend().clearFaults();
        backend().clearRequests();
        // Undoes the row of forbiddenSuspendsTheAccount that switches the shop off in the back end
        // shared by all tests.
        backend().shop().setActive(true);
        m_token = m_server->issueToken();
        m_secure = MemorySecureStore::install();
        QVERIFY(QCoro::waitFor(CacheHelper::clearAll()));
        signIn();
    }

    void cleanup()
    {
        // Some tests register a navigator that lives on their own stack. QtTest calls cleanup()
        // even after a failed check has left the test early, so no such pointer stays registered
        // for the next test.
        AppNavigator::setCurrent(nullptr);
    }

    void cleanupTestCase()
    {
        m_server.reset();
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    // ---- 401 --------------------------------------------------------------------------------

    void sessionExpiredCleansUpBeforeTheCallerHears()
    {
        NavigatorFixture nav;
        pushPage(nav, QStringLiteral("customers_page"));
        QCOMPARE(nav.navigator()->depth(), 2);
        backend().script("GET", QStringLiteral("/api/me"), reply(401, "{}"));

        // The defaults are the values that fail the checks below, so the test cannot pass if the
        // callback never fills the snapshot.
        struct Snapshot { bool tokenStored = true; bool prefsEmpty = false; bool onlyLogin = false; };
        Snapshot atCompletion;
        // The state is recorded inside the completion callback. Reading it only after the wait
        // would not show whether the clean-up came before or after the caller was told.
        const auto call = startApiCall(client().get(ApiEndpoints::me()), [&] {
            atCompletion = {m_secure->values.contains(SecureStorageHelper::tokenKey), preferencesEmpty(), nav.onlyPageIsLogin()};
        });

        QDialog *dialog = nav.waitForSessionDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("انتهت جلستك"));
        // While the dialog is open nothing is cleaned up and the caller still waits.
        QTest::qWait(20);
        QVERIFY(!call->done);
        QVERIFY(m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(!preferencesEmpty());

        QVERIFY(nav.confirmSessionDialog());
        QVERIFY(waitForApiCall(*call));
        // The body "{}" carries no message, so the caller gets the general text with the status
        // code.
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("خطأ في السيرفر: 401"));
        // By the time the caller heard of it, the session was gone and only the login page was left.
        QVERIFY(!atCompletion.tokenStored);
        QVERIFY(atCompletion.prefsEmpty);
        QVERIFY(atCompletion.onlyLogin);
        QVERIFY(!QCoro::waitFor(SecureStorageHelper::getToken()));
        QCOMPARE(nav.sessionDialogCount(), 1);
    }

    void concurrent401sShowOneDialog_data()
    {
        QTest::addColumn<int>("requests");
        // Two is the smallest case with one call held by the dialog and another passing it; with
        // ten, nine have to pass.
        QTest::newRow("two") << 2;
        QTest::newRow("ten") << 10;
    }

    void concurrent401sShowOneDialog()
    {
        QFETCH(int, requests);
        NavigatorFixture nav;
        backend().script("GET", QStringLiteral("/api/dashboard"),
                         Fault::sticky(reply(401, R"({"message":"Unauthenticated."})")));

        std::vector<std::shared_ptr<ApiCall>> calls;
        for (int i = 0; i < requests; ++i)
            calls.push_back(startApiCall(client().get(ApiEndpoints::dashboard())));

        QVERIFY(nav.waitForSessionDialog());
        // Every other 401 passes straight on while the one dialog is open.
        const auto doneCount = [&calls] {
            return int(std::count_if(calls.begin(), calls.end(), [](const auto &c) { return c->done; }));
        };
        // With ten requests this waits until nine are done. Which call is held back is not fixed,
        // so the loop below looks at done instead of at a position.
        QVERIFY(QTest::qWaitFor([&] { return doneCount() == requests - 1; }, 15000));
        for (const auto &call : calls) {
            if (call->done)
                QCOMPARE(call->message.value_or(QString()), QStringLiteral("Unauthenticated."));
        }
        QCOMPARE(nav.sessionDialogCount(), 1);
        // The nine or fewer calls that finished early must not have started the clean-up; it waits
        // for the confirmation.
        QVERIFY(m_secure->values.contains(SecureStorageHelper::tokenKey));

        QVERIFY(nav.confirmSessionDialog());
        QVERIFY(QTest::qWaitFor([&] { return doneCount() == requests; }, 15000));
        for (const auto &call : calls)
            QCOMPARE(call->message.value_or(QString()), QStringLiteral("Unauthenticated."));
        QCOMPARE(nav.sessionDialogCount(), 1);
        // One request per call: the client did not send any of them again after the 401.
        QCOMPARE(backend().requestCount(QStringLiteral("/api/dashboard")), requests);
        QVERIFY(!m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(nav.onlyPageIsLogin());
    }

    void realUnauthenticatedReply()
    {
        // No fault: the back end itself refuses a token it does not know.
        m_secure = MemorySecureStore::install();
        // Replaces the store that init() filled, so this token is its only entry. The preferences
        // from signIn() are still there.
        m_secure->values.insert(SecureStorageHelper::tokenKey, QStringLiteral("1|revoked"));
        NavigatorFixture nav;
        const auto call = startApiCall(client().get(ApiEndpoints::customers(), {{QStringLiteral("page"), 1}}));
        QVERIFY(nav.confirmSessionDialog());
        QVERIFY(waitForApiCall(*call));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("يجب تسجيل الدخول أولاً."));
        QVERIFY(!m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(nav.onlyPageIsLogin());
    }

    void cleanupFailureStillDeliversTheMessage()
    {
        NavigatorFixture nav;
        // Set after init(), so the user is signed in normally and only the clean-up meets the
        // failure.
        m_secure->failWrites = true;  // the token cannot be removed (nor anything written)
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(reply(401, R"({"message":"expired"})")));

        const auto first = startApiCall(client().get(ApiEndpoints::me()));
        QVERIFY(nav.confirmSessionDialog());
        QVERIFY(waitForApiCall(*first));
        QCOMPARE(first->message.value_or(QString()), QStringLiteral("expired"));
        // The rest of the clean-up still ran.
        QVERIFY(preferencesEmpty());
        QVERIFY(nav.onlyPageIsLogin());

        // The flag was cleared: the next 401 ends the session again, with a new dialog.
        const auto second = startApiCall(client().get(ApiEndpoints::me()));
        // Waiting for the count to reach 2 shows that a second dialog was opened, before anything
        // is confirmed.
        QVERIFY(QTest::qWaitFor([&] { return nav.sessionDialogCount() == 2; }, 15000));
        QVERIFY(nav.confirmSessionDialog());
        QVERIFY(waitForApiCall(*second));
        QCOMPARE(second->message.value_or(QString()), QStringLiteral("expired"));
    }

    void dialogClosedWithoutConfirmingCleansNothing()
    {
        NavigatorFixture nav;
        pushPage(nav, QStringLiteral("products_page"));
        backend().script("GET", QStringLiteral("/api/me"), reply(401, "{}"));
        const auto call = startApiCall(client().get(ApiEndpoints::me()));
        QVERIFY(nav.waitForSessionDialog());
        // Going back to the first page closes the navigator's dialogs without a result of true.
        nav.navigator()->popToFirst();
        QVERIFY(waitForApiCall(*call));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("خطأ في السيرفر: 401"));
        QVERIFY(m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(!preferencesEmpty());
        QVERIFY(!nav.onlyPageIsLogin());
    }

    void failedOrDeclinedDialog_data()
    {
        // The enum travels as an int, which needs no metatype declaration, and is cast back in the
        // test.
        QTest::addColumn<int>("behaviour");
        QTest::newRow("dialog declined") << int(ScriptedNavigator::Dialog::Declines);
        QTest::newRow("dialog throws") << int(ScriptedNavigator::Dialog::Throws);
    }

    void failedOrDeclinedDialog()
    {
        QFETCH(int, behaviour);
        ScriptedNavigator navigator(static_cast<ScriptedNavigator::Dialog>(behaviour));
        AppNavigator::setCurrent(&navigator);
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(reply(401, R"({"message":"x"})")));

        // The round number doubles as the expected total: one dialog after round 1, two after
        // round 2. The sticky fault answers both rounds with 401.
        for (int round = 1; round <= 2; ++round) {
            const auto call = runApiCall(client().get(ApiEndpoints::me()));
            QVERIFY(call->done);
            QCOMPARE(call->message.value_or(QString()), QStringLiteral("x"));
            // A second 401 gets its own dialog: the flag was cleared after the first.
            QCOMPARE(navigator.dialogs, round);
        }
        QCOMPARE(navigator.loginPages, 0);
        QVERIFY(m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(!preferencesEmpty());
    }

    void withoutPageStackCleansUpWithoutDialog()
    {
        // Holds because cleanup() clears the navigator after each test. With nobody to confirm a
        // dialog, the call has to finish by itself, and a 401 to the logout request ends the
        // session like any other.
        QVERIFY(!AppNavigator::current());
        backend().script("POST", QStringLiteral("/api/logout"), reply(401, "{}"));
        const auto call = runApiCall(client().post(ApiEndpoints::logout()));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("خطأ في السيرفر: 401"));
        QVERIFY(!m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(preferencesEmpty());
    }

    // ---- 403 --------------------------------------------------------------------------------

    void forbiddenSuspendsTheAccount_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Where this is false, the test suspends the shop in the back end and ignores the fault
        // column, which then holds only a default Fault.
        QTest::addColumn<bool>("useFault");
        QTest::addColumn<Fault>("fault");

        QTest::newRow("suspended shop, real route") << QByteArray("GET") << QStringLiteral("/api/products") << false << Fault{};
        QTest::newRow("403 with its own message") << QByteArray("GET") << QStringLiteral("/api/me") << true
                                                  << reply(403, R"({"message":"Your account is disabled"})");
        QTest::newRow("403 with an unreadable JSON body") << QByteArray("GET") << QStringLiteral("/api/me") << true
                                                          << reply(403, "{disabled");
        QTest::newRow("403 with an HTML page") << QByteArray("GET") << QStringLiteral("/api/me") << true
                                               << reply(403, "<h1>Forbidden</h1>", "text/html");
        QTest::newRow("403 to the sign-in") << QByteArray("POST") << QStringLiteral("/api/login") << true
                                            << reply(403, R"({"message":"blocked"})");
    }

    void forbiddenSuspendsTheAccount()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, useFault);
        QFETCH(Fault, fault);
        if (useFault)
            backend().script(method, path, fault);
        else
            backend().shop().setActive(false);

        NavigatorFixture nav;
        pushPage(nav, QStringLiteral("customers_page"));
        pushPage(nav, QStringLiteral("customer_details"));
        QCOMPARE(nav.navigator()->depth(), 3);

        const QString url = m_server->url(path);
        const auto call = runApiCall(method == "GET" ? client().get(url) : client().post(url, json{{"email", "a"}}));
        // The same fixed text is expected for every row, even where the reply says "Your account
        // is disabled". A 401 differs: there the server's own message reaches the caller.
        QCOMPARE(call->message.value_or(QString()), msgSuspended);
        const auto prefsFlag = CacheHelper::getData(QStringLiteral("is_active"));
        // Presence and type are checked first, because get<bool>() throws on a JSON value that is
        // not a boolean.
        QVERIFY(prefsFlag);
        QVERIFY(prefsFlag->is_boolean());
        QCOMPARE(prefsFlag->get<bool>(), false);
        QCOMPARE(m_secure->values.value(QStringLiteral("is_active")), QStringLiteral("false"));
        // The two pushed pages are gone, from a depth of 3 to 1, and the fixture's first page is
        // left rather than the login page.
        QCOMPARE(nav.navigator()->depth(), 1);
        QCOMPARE(nav.navigator()->top()->objectName(), QStringLiteral("home_placeholder"));
        QCOMPARE(nav.sessionDialogCount(), 0);
        // Nothing else was touched.
        QVERIFY(m_secure->values.contains(SecureStorageHelper::tokenKey));
        QVERIFY(CacheHelper::getData(QStringLiteral("user_name")));
    }

    void forbiddenWithFailingStores()
    {
        ScriptedNavigator navigator(ScriptedNavigator::Dialog::Declines);
        AppNavigator::setCurrent(&navigator);
        // Makes storing the flag in the secure store fail. The call must still deliver the
        // suspended message, return to the first page once and write the preference.
        m_secure->failWrites = true;
        backend().script("GET", QStringLiteral("/api/me"), reply(403, "{}"));
        const auto call = runApiCall(client().get(ApiEndpoints::me()));
        QCOMPARE(call->message.value_or(QString()), msgSuspended);
        QCOMPARE(navigator.popsToFirst, 1);
        // The preferences store was written although the secure one failed.
        QCOMPARE(CacheHelper::getData(QStringLiteral("is_active")).value_or(json()), json(false));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDioClientSession)
#include "tst_dio_client_session.moc"
