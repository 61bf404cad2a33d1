/*
 * Drives sign-in and sign-out through the bloc and the repository against a test back end, and
 * checks what is left in the state, the preferences, the secure store and the local database. Each
 * test and each data row starts from a fresh temporary folder, an in-memory secure store and a
 * newly built back end, repository and bloc, which cleanup() takes down in reverse. A test usually
 * scripts a reply to /api/login, adds an event, waits in settle() and then compares the stores.
 * The helpers behind these stores are process-wide, so init() must point them at the new folder
 * before the bloc is used.
 */
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "support/backend_fixture.h"
#include "support/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

// The failure tests compare the whole AuthFailure state, so these texts must match the
// application's messages letter for letter.
const QString kCredentials = QStringLiteral("البريد الإلكتروني أو كلمة المرور غير صحيحة");
const QString kConnection = QStringLiteral("تأكد من اتصالك بالإنترنت أو أن السيرفر يعمل");
const QString kGeneric = QStringLiteral("حدث خطأ في تسجيل الدخول");

QByteArray loginReply(const nlohmann::json &reply)
{
    // In the braces used by the callers, a list made up only of pairs that start with a string
    // becomes a JSON object, and any other list an array.
    return QByteArray::fromStdString(reply.dump());
}

// Waits for the state holder to leave AuthLoading after an event.
void settle(AuthBloc &bloc)
{
    // Spins the event loop for up to ten seconds. It relies on add() having put the bloc into
    // AuthLoading already, otherwise it would return at once with the old state. A timeout marks
    // the test as failed but only leaves settle(), so the caller's next lines still run.
    QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<AuthLoading>(bloc.state()), 10000);
}

} // namespace

