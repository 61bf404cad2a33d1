#pragma once

#include "test_backend/test_backend.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Starts the test back end in process on a free 127.0.0.1 port and points every ApiEndpoints
// address at it; the destructor stops it and restores the built-in address.
class BackendFixture
{
public:
    explicit BackendFixture(const QString &seedFile = {});
    ~BackendFixture();
    BackendFixture(const BackendFixture &) = delete;
    BackendFixture &operator=(const BackendFixture &) = delete;

    TestBackend &backend() const { return *m_backend; }
    TestBackend *operator->() const { return m_backend.get(); }

    // The back end's address followed by `path` ("/api/me").
    QString url(const QString &path) const;
    // A bearer token the back end accepts for the demo user (issued directly, no request).
    QByteArray issueToken() const;

private:
    std::unique_ptr<TestBackend> m_backend;
};

// Waits until the back end has written `answers` answers to `path` (a delayed one counts once
// its delay is over) and the program has handled them: no request in flight, no state-holder
// handler running. A test of a dropped late answer asserts only after this, so it cannot pass
// before the late answer came.
bool waitForAnswersHandled(const TestBackend &backend, const QString &path, int answers, int timeoutMs = 15000);
