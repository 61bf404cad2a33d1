#pragma once

#include "core/network/dio_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A request started from a test and left running, so the test can act (confirm a dialog, look at
// the stores) while it is in flight, then wait for its end.
struct ApiCall
{
    bool done = false;
    std::optional<ApiResponse> response;  // on success
    std::optional<QString> message;       // the AppException's message on failure
    QString otherFailure;                 // what() of any other exception (a test failure)
    std::function<void()> atCompletion;   // runs the moment the result arrives, before `done`
};

// Starts awaiting `task` (already running) in a detached coroutine.
std::shared_ptr<ApiCall> startApiCall(QCoro::Task<ApiResponse> task, std::function<void()> atCompletion = {});
// Processes events until the call is done; false after `timeoutMs`.
bool waitForApiCall(const ApiCall &call, int timeoutMs = 60000);
// Starts and waits.
std::shared_ptr<ApiCall> runApiCall(QCoro::Task<ApiResponse> task, int timeoutMs = 60000);
