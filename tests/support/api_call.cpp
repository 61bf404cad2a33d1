/*
 * Awaits an API task in a detached coroutine that records the outcome in a shared ApiCall, while
 * the test polls its done flag by processing events. Exceptions from the task end up in the record
 * instead of reaching the test.
 */
#include "support/api_call.h"

#include "core/utils/app_exception.h"

#include <QTest>

namespace {

// Holding the shared_ptr by value keeps the record alive until the coroutine ends, even if the
// test drops its own.
QCoro::Task<> drive(QCoro::Task<ApiResponse> task, std::shared_ptr<ApiCall> call)
{
    try {
        call->response = co_await std::move(task);
    } catch (const AppException &error) {
        call->message = error.message();
    } catch (const std::exception &error) {
        call->otherFailure = QString::fromUtf8(error.what());
    } catch (...) {
        call->otherFailure = QStringLiteral("unknown exception");
    }
    if (call->atCompletion)
        call->atCompletion();
    call->done = true;
}

} // namespace

std::shared_ptr<ApiCall> startApiCall(QCoro::Task<ApiResponse> task, std::function<void()> atCompletion)
{
    auto call = std::make_shared<ApiCall>();
    call->atCompletion = std::move(atCompletion);
    // The hook is stored before this, because a task that has already finished lets drive() run to
    // its end inside this call.
    drive(std::move(task), call);
    return call;
}

bool waitForApiCall(const ApiCall &call, int timeoutMs)
{
    return QTest::qWaitFor([&call] { return call.done; }, timeoutMs);
}

std::shared_ptr<ApiCall> runApiCall(QCoro::Task<ApiResponse> task, int timeoutMs)
{
    auto call = startApiCall(std::move(task));
    waitForApiCall(*call, timeoutMs);
    return call;
}
