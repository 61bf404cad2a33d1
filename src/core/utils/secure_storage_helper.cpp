#include "core/utils/secure_storage_helper.h"

#include "core/utils/app_exception.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <qt6keychain/keychain.h>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds defaultReadRetryInterval = 30s;

struct State
{
    std::shared_ptr<SecureStore> store;
    // The memory copy of the token: valid once `tokenKnown`. `generation` changes with every
    // update, so a read that started before a save cannot overwrite the newer value.
    bool tokenKnown = false;
    std::optional<QString> token;
    quint64 generation = 0;
    // The copy came from a failed read: it stands as "no token" until `retryAt`, then the store
    // is asked again (a locked keyring costs one time-out per interval, not one per request).
    bool readFailed = false;
    QDeadlineTimer retryAt;
    std::chrono::milliseconds retryInterval = defaultReadRetryInterval;
};

State &state()
{
    static State s;
    return s;
}

std::shared_ptr<SecureStore> currentStore()
{
    State &s = state();
    if (!s.store)
        s.store = std::make_shared<KeychainSecureStore>();
    return s.store;
}

void rememberToken(std::optional<QString> token)
{
    State &s = state();
    s.token = std::move(token);
    s.tokenKnown = true;
    s.readFailed = false;
    ++s.generation;
}

const char *jobName(const QKeychain::Job *job)
{
    if (qobject_cast<const QKeychain::ReadPasswordJob *>(job))
        return "read";
    if (qobject_cast<const QKeychain::WritePasswordJob *>(job))
        return "write";
    return "delete";
}

// Jobs that outlived their time-out and are still running (with what follows them).
int g_lateJobs = 0;

// How many writes and removals were issued per service and key, so that taking back a late
// write knows whether a newer operation decides the value.
quint64 &issuedChanges(const QString &service, const QString &key)
{
    static QHash<QString, quint64> issued;
    return issued[service + QLatin1Char('\n') + key];
}

// Removes a value whose write was reported as failed but landed after all. Its own job is
// followed to its end; it has no time-out, the keyring is answering again by then.
void takeBackLateWrite(const QString &service, const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    ++g_lateJobs;
    QObject::connect(job, &QKeychain::Job::finished, job, [key](QKeychain::Job *done) {
        --g_lateJobs;
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            qWarning("Secure store: a late write of \"%s\" could not be taken back (error %d)",
                     qPrintable(key), int(done->error()));
    });
    job->start();
}

// Waits for one job or its time-out, whichever comes first, and reports exactly once. The job's
// outcome is taken in its finished signal, while the job still lives; the waiter then stops
// listening. A job that finishes after the time-out reaches no waiter: it runs `afterLate`
// (when given) and deletes itself.
class JobWaiter : public QObject
{
    Q_OBJECT
public:
    JobWaiter(QKeychain::Job *job, std::chrono::milliseconds timeout, std::function<void()> afterLate)
        : m_job(job), m_afterLate(std::move(afterLate))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeout);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        m_connection = connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
            QString text;
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done); read && done->error() == QKeychain::NoError)
                text = read->textData();
            finish(true, done->error(), text);
        });
    }

    void start() { m_timer.start(); }

    bool finishedInTime = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString value;

Q_SIGNALS:
    void done();

private:
    void timedOut()
    {
        if (m_reported)
            return;
        // From now on the job is followed by itself, not by this waiter (which goes with its caller).
        ++g_lateJobs;
        connect(m_job, &QKeychain::Job::finished, m_job, [afterLate = m_afterLate](QKeychain::Job *) {
            --g_lateJobs;
            if (afterLate)
                afterLate();
        });
        finish(false, QKeychain::OtherError, {});
    }

    void finish(bool inTime, QKeychain::Error jobError, const QString &text)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_timer.stop();
        disconnect(m_connection);
        finishedInTime = inTime;
        error = jobError;
        value = text;
        Q_EMIT done();
    }

    QPointer<QKeychain::Job> m_job;
    std::function<void()> m_afterLate;
    QTimer m_timer;
    QMetaObject::Connection m_connection;
    bool m_reported = false;
};

struct JobResult
{
    QKeychain::Error error = QKeychain::OtherError;
    QString value;  // what a read found
};

