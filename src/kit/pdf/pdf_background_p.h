#pragma once

// Runs work for kit/pdf on a worker and awaits it on the caller's thread; private to kit/pdf.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>

namespace pdf::detail {

// The one thread that lays documents out and writes them. Fonts are measured and drawn through
// a font cache of each thread's own: on the global pool every worker that once built a document
// kept engines and glyphs of the document's fonts at every size it used (half a megabyte and
// more a worker, again on each new worker), and measured them afresh. Made on first use; the
// application's end waits for it.
QThreadPool *documentThread();

// `work` (copied to the worker, so it must hold its data by value) runs on `pool` (the global
// thread pool unless given); its result, or the exception it threw, comes back to the awaiting
// coroutine.
template <typename T, typename Work>
QCoro::Task<T> runInBackground(Work work, QThreadPool *pool = QThreadPool::globalInstance())
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)]() mutable {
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
