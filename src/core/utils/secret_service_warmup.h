#pragma once

#include <atomic>

// The Secret Service client library, readied on the keyring thread before the application's
// first keyring job: loading the library and its D-Bus libraries, connecting to the session bus
// and opening the encrypted session (a key exchange on both sides) take about 20 ms here, which
// then run beside the making of the application object instead of after it. The library keeps
// that session for every later lookup of the thread. Plain glib, no Qt: nothing here needs the
// application object.

// Starts the readying on the calling thread: an asynchronous lookup that matches no item, whose
// answers come in the thread's own glib main context. Does nothing when the library cannot be
// loaded or the thread has no main context of its own.
void startSecretServiceWarmup();

// Runs the calling thread's own glib main context until `until` is true; the waker of the
// context is expected to set it first. False, at once, without a context of its own.
bool runThreadMainContextUntil(const std::atomic<bool> &until);
