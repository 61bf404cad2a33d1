// The secure store with no Secret Service at all: the session bus address leads nowhere and
// there is no display to autolaunch one. Every operation must fail promptly (reads as none,
// writes and removals with the user's message), and nothing may be written in clear instead.

#include "core/utils/app_exception.h"
#include "core/utils/secure_storage_helper.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// Made at run time, so the only copies are the ones this run writes.
const QString secret = QUuid::createUuid().toString(QUuid::WithoutBraces);

QTemporaryDir *home = nullptr;

// Every file below `root` that holds `needle` in any of the usual encodings.
QStringList filesHolding(const QString &root, const QString &needle)
{
    const QList<QByteArray> forms = {
        needle.toUtf8(),
        QByteArray(reinterpret_cast<const char *>(needle.utf16()), needle.size() * 2),
        needle.toUtf8().toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals),
    };
    QStringList hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &form : forms) {
            if (bytes.contains(form)) {
                hits << path;
                break;
            }
        }
    }
    return hits;
}

} // namespace

class TestSecureStorageNoService : public QObject
{
    Q_OBJECT

    template<typename Task>
    void expectFailure(Task &&task, const char *what)
    {
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(std::forward<Task>(task));
            QFAIL(qPrintable(QStringLiteral("%1 succeeded without a Secret Service").arg(QLatin1String(what))));
        } catch (const AppException &e) {
            QCOMPARE(e.message(), SecureStorageHelper::failureMessage());
        }
        qInfo("%s failed after %lld ms", what, clock.elapsed());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The production store, as the application uses it.
        SecureStorageHelper::setStoreForTesting(nullptr);
    }

    void writesAndRemovalsFail()
    {
        expectFailure(SecureStorageHelper::saveToken(secret), "saveToken");
        expectFailure(SecureStorageHelper::saveData(QStringLiteral("user_phone"), secret), "saveData");
        expectFailure(SecureStorageHelper::saveData(QStringLiteral("is_active"), QStringLiteral("false")), "saveData");
        expectFailure(SecureStorageHelper::deleteToken(), "deleteToken");
        expectFailure(SecureStorageHelper::clearAll(), "clearAll");
    }

    void readsAreNone()
    {
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
        QVERIFY(!awaitTask(SecureStorageHelper::getData(QStringLiteral("user_phone"))).has_value());
        QVERIFY(!awaitTask(SecureStorageHelper::getData(QStringLiteral("secure_token"))).has_value());
    }

    void failedSaveIsNotKeptInMemory()
    {
        SecureStorageHelper::setStoreForTesting(nullptr);
        try {
            awaitTask(SecureStorageHelper::saveToken(secret));
        } catch (const AppException &) {
        }
        QVERIFY(!awaitTask(SecureStorageHelper::getToken()).has_value());
    }

    void nothingWasWrittenInClear()
    {
        const QStringList hits = filesHolding(home->path(), secret);
        QVERIFY2(hits.isEmpty(), qPrintable(hits.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    // Before anything touches D-Bus: no reachable session bus, no display to autolaunch one, and
    // every per-user folder inside a scratch home, which the last test searches.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    home = &scratch;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + scratch.filePath(QStringLiteral("no-such-bus")).toUtf8());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("HOME", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_STATE_HOME", scratch.filePath(QStringLiteral("state")).toUtf8());

    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Vortelan"));
    app.setApplicationName(QStringLiteral("Vortelan"));
    TestSecureStorageNoService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secure_storage_no_service.moc"
