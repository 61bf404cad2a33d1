#pragma once

// Runs work for kit/pdf on the thread pool and awaits it on the caller's thread; private to
// kit/pdf.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>

namespace pdf::detail {

// `work` (copied to the worker, so it must hold its data by value) runs on the global thread
// pool; its result, or the exception it threw, comes back to the awaiting coroutine.
template <typename T, typename Work>
QCoro::Task<T> runInBackground(Work work)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    T value = std::move(*outcome.value);
    co_return value;
}

} // namespace pdf::detail
