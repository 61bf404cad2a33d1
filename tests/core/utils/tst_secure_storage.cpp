// The secure store against a real Secret Service (gnome-keyring in a private D-Bus session, as
// scripts/test runs it). Entries go under a service name of their own, so a developer's real
// keyring entries of the application are never touched.

#include "core/utils/app_exception.h"
#include "core/utils/secure_storage_helper.h"
#include "support/await_task.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString testService = QStringLiteral("vortelan-test-%1").arg(QCoreApplication::applicationPid());

std::unique_ptr<KeychainSecureStore> makeStore()
{
    return std::make_unique<KeychainSecureStore>(testService, 5s);
}

// A second, independent view of the same entries: what another process start would read.
std::optional<QString> readDirectly(const QString &key)
{
    auto store = makeStore();
    return awaitTask(store->read(key));
}

void writeDirectly(const QString &key, const QString &value)
{
    auto store = makeStore();
    awaitTask(store->write(key, value));
}

bool ciRun()
{
    return qgetenv("CI") == "true";
}

// Stores an entry as another program would, with the keychain library's attributes (the key, the
// service and how the value is kept), through the Secret Service client library's own tool.
bool storeWithSecretTool(const QString &key, const QString &type, const QByteArray &secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=test entry"), QStringLiteral("user"), key,
                QStringLiteral("server"), testService, QStringLiteral("type"), type});
    if (!tool.waitForStarted(10000))
        return false;
    tool.write(secret);
    tool.closeWriteChannel();
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

class TestSecureStorage : public QObject
{
    Q_OBJECT

