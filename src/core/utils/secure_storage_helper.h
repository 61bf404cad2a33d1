#pragma once

#include <QString>
#include <QStringList>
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
    // read yields nullopt when the key is absent; remove of an absent key succeeds. Arguments
    // are taken by value: an operation may suspend before it uses them.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The secure credential store: the bearer token ("secure_token") and the two further values
// "user_phone" and "is_active". Process-wide, used from the UI thread.
//
// The token is kept in memory beside the store so a request does not cost a D-Bus round trip:
// the store is read once, and the copy follows every successful save, delete and clear. A failed
// read counts as no token for a while (30 s), so a broken keyring does not cost a time-out per
// request; then, or at once after retryFailedRead (Ctrl+R), the store is asked again. A failed
// write leaves the copy as it was.
class SecureStorageHelper
{
public:
    static inline const QString tokenKey = QStringLiteral("secure_token");
    static inline const QString userPhoneKey = QStringLiteral("user_phone");
    static inline const QString isActiveKey = QStringLiteral("is_active");

    static QCoro::Task<void> saveToken(QString token);             // throws AppException on failure
    static QCoro::Task<std::optional<QString>> getToken();         // never throws: failure = none
    static QCoro::Task<void> deleteToken();                        // throws AppException on failure
    static QCoro::Task<void> saveData(QString key, QString value); // throws
    static QCoro::Task<std::optional<QString>> getData(QString key);   // never throws
    // Removes every key this application writes; tries each and throws AppException when any
    // removal failed.
    static QCoro::Task<void> clearAll();

    // Forgets a failed token read, so the next getToken asks the store again (a restart of the
    // view tree: the keyring may have been unlocked since). A read that worked stays known.
    static void retryFailedRead();
    // Tests: how long a failed token read stands before the store is asked again ({} restores
    // the default).
    static void setReadRetryIntervalForTesting(std::chrono::milliseconds interval);

    // The keys this application ever writes; clearAll removes each of them.
    static QStringList knownKeys();

    // Replaces the store (tests); nullptr restores the Secret Service store. Forgets the memory
    // copy of the token. Operations already running finish on the store they started with.
    static void setStoreForTesting(std::unique_ptr<SecureStore> store);

    // The user's message for a store that could not be used.
    static QString failureMessage();
};

// The Secret Service store (QtKeychain); every job has its own time-out, so a missing or locked
// keyring is a failure, never a hang. Never falls back to a plain file. A write that timed out
// (a failure to its caller) and lands later is removed again, unless a newer write or removal of
// the key was issued meanwhile. Every job of every instance runs on one keyring thread that lives
// until the application object goes (the Secret Service library serves only the thread it
// started on); callers await the result on their own thread, and jobs run in the order issued.
// A read asks the Secret Service itself, over a bus connection of its own, where its answer is the
// keychain library's own (secret_service_reader.h), and the library's job otherwise.
class KeychainSecureStore : public SecureStore
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(10)};
    static inline const QString defaultService = QStringLiteral("vortelan");

    explicit KeychainSecureStore(QString service = defaultService,
                                 std::chrono::milliseconds timeout = defaultTimeout);
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    // Starts the keyring thread now, before the application object (main calls it), and has it
    // read `key` of `service` at once, directly from the Secret Service where it can (that needs
    // no application object): the first job, when it reads the same, takes that answer. Jobs are
    // issued as ever, once the application object exists. Only the first start of the thread
    // reads early: once it runs, this does nothing.
    static void startEarly(QString key, QString service = defaultService);

    // Jobs that outlived their time-out and have not finished yet (with their clean-up).
    static int lateJobsForTesting();
    // Reads answered by the Secret Service directly, without the keychain library's job (see
    // secret_service_reader.h), since the program started.
    static int directReadsForTesting();

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
