#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

// Where the secrets are actually kept. Production uses the Secret Service through QtKeychain;
// tests may install an in-memory store behind the same interface.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // Each operation throws AppException on failure (a missing or locked keyring included).
    virtual QCoro::Task<void> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<void> remove(const QString &key) = 0;
};

// The secure credential store: the bearer token ("secure_token") and the two further values
// "user_phone" and "is_active". Process-wide. The token is kept in memory beside the store so a
// request does not cost a D-Bus round trip.
class SecureStorageHelper
{
public:
    static inline const QString tokenKey = QStringLiteral("secure_token");

    static QCoro::Task<void> saveToken(const QString &token);      // throws on failure
    static QCoro::Task<std::optional<QString>> getToken();         // never throws: failure = none
    static QCoro::Task<void> deleteToken();                        // throws on failure
    static QCoro::Task<void> saveData(const QString &key, const QString &value);   // throws
    static QCoro::Task<std::optional<QString>> getData(const QString &key);        // never throws
    static QCoro::Task<void> clearAll();                            // throws on failure

    // The keys this application ever writes; clearAll removes each of them.
    static QStringList knownKeys();

    // Replaces the store (tests); nullptr restores the Secret Service store. Clears the memory copy.
    static void setStoreForTesting(std::unique_ptr<SecureStore> store);
};

// The Secret Service store (QtKeychain); every job has its own time-out, so a missing or locked
// keyring is a failure, never a hang. Never falls back to a plain file.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("vortelan"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> remove(const QString &key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
