// The start's early token read (KeychainSecureStore::startEarly): made on the keyring thread
// before the application object exists, straight from the Secret Service, and handed to the first
// read of the same key instead of a second trip to the keyring. Against a real Secret Service, as
// tst_secure_storage (scripts/test runs one); entries go under a service name of their own.

#include "core/utils/app_exception.h"
#include "core/utils/secure_storage_helper.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <cstdio>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString testService = QStringLiteral("vortelan-early-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);

// What the helper program of the Secret Service client library does: the entry another start of
// this program would have written (the keychain library's attributes, kept as text).
bool secretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForStarted(10000))
        return false;
    tool.write(input);
    tool.closeWriteChannel();
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool g_stored = false;

// The same before the application object exists, where a QProcess has no event loop to lean on.
bool storeBeforeTheApplication()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    // the service name is this run's own letters and digits, the rest fixed text
    const QByteArray command = "secret-tool store --label=early-test user " + SecureStorageHelper::tokenKey.toUtf8()
                               + " server " + testService.toUtf8() + " type plaintext";
    FILE *tool = popen(command.constData(), "w");
    if (!tool)
        return false;
    const QByteArray secret = token.toUtf8();
    const bool written = fwrite(secret.constData(), 1, size_t(secret.size()), tool) == size_t(secret.size());
    return pclose(tool) == 0 && written;
}

} // namespace

class TestSecureStorageEarly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_stored) {
            if (qgetenv("CI") == "true")
                QFAIL("CI run but no Secret Service took the entry: run the tests through scripts/test");
            QSKIP("No usable Secret Service on the session bus (is gnome-keyring running and unlocked?)");
        }
    }

    void theFirstReadTakesTheEarlyAnswer()
    {
        auto store = std::make_unique<KeychainSecureStore>(testService, 5s);
        // the early read is the only one that asked the Secret Service
        QCOMPARE(awaitTask(store->read(SecureStorageHelper::tokenKey)), std::optional<QString>(token));
        QCOMPARE(KeychainSecureStore::directReadsForTesting(), 1);
        // later reads ask again, and see a change made meanwhile
        QVERIFY(secretTool({QStringLiteral("clear"), QStringLiteral("user"), SecureStorageHelper::tokenKey,
                            QStringLiteral("server"), testService}));
        QCOMPARE(awaitTask(store->read(SecureStorageHelper::tokenKey)), std::nullopt);
        QCOMPARE(KeychainSecureStore::directReadsForTesting(), 2);
    }

    void cleanupTestCase()
    {
        secretTool({QStringLiteral("clear"), QStringLiteral("server"), testService});
    }
};

int main(int argc, char **argv)
{
    // before the application object, as the program's main does
    g_stored = storeBeforeTheApplication();
    KeychainSecureStore::startEarly(SecureStorageHelper::tokenKey, testService);
    QCoreApplication app(argc, argv);
    TestSecureStorageEarly test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secure_storage_early.moc"
