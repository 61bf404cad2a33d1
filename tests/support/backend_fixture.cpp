#include "support/backend_fixture.h"

#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "kit/bloc/bloc.h"

#include <QDeadlineTimer>
#include <QTest>

#include <QtGlobal>

BackendFixture::BackendFixture(const QString &seedFile)
    : m_backend(std::make_unique<TestBackend>(seedFile))
{
    if (!m_backend->listen(0))
        qFatal("BackendFixture: the test back end could not listen on 127.0.0.1");
    ApiEndpoints::setBaseUrlForTesting(m_backend->baseUrl());
}

BackendFixture::~BackendFixture()
{
    ApiEndpoints::setBaseUrlForTesting(QString());
    m_backend.reset();
}

QString BackendFixture::url(const QString &path) const
{
    return m_backend->baseUrl() + path;
}

QByteArray BackendFixture::issueToken() const
{
    return m_backend->issueToken(1);
}

bool waitForAnswersHandled(const TestBackend &backend, const QString &path, int answers, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (backend.answeredCount(path) >= answers && DioClient::requestsInFlight() == 0
            && BlocBase::runningHandlers() == 0)
            return true;
        QTest::qWait(10);
    }
    return false;
}
