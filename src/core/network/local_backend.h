#pragma once

#include <QString>

// The back end on this machine: the test back end a test runs the real executable against.
namespace ApiEndpoints {

// This machine: 127.0.0.0/8, ::1 or "localhost". Only these may be reached over plain http with
// the password or the token.
bool isLoopbackHost(const QString &host);

// The environment variable `VORTELAN_LOCAL_BACKEND_URL` points the program at a back end on this
// machine (a test running the real executable against its own test back end). Honoured only for
// an http or https address on this machine without a path, so it can never send the sign-in
// elsewhere; anything else is ignored with a warning. Start-up calls it once. True when the
// address was taken.
bool useLocalBackendFromEnvironment();

} // namespace ApiEndpoints
