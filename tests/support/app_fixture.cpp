#include "support/app_fixture.h"

#include "app/app_root.h"
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "kit/bloc/bloc.h"

#include <QCoro/QCoroTask>
#include <QTest>

AppTestEnvironment::AppTestEnvironment()
{
    if (!sl.isRegistered<AuthRepository>()) {
        sl.resetForTesting();
        QCoro::waitFor(initServiceLocator());
    }
    QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
    m_secure = MemorySecureStore::install();
    // a cache of this test's own, never the user's
    DatabaseHelper::resetForTesting();
    DatabaseHelper::setDirectoryForTesting(m_dir.filePath(QStringLiteral("support")));
    DatabaseHelper::setOldFileDirectoryForTesting(m_dir.filePath(QStringLiteral("no-old-file")));
}

AppTestEnvironment::~AppTestEnvironment()
{
    // Windows closed by the test are deleted later; let that happen while the stores still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Screens start fetches of their own (the shell's dashboard, the greeting's profile); they
    // finish against the stores of this test, not the next one's, and none is left to leak.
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
    DatabaseHelper::setOldFileDirectoryForTesting({});
    SecureStorageHelper::setStoreForTesting(nullptr);
}

std::unique_ptr<QMainWindow> openAppWindow(AppRoot *&root, int width, int height)
{
    auto window = std::make_unique<QMainWindow>();
    window->resize(width, height);
    root = new AppRoot;
    window->setCentralWidget(root);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the test window did not become active");
    return window;
}