class TestAuth : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BackendFixture> m_backend;
    // Shared with the installed store, so tests can look at the saved values directly instead of
    // asking SecureStorageHelper.
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    std::unique_ptr<AuthRepository> m_repository;
    // Built on *m_repository, so it has to be destroyed before the repository.
    std::unique_ptr<AuthBloc> m_bloc;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The preferences come first and are waited for, so that nothing later in the set-up finds
        // them half loaded. The new folder also means no value from an earlier test is there.
        QCoro::waitFor(CacheHelper::init(m_dir->filePath(QStringLiteral("prefs/preferences.json"))));
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting(m_dir->filePath(QStringLiteral("support")));
        // A path inside the temporary folder that no test creates, so no old database file can
        // turn up there.
        DatabaseHelper::setOldFileDirectoryForTesting(m_dir->filePath(QStringLiteral("none")));
        m_secure = MemorySecureStore::install();
        m_backend = std::make_unique<BackendFixture>();
        // The client is the shared instance, while the repository and the bloc are new for each
        // test. They are made last because they use everything set up above.
        m_repository = std::make_unique<AuthRepository>(DioClient::instance());
        m_bloc = std::make_unique<AuthBloc>(*m_repository);
    }

    void cleanup()
    {
        // The users go before what they use: the bloc, then the repository, then the back end.
        // Resetting an empty pointer does nothing, so this also suits the tests that have already
        // closed the back end. The temporary folder stays until the next init() replaces it.
        m_bloc.reset();
        m_repository.reset();
        m_backend.reset();
        ApiEndpoints::setBaseUrlForTesting(QString());  // also after a test that closed its back end
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting({});
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    void signInStoresTheAccount()
    {
        m_bloc->add(LoginSubmitted{m_backend->backend().demoEmail(), m_backend->backend().demoPassword()});
        // Checked before the event loop has turned: the loading state is set within add() itself,
        // and settle() depends on that.
        QCOMPARE(m_bloc->state(), AuthState(AuthLoading{}));
        settle(*m_bloc);
        // Points into the bloc's own state and is null for any other state, so it may only be used
        // until the next event.
        const auto *success = std::get_if<AuthSuccess>(&m_bloc->state());
        QVERIFY(success);
        QVERIFY(!success->token.isEmpty());
        QCOMPARE(m_secure->values.value(QStringLiteral("secure_token")), success->token);
        QVERIFY(CacheHelper::getData(QStringLiteral("shop_id"))->is_number_integer());
        QVERIFY(!CacheHelper::getString(QStringLiteral("user_name"))->isEmpty());
        QVERIFY(!CacheHelper::getString(QStringLiteral("shop_name"))->isEmpty());
        // The flag is kept twice in different forms: as a JSON boolean in the preferences and as
        // the text "true" in the secure store.
        QVERIFY(*CacheHelper::getData(QStringLiteral("is_active")) == nlohmann::json(true));
        QCOMPARE(m_secure->values.value(QStringLiteral("is_active")), QStringLiteral("true"));
        QVERIFY(m_secure->values.contains(QStringLiteral("user_phone")));
        // The request carried the credentials exactly as typed.
        const auto request = m_backend->backend().lastRequestTo(QStringLiteral("/api/login"));
        QVERIFY(request);
        QCOMPARE(request->field(QStringLiteral("password")), m_backend->backend().demoPassword());
    }

    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("shopId");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("shopName");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QByteArray>("isActiveJson");
        QTest::addColumn<QString>("secureIsActive");

        // With no user object to read, the sign-in still succeeds on the token alone and each
        // field takes its default: shop id 0, an empty user name, the placeholder shop name and an
        // active shop.
        QTest::newRow("user not an object")
            << loginReply({{"token", "t1"}, {"user", "x"}}) << qint64(0) << QString() << QStringLiteral("بدون اسم")
            << QString() << QByteArray("true") << QStringLiteral("true");
        // An id sent as the text "12" is stored as the number 12, and a suspended shop does not
        // stop the sign-in: false is merely recorded.
        QTest::newRow("shop id as text, suspended")
            << loginReply({{"token", "t2"},
                           {"user", {{"name", "سامر"}, {"phone", "0999"},
                                     {"shop", {{"id", "12"}, {"name", "محل"}, {"is_active", false}}}}}})
            << qint64(12) << QStringLiteral("سامر") << QStringLiteral("محل") << QStringLiteral("0999")
            << QByteArray("false") << QStringLiteral("false");
        // A numeric token is accepted, null names count as missing, and the flag 1 is stored as it
        // came instead of being turned into true.
        QTest::newRow("numeric token, flag as 1, null name")
            << loginReply({{"token", 12345},
                           {"user", {{"name", nullptr}, {"shop", {{"id", 7}, {"name", nullptr}, {"is_active", 1}}}}}})
            << qint64(7) << QString() << QStringLiteral("بدون اسم") << QString() << QByteArray("1")
            << QStringLiteral("1");
    }

    void replyShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, shopId);
        QFETCH(QString, userName);
        QFETCH(QString, shopName);
        QFETCH(QString, phone);
        QFETCH(QByteArray, isActiveJson);
        QFETCH(QString, secureIsActive);

        Fault fault;
        // A Fault with status 200 is not an error but a way to choose the reply. It has to be
        // scripted before the event is added, and the credentials no longer matter then.
        fault.status = 200;
        fault.body = reply;
        m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
        m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
        settle(*m_bloc);
        QVERIFY(std::holds_alternative<AuthSuccess>(m_bloc->state()));
        QCOMPARE(*CacheHelper::getInt(QStringLiteral("shop_id")), shopId);
        QCOMPARE(*CacheHelper::getString(QStringLiteral("user_name")), userName);
        QCOMPARE(*CacheHelper::getString(QStringLiteral("shop_name")), shopName);
        QCOMPARE(m_secure->values.value(QStringLiteral("user_phone")), phone);
        // Compared as parsed JSON so that the type counts too: 1 and true are not equal here,
        // though both mean active.
        QVERIFY(*CacheHelper::getData(QStringLiteral("is_active")) == nlohmann::json::parse(isActiveJson.toStdString()));
        QCOMPARE(m_secure->values.value(QStringLiteral("is_active")), secureIsActive);
    }

    // A value the preferences store cannot hold is a false result of its save, not a failure of
    // the sign-in: the value is not stored and everything else is.
    void unstorablePreferenceValuesDoNotFailTheSignIn_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("missingKey");
        QTest::addColumn<QString>("secureIsActive");
        // The shop name is a list, so only shop_name is missing from the preferences afterwards.
        QTest::newRow("shop name a list")
            << loginReply({{"token", "t1"}, {"user", {{"name", "سامر"}, {"shop", {{"id", 3}, {"name", {"a", "b"}}, {"is_active", true}}}}}})
            << QStringLiteral("shop_name") << QStringLiteral("true");
        // The map cannot go into the preferences, but the secure store takes text and so holds its
        // JSON form.
        QTest::newRow("flag a map")
            << loginReply({{"token", "t2"}, {"user", {{"name", "سامر"}, {"shop", {{"id", 3}, {"name", "محل"}, {"is_active", {{"v", 1}}}}}}}})
            << QStringLiteral("is_active") << QStringLiteral(R"({"v":1})");
    }

    void unstorablePreferenceValuesDoNotFailTheSignIn()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, missingKey);
        QFETCH(QString, secureIsActive);
        Fault fault;
        fault.status = 200;
        fault.body = reply;
        m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
        m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
        settle(*m_bloc);
        const auto *success = std::get_if<AuthSuccess>(&m_bloc->state());
        // The message is fetched only when the state really is AuthFailure, because std::get
        // throws on any other alternative.
        QVERIFY2(success, std::holds_alternative<AuthFailure>(m_bloc->state())
                              ? qPrintable(std::get<AuthFailure>(m_bloc->state()).message) : "");
        QCOMPARE(m_secure->values.value(QStringLiteral("secure_token")), success->token);
        // The folder is new for each row, so an absent key means it was never written and not that
        // an older value was removed.
        QVERIFY(!CacheHelper::getData(missingKey));
        QCOMPARE(*CacheHelper::getInt(QStringLiteral("shop_id")), qint64(3));
        QCOMPARE(*CacheHelper::getString(QStringLiteral("user_name")), QStringLiteral("سامر"));
        QCOMPARE(m_secure->values.value(QStringLiteral("is_active")), secureIsActive);
    }

    void failureMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Status 422 with a message and 401 without one both lead to the credentials text.
        QTest::newRow("422 credentials") << 422 << QByteArray(R"({"message":"The provided credentials are incorrect."})") << kCredentials;
        QTest::newRow("401 without message") << 401 << QByteArray("{}") << kCredentials;
        // This row and "other message" share status 500 but expect different texts, so it is the
        // wording of the reply that makes it a connection problem.
        QTest::newRow("back end says connection") << 500 << QByteArray(R"({"message":"Database Connection refused"})") << kConnection;
        QTest::newRow("back end says timeout") << 504 << QByteArray(R"({"message":"Gateway Timeout"})") << kConnection;
        QTest::newRow("other message") << 500 << QByteArray(R"({"message":"boom"})") << kGeneric;
        // A reply with status 200 is still a failure when the token is absent or empty.
        QTest::newRow("no token") << 200 << QByteArray(R"({"user":{}})") << kGeneric;
        QTest::newRow("empty token") << 200 << QByteArray(R"({"token":""})") << kGeneric;
        // A body that is not JSON must end in the generic text as well, without upsetting the
        // sign-in in some other way.
        QTest::newRow("html page") << 502 << QByteArray("<html>down</html>") << kGeneric;
    }

    void failureMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);

        Fault fault;
        fault.status = status;
        fault.body = body;
        // The one HTML row is recognised by its first character and gets a matching content type;
        // the JSON rows keep the default of Fault.
        if (body.startsWith('<'))
            fault.contentType = "text/html";
        m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
        m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
        settle(*m_bloc);
        QCOMPARE(m_bloc->state(), AuthState(AuthFailure{expected}));
        // No failed attempt may leave a token behind, including the rows where the status was 200.
        QVERIFY(!m_secure->values.contains(QStringLiteral("secure_token")));
    }

    void noNetworkIsTheGenericMessage()
    {
        // Nothing listens there any more: connection refused. The address stays the closed one;
        // the built-in address may have a back end of scripts/run behind it.
        const QString closed = m_backend->backend().baseUrl();
        // The address was copied first because the back end object is gone after this line.
        m_backend.reset();
        ApiEndpoints::setBaseUrlForTesting(closed);
        m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
        settle(*m_bloc);
        // With no reply there is no message to go by, so the generic text is expected here and not
        // the connection one.
        QCOMPARE(m_bloc->state(), AuthState(AuthFailure{kGeneric}));
    }

    void failedStoreWriteRemovesTheToken()
    {
        // The preferences file's place is taken by a folder after start-up: every write fails.
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("prefs"))).removeRecursively());
        // A folder now stands under the file's own name, so the file can neither be written nor
        // replaced.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("prefs/preferences.json"))));
        m_bloc->add(LoginSubmitted{m_backend->backend().demoEmail(), m_backend->backend().demoPassword()});
        settle(*m_bloc);
        // Unlike a single value that cannot be stored, a failed write to the preferences file
        // fails the whole sign-in.
        QCOMPARE(m_bloc->state(), AuthState(AuthFailure{kGeneric}));
        // Looked up in the raw data and then through the helper, so neither the stored value nor a
        // remembered copy may survive.
        QVERIFY(!m_secure->values.contains(QStringLiteral("secure_token")));
        QVERIFY(!(QCoro::waitFor(SecureStorageHelper::getToken())).has_value());
    }

    void anotherShopEmptiesTheCache()
    {
        auto &db = DatabaseHelper::instance();
        // Signs in with a scripted reply that differs only in the shop id. The checks inside
        // return from the lambda alone, not from the test.
        auto signInAs = [&](int shopId) {
            Fault fault;
            fault.status = 200;
            fault.body = loginReply({{"token", "tok"}, {"user", {{"shop", {{"id", shopId}, {"name", "s"}}}}}});
            m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
            m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
            settle(*m_bloc);
            QVERIFY(std::holds_alternative<AuthSuccess>(m_bloc->state()));
        };
        signInAs(1);
        // Saved after shop 1 has signed in, so the cache already belongs to that shop. One
        // category and one report are stored so that both kinds of cached data are covered.
        QCoro::waitFor(db.saveCategories({CategoryModel::fromJson({{"id", 1}, {"name", "ألبسة"}})}, true));
        QCoro::waitFor(db.saveReport(QStringLiteral("dashboard_main_data"), nlohmann::json{{"x", 1}}));

        m_bloc->add(LogoutRequested{});
        settle(*m_bloc);
        signInAs(1);  // the same shop again: its cache stays
        // The category has come through both the sign-out and the second sign-in, so signing out
        // by itself does not empty the cache.
        QCOMPARE(QCoro::waitFor(db.getLocalCategories(1)).size(), size_t(1));

        m_bloc->add(LogoutRequested{});
        settle(*m_bloc);
        signInAs(2);
        // Shop 2 must find neither the category nor the report of shop 1.
        QCOMPARE(QCoro::waitFor(db.getLocalCategories(1)).size(), size_t(0));
        QVERIFY(!(QCoro::waitFor(db.getLocalReport(QStringLiteral("dashboard_main_data")))).has_value());
    }

    void anUnreadableCacheOwnerCountsAsAnotherShop()
    {
        auto &db = DatabaseHelper::instance();
        const auto signInAsShop1 = [&] {
            Fault fault;
            fault.status = 200;
            fault.body = loginReply({{"token", "tok"}, {"user", {{"shop", {{"id", 1}, {"name", "s"}}}}}});
            m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
            m_bloc->add(LoginSubmitted{QStringLiteral("a@b.c"), QStringLiteral("pw")});
            settle(*m_bloc);
            QVERIFY(std::holds_alternative<AuthSuccess>(m_bloc->state()));
        };
        signInAsShop1();
        QCoro::waitFor(db.saveCategories({CategoryModel::fromJson({{"id", 1}, {"name", "ألبسة"}})}, true));

        // The owner's row damaged behind the cache's back: 200,000 nested brackets.
        sqlite3 *raw = nullptr;
        // A second connection of its own to the same file, so that DatabaseHelper does not notice
        // the change.
        QCOMPARE(sqlite3_open(DatabaseHelper::filePath().toUtf8().constData(), &raw), SQLITE_OK);
        const std::string deep = std::string(200000, '[') + std::string(200000, ']');
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(raw, "UPDATE reports_cache SET data = ? WHERE key = 'cache_owner_shop_id'", -1, &update, nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and the length is passed so
        // that it need not search for the end.
        sqlite3_bind_text(update, 1, deep.data(), int(deep.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(update), SQLITE_DONE);
        // The statement is finalized before the connection is closed, since sqlite3_close refuses
        // while one is still open.
        sqlite3_finalize(update);
        // Exactly one row must have changed. This proves that the first sign-in wrote an owner
        // row; without it the rest would pass or fail for the wrong reason.
        QCOMPARE(sqlite3_changes(raw), 1);
        sqlite3_close(raw);

        m_bloc->add(LogoutRequested{});
        settle(*m_bloc);
        signInAsShop1();  // the owner cannot be told: the cache is emptied and claimed again
        QCOMPARE(QCoro::waitFor(db.getLocalCategories(1)).size(), size_t(0));
        // The row holds a plain 1 again, so the damaged text was replaced and the next sign-in can
        // tell the owner.
        QVERIFY(*QCoro::waitFor(db.getLocalReport(QStringLiteral("cache_owner_shop_id"))) == nlohmann::json(1));
    }

    void signOutOnline()
    {
        m_bloc->add(LoginSubmitted{m_backend->backend().demoEmail(), m_backend->backend().demoPassword()});
        settle(*m_bloc);
        QVERIFY(std::holds_alternative<AuthSuccess>(m_bloc->state()));
        m_bloc->add(LogoutRequested{});
        QCOMPARE(m_bloc->state(), AuthState(AuthLoading{}));
        settle(*m_bloc);
        QCOMPARE(m_bloc->state(), AuthState(AuthInitial{}));
        // When the back end answers, the secure store is emptied completely, the phone and the
        // flag included. The offline test below expects less.
        QVERIFY(m_secure->values.isEmpty());
        QVERIFY(!(CacheHelper::getData(QStringLiteral("shop_name"))).has_value());
        // The back end is told once, with no repeated request.
        QCOMPARE(m_backend->backend().requestCount(QStringLiteral("/api/logout")), 1);
    }

    void signOutOffline()
    {
        m_bloc->add(LoginSubmitted{m_backend->backend().demoEmail(), m_backend->backend().demoPassword()});
        settle(*m_bloc);
        // The back end goes away only after the sign-in, so the sign-out request meets a closed
        // address.
        m_backend.reset();
        m_bloc->add(LogoutRequested{});
        settle(*m_bloc);
        // Signing out has to end in the initial state even without an answer, so that a user who
        // is offline is not kept signed in.
        QCOMPARE(m_bloc->state(), AuthState(AuthInitial{}));
        QVERIFY(!(QCoro::waitFor(SecureStorageHelper::getToken())).has_value());
        QVERIFY(!(CacheHelper::getData(QStringLiteral("is_active"))).has_value());
        // Without the back end's answer only the token and the preferences go.
        QVERIFY(m_secure->values.contains(QStringLiteral("user_phone")));
        QVERIFY(m_secure->values.contains(QStringLiteral("is_active")));
    }
};

QTEST_MAIN(TestAuth)
#include "tst_auth.moc"
