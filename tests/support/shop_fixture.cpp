/*
 * Gives a test a signed-in shop and the means to make its cache or its back end fail. The
 * constructor builds the environment, then the back end, and stores a token that back end issued,
 * so requests go out signed in. The destructor waits for running handlers and then takes both down
 * in reverse order.
 */
#include "support/shop_fixture.h"

#include "core/local_db/database_helper.h"
#include "core/network/dio_client.h"
#include "core/utils/secure_storage_helper.h"
#include "kit/bloc/bloc.h"

#include <QFile>
#include <QTest>

ShopFixture::ShopFixture()
{
    m_env = std::make_unique<AppTestEnvironment>();
    m_backend = std::make_unique<BackendFixture>();
    m_env->secure()->values.insert(SecureStorageHelper::tokenKey, QString::fromLatin1(m_backend->issueToken()));
    // a dropped connection must not keep a test waiting
    DioClient::instance().setTimeoutsForTesting({std::chrono::milliseconds(3000), std::chrono::milliseconds(3000),
                                                 std::chrono::milliseconds(3000)});
}

ShopFixture::~ShopFixture()
{
    // handlers still waiting for the back end finish against this test's stores, before it goes
    if (!QTest::qWaitFor([] { return BlocBase::runningHandlers() == 0; }, 30000))
        qWarning("state holder handlers still running at the end of a test: %d", BlocBase::runningHandlers());
    m_backend.reset();
    DioClient::instance().setTimeoutsForTesting({});
    m_env.reset();
}

void ShopFixture::breakCache()
{
    // a plain file where the folder should be
    const QString blocker = m_env->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    file.close();
    DatabaseHelper::resetForTesting();
    // The path lies below a plain file, so making the folder fails even for root, which a
    // write-protected folder would not ensure.
    DatabaseHelper::setDirectoryForTesting(blocker + QStringLiteral("/cache"));
}

void ShopFixture::goOffline(const QString &path)
{
    Fault fault;
    fault.drop = true;
    // A script holds for one method, so the path needs a sticky one for each of the four.
    for (const char *method : {"GET", "POST", "PUT", "DELETE"})
        backend().script(method, path, Fault::sticky(fault));
}

void ShopFixture::answerOnce(const QString &path, const QByteArray &body)
{
    Fault fault;
    fault.status = 200;
    fault.body = body;
    backend().script("GET", path, fault);
}
