#pragma once

#include <QString>
#include <chrono>

// Reads an entry that the keychain library stored as text in the Secret Service, straight over the
// session bus with libdbus (libdbus and libgcrypt are in the process already, through Qt's D-Bus
// library, and neither needs the application object): no Secret Service client library to load
// (with gio and its other dependencies), no second set of threads, and one call for a key that is
// not there. A start's token read is on the way to the first screen, and loading that library
// beside the making of the application object slowed that making by about a third.
//
// It answers only where its answer is the keychain library's own, where that library keeps its
// entries in the Secret Service: the key's one text entry, unlocked (entries of the key in another
// type beside it do not change that), or no entry of the key at all. Anything else is
// `undecided`, and the keychain library's own job answers instead: several text entries of the
// key, a locked one (which would ask to be unlocked), entries of another type only, a secret over
// a few KiB, a bus or a service that answers oddly (any error reply, whatever its name). The
// secret comes over the bus encrypted, as the Secret Service client library's sessions do it (a
// Diffie-Hellman key exchange, AES-128 in CBC mode).
//
// `timedOut` is libdbus's own time-out or the passed deadline only; the caller leaves such a read
// to the keychain library's job too (once). Messages of other programs to the reader's bus
// connection are dropped with each call, so they neither pile up nor hold its replies back.

struct SecretServiceReading
{
    enum class Outcome { found, absent, timedOut, undecided };
    Outcome outcome = Outcome::undecided;
    QString value;  // what was found
};

// Whether the keychain library keeps its entries in the Secret Service on this desktop: its own
// choice, by the desktop's environment variables and the client library's presence. On KDE, or
// when that choice is forced by QTKEYCHAIN_BACKEND, it may use KWallet instead: false.
bool keychainUsesSecretService();

// Blocking, for at most `timeout` in all. Runs on one thread only (the keyring thread): it keeps
// its bus connection and encrypted session for that thread's later reads.
SecretServiceReading readSecretServiceText(const QString &service, const QString &key,
                                           std::chrono::milliseconds timeout);

// Tests: closes the reading thread's bus connection and session, as a new start has neither.
void forgetSecretServiceConnectionForTesting();
