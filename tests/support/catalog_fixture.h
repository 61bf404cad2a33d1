#pragma once

#include "support/backend_fixture.h"
#include "support/memory_secure_store.h"

#include <QTemporaryDir>
#include <memory>

// What a catalog test needs: a fresh cache database and preferences in a temporary folder, an
// in-memory secure store holding a token the in-process test back end accepts, and that back end
// (on the caller's thread unless told otherwise). One per test function.
class CatalogFixture
{
public:
    explicit CatalogFixture(BackendFixture::Thread backendThread = BackendFixture::Thread::caller);
    ~CatalogFixture();

    TestBackend &backend() const { return m_backend->backend(); }
    BackendFixture &backendFixture() const { return *m_backend; }
    const std::shared_ptr<MemorySecureStore::Data> &secure() const { return m_secure; }

    // The cache database moves to a folder that cannot be created: every read and write fails.
    void breakCache();
    // Every request to `path` (any method) fails as a dropped connection until clearFaults().
    void goOffline(const QString &path);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<MemorySecureStore::Data> m_secure;
    std::unique_ptr<BackendFixture> m_backend;
};
