#include "support/catalog_fixture.h"

#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "kit/bloc/bloc.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>

CatalogFixture::CatalogFixture(BackendFixture::Thread backendThread)
{
    QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("prefs/preferences.json"))));
    DatabaseHelper::resetForTesting();
    DatabaseHelper::setDirectoryForTesting(m_dir.filePath(QStringLiteral("support")));
    DatabaseHelper::setOldFileDirectoryForTesting(m_dir.filePath(QStringLiteral("none")));
    m_secure = MemorySecureStore::install();
    m_backend = std::make_unique<BackendFixture>(QString(), backendThread);
    m_secure->values.insert(QStringLiteral("secure_token"), QString::fromLatin1(m_backend->issueToken()));
    // short time-outs: a dropped connection must not keep a test waiting
    DioClient::instance().setTimeoutsForTesting({std::chrono::milliseconds(3000), std::chrono::milliseconds(3000),
                                                 std::chrono::milliseconds(3000)});
}

CatalogFixture::~CatalogFixture()
{
    m_backend.reset();
    // requests still open fail now that the back end is gone; let their waiting handlers end
    // (and deferred deletions run) before the cache goes
    for (int i = 0; i < 10; ++i)
        QTest::qWait(10);
    // a handler still writing to the cache on a loaded machine must end against this cache too
    if (!QTest::qWaitFor([] { return BlocBase::runningHandlers() == 0; }, 30000))
        qWarning("state holder handlers still running at the end of a test: %d", BlocBase::runningHandlers());
    // and a closed screen's own fetch may still be on its way or writing what it got to the cache
    if (!QTest::qWaitFor([] { return DioClient::requestsInFlight() == 0 && DatabaseHelper::operationsInFlight() == 0; },
                         30000))
        qWarning("requests or cache operations still running at the end of a test: %d, %d",
                 DioClient::requestsInFlight(), DatabaseHelper::operationsInFlight());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseHelper::resetForTesting();
    DatabaseHelper::setDirectoryForTesting({});
    DioClient::instance().setTimeoutsForTesting({});
    SecureStorageHelper::setStoreForTesting(nullptr);
}

void CatalogFixture::breakCache()
{
    // a plain file where the folder should be
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    file.close();
    DatabaseHelper::resetForTesting();
    DatabaseHelper::setDirectoryForTesting(blocker + QStringLiteral("/cache"));
}

void CatalogFixture::goOffline(const QString &path)
{
    Fault fault;
    fault.drop = true;
    for (const char *method : {"GET", "POST", "PUT", "DELETE"})
        backend().script(method, path, Fault::sticky(fault));
}