    bool m_serviceAvailable = false;

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            if (ciRun())
                QFAIL("CI run without a D-Bus session bus: run the tests through scripts/test");
            QSKIP("No D-Bus session bus: run inside dbus-run-session with an unlocked gnome-keyring "
                  "(scripts/test does this)");
        }
        // A probe write tells whether a Secret Service answers at all.
        try {
            writeDirectly(QStringLiteral("probe"), QStringLiteral("p"));
            auto store = makeStore();
            awaitTask(store->remove(QStringLiteral("probe")));
        } catch (const AppException &) {
            if (ciRun())
                QFAIL("CI run but no Secret Service answered: gnome-keyring must run unlocked in the "
                      "session (scripts/test starts it)");
            QSKIP("No usable Secret Service on the session bus (is gnome-keyring running and unlocked?)");
        }
        m_serviceAvailable = true;
    }

    void init()
    {
        SecureStorageHelper::setStoreForTesting(makeStore());
        awaitTask(SecureStorageHelper::clearAll());
        // Each test starts as a fresh process would: nothing known in memory.
        SecureStorageHelper::setStoreForTesting(makeStore());
    }

    void cleanupTestCase()
    {
        if (!m_serviceAvailable)
            return;
        try {
            SecureStorageHelper::setStoreForTesting(makeStore());
            awaitTask(SecureStorageHelper::clearAll());
        } catch (const AppException &) {
        }
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    void saveAndReadTheToken()
    {
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("tok-123")));
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("tok-123")));
        // It is in the keyring, not only in memory.
        QCOMPARE(readDirectly(QStringLiteral("secure_token")), std::optional<QString>(QStringLiteral("tok-123")));
        // A new start (fresh memory) reads it from the keyring.
        SecureStorageHelper::setStoreForTesting(makeStore());
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("tok-123")));
    }

    void valuesKeepEveryCharacter()
    {
        const QString value = QStringLiteral("أحمد \"x\" \\ \n ✓ %1").arg(QString(300, QLatin1Char('z')));
        awaitTask(SecureStorageHelper::saveData(QStringLiteral("user_phone"), value));
        QCOMPARE(awaitTask(SecureStorageHelper::getData(QStringLiteral("user_phone"))), std::optional<QString>(value));
        awaitTask(SecureStorageHelper::saveData(QStringLiteral("user_phone"), QString()));
        QCOMPARE(awaitTask(SecureStorageHelper::getData(QStringLiteral("user_phone"))), std::optional<QString>(QString()));
    }

    void absentKeysReadAsNone()
    {
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        QVERIFY(!awaitTask(SecureStorageHelper::getData(QStringLiteral("is_active"))).has_value());
        QVERIFY(!awaitTask(SecureStorageHelper::getData(QStringLiteral("never_written"))).has_value());
    }

    // A start reads what the keyring holds, whichever way the read goes (the Secret Service asked
    // directly, or the keychain library's job): the answer is the keychain library's own. Entries
    // kept as text are read directly; an entry kept in another form goes to the library.
    void readsAnswerAsTheKeychainLibraryDoes_data()
    {
        QTest::addColumn<QString>("type");          // how the entry is kept ("" = no entry)
        QTest::addColumn<QByteArray>("stored");     // what the keyring holds
        QTest::addColumn<QVariant>("expected");     // what a read yields (null = none)
        QTest::addColumn<bool>("direct");           // the Secret Service answered directly
        QTest::newRow("text") << QStringLiteral("plaintext") << QByteArray("tok-123")
                              << QVariant(QStringLiteral("tok-123")) << true;
        const QString arabic = QStringLiteral("أحمد \"x\" \\ \n ✓ %1").arg(QString(300, QLatin1Char('z')));
        QTest::newRow("Arabic, quotes, a line break, a long value")
            << QStringLiteral("plaintext") << arabic.toUtf8() << QVariant(arabic) << true;
        QTest::newRow("empty text") << QStringLiteral("plaintext") << QByteArray() << QVariant(QString()) << true;
        QTest::newRow("no entry") << QString() << QByteArray() << QVariant() << true;
        // the keychain library keeps binary values in base64 and reads them back decoded
        QTest::newRow("binary, kept in base64") << QStringLiteral("base64") << QByteArray("dG9rLWJpbg==")
                                                << QVariant(QStringLiteral("tok-bin")) << false;
    }

    void readsAnswerAsTheKeychainLibraryDoes()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);
        QFETCH(bool, direct);
        const QString key = QStringLiteral("secure_token");
        if (!type.isEmpty())
            QVERIFY(storeWithSecretTool(key, type, stored));
        const int directBefore = KeychainSecureStore::directReadsForTesting();
        const std::optional<QString> read = readDirectly(key);
        QCOMPARE(read.has_value(), !expected.isNull());
        if (read)
            QCOMPARE(*read, expected.toString());
        QCOMPARE(KeychainSecureStore::directReadsForTesting() - directBefore, direct ? 1 : 0);
        // the helper's token read agrees
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), read);
    }

    // A read issued while a write is still under way answers after it, with the written value.
    void aReadAfterAWriteSeesIt()
    {
        for (const QString &value : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto writer = makeStore();
            auto reader = makeStore();
            auto write = writer->write(QStringLiteral("user_phone"), value);
            auto read = reader->read(QStringLiteral("user_phone"));
            awaitTask(std::move(write));
            QCOMPARE(awaitTask(std::move(read)), std::optional<QString>(value));
        }
    }

    void deleteToken()
    {
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("t")));
        awaitTask(SecureStorageHelper::deleteToken());
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        QVERIFY(!readDirectly(QStringLiteral("secure_token")).has_value());
        // Deleting what is not there is no failure.
        awaitTask(SecureStorageHelper::deleteToken());
    }

    void clearAllRemovesEveryKey()
    {
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("t")));
        awaitTask(SecureStorageHelper::saveData(QStringLiteral("user_phone"), QStringLiteral("0991234567")));
        awaitTask(SecureStorageHelper::saveData(QStringLiteral("is_active"), QStringLiteral("false")));
        awaitTask(SecureStorageHelper::clearAll());
        for (const QString &key : SecureStorageHelper::knownKeys()) {
            QVERIFY2(!awaitTask(SecureStorageHelper::getData(key)).has_value(), qPrintable(key));
            QVERIFY2(!readDirectly(key).has_value(), qPrintable(key));
        }
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        // Clearing an empty store succeeds.
        awaitTask(SecureStorageHelper::clearAll());
    }

    void tokenIsReadOnceAndKeptInMemory()
    {
        writeDirectly(QStringLiteral("secure_token"), QStringLiteral("first"));
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("first")));
        // Changed behind the helper's back: the memory copy answers, no second keyring read.
        writeDirectly(QStringLiteral("secure_token"), QStringLiteral("changed elsewhere"));
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("first")));
        QCOMPARE(awaitTask(SecureStorageHelper::getData(QStringLiteral("secure_token"))),
                 std::optional<QString>(QStringLiteral("first")));
        // The copy follows the helper's own writes.
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("second")));
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("second")));
        awaitTask(SecureStorageHelper::saveData(QStringLiteral("secure_token"), QStringLiteral("third")));
        QCOMPARE(awaitTask(SecureStorageHelper::getToken()), std::optional<QString>(QStringLiteral("third")));
        QCOMPARE(readDirectly(QStringLiteral("secure_token")), std::optional<QString>(QStringLiteral("third")));
        awaitTask(SecureStorageHelper::deleteToken());
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        writeDirectly(QStringLiteral("secure_token"), QStringLiteral("again elsewhere"));
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
    }

    // The keyring's files hold the token encrypted; no file of this user holds it in clear.
    void tokenIsNotOnDiskInClear()
    {
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        awaitTask(SecureStorageHelper::saveToken(token));
        QCOMPARE(readDirectly(QStringLiteral("secure_token")), std::optional<QString>(token));
        const QStringList roots = {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)};
        for (const QString &root : roots) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.size() > 16 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                    continue;
                QVERIFY2(!file.readAll().contains(token.toUtf8()), qPrintable(file.fileName()));
            }
        }
    }

    // A job that outlives its time-out is a failure for the caller; its late finish harms nothing
    // (the job deletes itself and reaches no waiter).
    void jobsThatOutliveTheirTimeOutFail()
    {
        auto hasty = std::make_unique<KeychainSecureStore>(testService, 0ms);
        bool timedOut = false;
        try {
            awaitTask(hasty->write(QStringLiteral("user_phone"), QStringLiteral("late")));
        } catch (const AppException &e) {
            timedOut = true;
            QCOMPARE(e.message(), SecureStorageHelper::failureMessage());
        }
        if (!timedOut)
            QSKIP("The keyring answered within 0 ms; the time-out path was not taken");
        SecureStorageHelper::setStoreForTesting(std::make_unique<KeychainSecureStore>(testService, 0ms));
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        // Jobs run one after another, so this read comes after the late jobs have finished.
        (void)readDirectly(QStringLiteral("user_phone"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A write reported as failed (timed out) must not land later: the sign-in it belonged to was
    // shown as failed, and the next start must not open signed in without its preferences.
    void aWriteThatTimedOutLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("token") << QStringLiteral("secure_token");
        QTest::newRow("phone") << QStringLiteral("user_phone");
    }

    void aWriteThatTimedOutLeavesNothingBehind()
    {
        QFETCH(QString, key);
        auto hasty = std::make_unique<KeychainSecureStore>(testService, 0ms);
        bool timedOut = false;
        try {
            awaitTask(hasty->write(key, QStringLiteral("late")));
        } catch (const AppException &) {
            timedOut = true;
        }
        if (!timedOut)
            QSKIP("The keyring answered within 0 ms; the time-out path was not taken");
        QTRY_COMPARE_WITH_TIMEOUT(KeychainSecureStore::lateJobsForTesting(), 0, 30000);
        QVERIFY(!readDirectly(key).has_value());
    }

    // A write issued after the one that timed out decides the value.
    void aNewerWriteOutlivesTheLateOne()
    {
        auto hasty = std::make_unique<KeychainSecureStore>(testService, 0ms);
        auto late = hasty->write(QStringLiteral("secure_token"), QStringLiteral("late"));
        auto newer = SecureStorageHelper::saveToken(QStringLiteral("newer"));
        bool timedOut = false;
        try {
            awaitTask(std::move(late));
        } catch (const AppException &) {
            timedOut = true;
        }
        awaitTask(std::move(newer));
        if (!timedOut)
            QSKIP("The keyring answered within 0 ms; the time-out path was not taken");
        QTRY_COMPARE_WITH_TIMEOUT(KeychainSecureStore::lateJobsForTesting(), 0, 30000);
        QCOMPARE(readDirectly(QStringLiteral("secure_token")), std::optional<QString>(QStringLiteral("newer")));
    }

    void writesToOneKeyApplyInOrder()
    {
        // Issued together, awaited afterwards: the last one issued is what stays.
        auto a = SecureStorageHelper::saveData(QStringLiteral("user_phone"), QStringLiteral("1111111"));
        auto b = SecureStorageHelper::saveData(QStringLiteral("user_phone"), QStringLiteral("2222222"));
        auto c = SecureStorageHelper::saveData(QStringLiteral("user_phone"), QStringLiteral("3333333"));
        awaitTask(std::move(a));
        awaitTask(std::move(b));
        awaitTask(std::move(c));
        QCOMPARE(readDirectly(QStringLiteral("user_phone")), std::optional<QString>(QStringLiteral("3333333")));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