// Starts the job and waits for it at most `timeout`. The job deletes itself once finished, also
// when that is after the time-out. Yields the job's error (NoError on success); a time-out counts
// as no usable store. Only the key is printed on failure, never a value.
QCoro::Task<JobResult> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout,
                              std::function<void()> afterLate = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    const QString key = job->key();
    const char *name = jobName(job);
    JobWaiter waiter(job, timeout, std::move(afterLate));
    // Listen before starting, so a job that finishes at once is not missed.
    auto reported = qCoro(&waiter, &JobWaiter::done);
    waiter.start();
    job->start();
    co_await std::move(reported);
    JobResult result;
    if (!waiter.finishedInTime) {
        qWarning("Secure store: %s of \"%s\" timed out", name, qPrintable(key));
        result.error = QKeychain::NoBackendAvailable;
        co_return result;
    }
    result.error = waiter.error;
    if (waiter.error == QKeychain::NoError)
        result.value = waiter.value;
    else if (waiter.error != QKeychain::EntryNotFound)
        qWarning("Secure store: %s of \"%s\" failed (error %d)", name, qPrintable(key), int(waiter.error));
    co_return result;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const quint64 change = ++issuedChanges(m_service, key);
    // A write that times out was reported as failed: when it lands after all, it is taken back,
    // unless a newer write or removal of the key (queued behind it) decides the value.
    auto afterLate = [service = m_service, key, change] {
        if (issuedChanges(service, key) == change)
            takeBackLateWrite(service, key);
    };
    const JobResult result = co_await runJob(job, m_timeout, std::move(afterLate));
    if (result.error != QKeychain::NoError)
        throw AppException(SecureStorageHelper::failureMessage());
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await runJob(job, m_timeout);
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (result.error != QKeychain::NoError)
        throw AppException(SecureStorageHelper::failureMessage());
    co_return std::optional<QString>(result.value);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    ++issuedChanges(m_service, key);
    const JobResult result = co_await runJob(job, m_timeout);
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        throw AppException(SecureStorageHelper::failureMessage());
}

int KeychainSecureStore::lateJobsForTesting()
{
    return g_lateJobs;
}

QString SecureStorageHelper::failureMessage()
{
    return QStringLiteral("تعذر الوصول إلى التخزين الآمن");
}

void SecureStorageHelper::retryFailedRead()
{
    State &s = state();
    if (s.tokenKnown && s.readFailed) {
        s.tokenKnown = false;
        s.readFailed = false;
    }
}

void SecureStorageHelper::setReadRetryIntervalForTesting(std::chrono::milliseconds interval)
{
    state().retryInterval = interval.count() > 0 ? interval : defaultReadRetryInterval;
}

QStringList SecureStorageHelper::knownKeys()
{
    return {tokenKey, userPhoneKey, isActiveKey};
}

void SecureStorageHelper::setStoreForTesting(std::unique_ptr<SecureStore> store)
{
    State &s = state();
    s.store = std::shared_ptr<SecureStore>(std::move(store));
    s.tokenKnown = false;
    s.readFailed = false;
    s.token.reset();
    ++s.generation;
}

QCoro::Task<void> SecureStorageHelper::saveToken(QString token)
{
    const auto store = currentStore();
    co_await store->write(tokenKey, token);
    if (store == state().store)
        rememberToken(token);
}

QCoro::Task<std::optional<QString>> SecureStorageHelper::getToken()
{
    State &current = state();
    const bool retrying = current.tokenKnown && current.readFailed && current.retryAt.hasExpired();
    // Copies: QCoro 0.8 moves out of a non-const lvalue given to co_return.
    if (current.tokenKnown && !retrying)
        co_return std::optional<QString>(current.token);
    if (retrying)
        current.retryAt = QDeadlineTimer(current.retryInterval);  // one retry at a time
    const auto store = currentStore();
    const quint64 generation = current.generation;
    std::optional<QString> token;
    bool failed = false;
    try {
        token = co_await store->read(tokenKey);
    } catch (...) {
        // A refused or failed read counts as no token for a while (see State).
        token.reset();
        failed = true;
    }
    State &s = state();
    if (s.generation == generation && store == s.store) {
        rememberToken(token);
        if (failed) {
            s.readFailed = true;
            s.retryAt = QDeadlineTimer(s.retryInterval);
        }
    } else if (s.tokenKnown && store == s.store)
        co_return std::optional<QString>(s.token);  // a save or delete finished meanwhile: newer
    co_return token;
}

QCoro::Task<void> SecureStorageHelper::deleteToken()
{
    const auto store = currentStore();
    co_await store->remove(tokenKey);
    if (store == state().store)
        rememberToken(std::nullopt);
}

QCoro::Task<void> SecureStorageHelper::saveData(QString key, QString value)
{
    if (key == tokenKey) {
        co_await saveToken(value);
        co_return;
    }
    const auto store = currentStore();
    co_await store->write(key, value);
}

QCoro::Task<std::optional<QString>> SecureStorageHelper::getData(QString key)
{
    if (key == tokenKey)
        co_return co_await getToken();
    const auto store = currentStore();
    try {
        co_return co_await store->read(key);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SecureStorageHelper::clearAll()
{
    const auto store = currentStore();
    bool failed = false;
    for (const QString &key : knownKeys()) {
        try {
            co_await store->remove(key);
            if (key == tokenKey && store == state().store)
                rememberToken(std::nullopt);
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        throw AppException(failureMessage());
}

#include "secure_storage_helper.moc"
