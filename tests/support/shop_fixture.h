#pragma once

#include "support/app_fixture.h"
#include "support/backend_fixture.h"
#include "support/memory_secure_store.h"

#include <memory>

// A signed-in shop for tests that talk to the back end: the application's test environment
// (registry, fresh cache database and preferences, in-memory secure store) with a token the
// in-process test back end accepts, that back end, and short client time-outs. One per test
// function.
class ShopFixture
{
public:
    ShopFixture();
    ~ShopFixture();

    TestBackend &backend() const { return m_backend->backend(); }
    BackendFixture &backendFixture() const { return *m_backend; }
    const std::shared_ptr<MemorySecureStore::Data> &secure() const { return m_env->secure(); }

    // The cache database moves to a folder that cannot be created: every read and write fails.
    void breakCache();
    // Every request to `path` (any method) fails as a dropped connection until clearFaults().
    void goOffline(const QString &path);
    // The next GET of `path` is answered 200 with `body` instead of the shop's data.
    void answerOnce(const QString &path, const QByteArray &body);

private:
    std::unique_ptr<AppTestEnvironment> m_env;
    std::unique_ptr<BackendFixture> m_backend;
};
