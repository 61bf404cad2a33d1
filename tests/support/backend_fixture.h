#pragma once

#include "test_backend/test_backend.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class BackendHost;

// Starts the test back end in process on a free 127.0.0.1 port and points every ApiEndpoints
// address at it; the destructor stops it and restores the built-in address.
class BackendFixture
{
public:
    // Where the back end answers: on the thread that made the fixture (a test reads and changes
    // its data whenever it likes), or on a thread of its own (a benchmark, whose figures must not
    // count the back end's work as the program's; its data only through run()).
    enum class Thread { caller, own };

    explicit BackendFixture(const QString &seedFile = {}, Thread thread = Thread::caller);
    ~BackendFixture();
    BackendFixture(const BackendFixture &) = delete;
    BackendFixture &operator=(const BackendFixture &) = delete;

    // On a thread of its own: inside run() only.
    TestBackend &backend() const { return *m_backend; }
    TestBackend *operator->() const { return m_backend; }
    // Runs `work` where the back end answers and waits for it (at once on the caller's thread).
    void run(const std::function<void()> &work) const;

    // The back end's address followed by `path` ("/api/me").
    QString url(const QString &path) const;
    // A bearer token the back end accepts for the demo user (issued directly, no request).
    QByteArray issueToken() const;

private:
    std::unique_ptr<TestBackend> m_own;   // on the caller's thread
    std::unique_ptr<BackendHost> m_host;  // or on a thread of its own
    TestBackend *m_backend = nullptr;
    QString m_baseUrl;
};

// Waits until the back end has written `answers` answers to `path` (a delayed one counts once
// its delay is over) and the program has handled them: no request in flight, no state-holder
// handler running. A test of a dropped late answer asserts only after this, so it cannot pass
// before the late answer came.
bool waitForAnswersHandled(const TestBackend &backend, const QString &path, int answers, int timeoutMs = 15000);
