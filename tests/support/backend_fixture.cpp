/*
 * Starts a test back end, on the calling thread or through a host with a thread of its own, and
 * points ApiEndpoints at it for the fixture's lifetime. Both cases meet in m_backend and
 * m_baseUrl, so only run() has to tell them apart.
 */
#include "support/backend_fixture.h"

#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "kit/bloc/bloc.h"
#include "test_backend/backend_host.h"

#include <QDeadlineTimer>
#include <QTest>

#include <QtGlobal>

BackendFixture::BackendFixture(const QString &seedFile, Thread thread)
{
    bool listening = false;
    if (thread == Thread::own) {
        m_host = std::make_unique<BackendHost>(seedFile);
        m_backend = &m_host->backend();
        listening = m_host->listening();
        m_baseUrl = m_host->baseUrl();
    } else {
        m_own = std::make_unique<TestBackend>(seedFile);
        m_backend = m_own.get();
        listening = m_own->listen(0);
        m_baseUrl = m_own->baseUrl();
    }
    if (!listening)
        qFatal("BackendFixture: the test back end could not listen on 127.0.0.1");
    ApiEndpoints::setBaseUrlForTesting(m_baseUrl);
}

BackendFixture::~BackendFixture()
{
    ApiEndpoints::setBaseUrlForTesting(QString());
    m_backend = nullptr;
    m_own.reset();
    m_host.reset();
}

void BackendFixture::run(const std::function<void()> &work) const
{
    if (m_host)
        m_host->run(work);
    else
        work();
}

QString BackendFixture::url(const QString &path) const
{
    return m_baseUrl + path;
}

QByteArray BackendFixture::issueToken() const
{
    QByteArray token;
    // Goes through run() so the token is made on the back end's thread; capturing the local by
    // reference relies on run() waiting for the work.
    run([this, &token] { token = m_backend->issueToken(1); });
    return token;
}

bool waitForAnswersHandled(const TestBackend &backend, const QString &path, int answers, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // All three must hold in the same pass: an answer already written can still be on its way
        // through the client or a handler.
        if (backend.answeredCount(path) >= answers && DioClient::requestsInFlight() == 0
            && BlocBase::runningHandlers() == 0)
            return true;
        QTest::qWait(10);
    }
    return false;
}
