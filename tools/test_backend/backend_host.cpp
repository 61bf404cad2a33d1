/*
 * Runs the test back end on its own thread: the object is created, used and deleted there through
 * run(), which blocks the caller until the work is done.
 */
#include "test_backend/backend_host.h"

BackendHost::BackendHost(const QString &seedFile)
{
    m_thread.setObjectName(QStringLiteral("test back end"));
    m_thread.start();
    // The context must live on the started thread before the first run(), since a blocking queued
    // call to the caller's own thread deadlocks. For the same reason, work must not call run()
    // again.
    m_context.moveToThread(&m_thread);
    run([this, seedFile] {
        m_backend = new TestBackend(seedFile);
        m_listening = m_backend->listen();
        m_baseUrl = m_backend->baseUrl();
        m_demoEmail = m_backend->demoEmail();
        m_demoPassword = m_backend->demoPassword();
    });
}

BackendHost::~BackendHost()
{
    run([this] { delete m_backend; });
    m_thread.quit();
    m_thread.wait();
}

void BackendHost::run(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
}
