#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

// Start-up reads the stored token from the keyring on a thread of its own, so the round trips
// to the keyring service run while the user-interface thread loads the fonts, builds the window
// and paints its first frame, instead of waiting for that thread between each step.
namespace KeyringPrefetch {

// Starts the read (once; later calls do nothing). Needs the application object.
void start();
// The token as the read found it: none when nothing is stored or the read failed (the same as
// SecureStorageHelper::getToken). Starts the read if it was not started.
QCoro::Task<std::optional<QString>> token();
// Waits for the reading thread to end (before the application object goes).
void finish();

} // namespace KeyringPrefetch
