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
// It answers only where its answer is the keychain library's own: an unlocked text entry, or no
// entry of the key at all, where that library keeps its entries in the Secret Service. Anything
// else (a locked collection that would ask to be unlocked, an entry of another type, several
// entries, a bus or a service that answers oddly) is `undecided`, and the keychain library's own
// job answers instead. The secret comes over the bus encrypted, as the Secret Service client
// library's sessions do it (a Diffie-Hellman key exchange, AES-128 in CBC mode).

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
