/*
 * Reads the token once on a separate thread and hands it over through one shared state. start()
 * makes the state and the thread; the read posts its result to the application object, where
 * deliver() stores it and resumes a coroutine waiting in token(). A later token() finds the value
 * stored and does not suspend. finish() ends the thread and deletes it.
 */
#include "app/keyring_prefetch.h"

#include "app/startup_probe.h"
#include "core/utils/secure_storage_helper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <coroutine>
#include <memory>

namespace KeyringPrefetch {
namespace {

struct State
{
    bool done = false;
    std::optional<QString> token;
    // Null while no coroutine waits; it holds one at a time.
    std::coroutine_handle<> waiter;
    QThread *thread = nullptr;

    // on the user-interface thread
    void deliver(std::optional<QString> value)
    {
        done = true;
        token = std::move(value);
        // The token is stored before the resume because await_resume() reads it at once; the
        // handle is cleared first, so it cannot be resumed twice.
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

std::shared_ptr<State> &state()
{
    static std::shared_ptr<State> s;
    return s;
}

struct Awaiter
{
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    std::optional<QString> await_resume() const { return state->token; }
};

// Runs on the reading thread; its keyring jobs and their time-out live there.
QCoro::Task<> readOnThread(std::shared_ptr<State> s)
{
    std::optional<QString> token;
    try {
        KeychainSecureStore store;
        token = co_await store.read(SecureStorageHelper::tokenKey);
    } catch (...) {
        token.reset();  // a failed read counts as no token, as for every other reader
    }
    StartupProbe::mark("keyring-read");
    // Queued to the application object, so the waiter resumes on that object's thread, not on this
    // one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [s, token] { s->deliver(token); }, Qt::QueuedConnection);
    QThread::currentThread()->quit();
}

QCoro::Task<std::optional<QString>> awaitToken(std::shared_ptr<State> s)
{
    Awaiter awaiter{std::move(s)};
    std::optional<QString> token = co_await awaiter;
    co_return token;
}

} // namespace

void start()
{
    if (state())
        return;
    auto s = std::make_shared<State>();
    state() = s;
    s->thread = new QThread;
    s->thread->setObjectName(QStringLiteral("keyring-prefetch"));
    // It has no parent because moveToThread() refuses an object with one; calls queued to it run
    // on the new thread.
    auto *context = new QObject;
    context->moveToThread(s->thread);
    QObject::connect(s->thread, &QThread::finished, context, &QObject::deleteLater);
    s->thread->start();
    QMetaObject::invokeMethod(context, [s] { readOnThread(s); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> token()
{
    start();
    return awaitToken(state());
}

void finish()
{
    // Destroying a running QThread aborts the program, hence the wait. The state stays, so a later
    // start() makes no second thread.
    if (const auto &s = state(); s && s->thread) {
        s->thread->quit();
        s->thread->wait();
        delete s->thread;
        s->thread = nullptr;
    }
}

} // namespace KeyringPrefetch
