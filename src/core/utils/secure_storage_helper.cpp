#include "core/utils/secure_storage_helper.h"

#include "core/utils/app_exception.h"
#include "core/utils/secret_service_reader.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <atomic>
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

// Jobs that outlived their time-out and are still running (with what follows them). Changed on
// the keyring thread, read by tests on theirs.
std::atomic<int> g_lateJobs = 0;

// Reads that the Secret Service answered directly (tests tell the two ways apart by it).
std::atomic<int> g_directReads = 0;

// The keychain library's jobs started and not finished yet, on the keyring thread. A direct read
// goes only while there are none: it would overtake a write that the library still has under way.
int g_jobsUnderWay = 0;

void startJob(QKeychain::Job *job)
{
    ++g_jobsUnderWay;
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *) { --g_jobsUnderWay; });
    job->start();
}

struct JobResult
{
    QKeychain::Error error = QKeychain::OtherError;
    QString value;  // what a read found
};

enum class JobKind { read, write, remove };

struct JobRequest
{
    JobKind kind = JobKind::read;
    QString service;
    QString key;
    QString value;  // what a write stores
    std::chrono::milliseconds timeout{0};
};

// The keyring thread: its event loop runs the jobs; `stopped` once the application object goes.
// Started before the application object (startEarly), it first answers the start's token read
// directly, as far as it can, and keeps that answer for the first job; its event loop, which
// wants the application object, runs from the first job on.
class KeyringQThread : public QThread
{
public:
    std::atomic<bool> stopped = false;
    std::atomic<bool> jobIssued = false;
    std::optional<JobRequest> earlyRequest;  // set before the thread starts
    std::optional<JobResult> earlyAnswer;    // the keyring thread's, once it runs

protected:
    void run() override;
};

// The one thread every keyring job runs on, from the first job to the end of the application.
// The Secret Service client library binds its shared connection to the thread that first uses it
// (to that thread's main context): jobs on any other thread, or after that thread has ended,
// never get their answers. A thread of its own rather than the user-interface thread: the round
// trips to the keyring daemon (and the library's loading, the session's key exchange) go on while
// the user-interface thread builds the window, instead of waiting for that thread's event loop
// between each step. The direct reads run there too, in the order of the jobs.
struct KeyringThread
{
    KeyringQThread thread;
    QObject *context = nullptr;  // lives on `thread`
};

void stopKeyringThread();

// Started by startEarly (with its early read) or else with the first job; never deleted (a job
// may still wait for the daemon at the end).
KeyringThread &keyringThread(std::optional<JobRequest> early = std::nullopt)
{
    static KeyringThread *keyring = [&early] {
        auto *k = new KeyringThread;
        k->thread.setObjectName(QStringLiteral("keyring"));
        k->thread.earlyRequest = std::move(early);
        k->context = new QObject;
        k->context->moveToThread(&k->thread);
        k->thread.start();
        // Ended with the application object, whose thread its answers are posted to.
        qAddPostRoutine(stopKeyringThread);
        return k;
    }();
    return *keyring;
}

void stopKeyringThread()
{
    KeyringThread &k = keyringThread();
    k.thread.stopped = true;
    k.thread.quit();
    // out of the wait for a first job too, should none have come
    k.thread.jobIssued = true;
    k.thread.jobIssued.notify_all();
    // A job still waiting for the daemon does not hold the thread: its event loop ends at once.
    k.thread.wait(QDeadlineTimer(5000));
}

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
    startJob(job);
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

// Starts the job and waits for it at most `timeout`, on the keyring thread. The job deletes itself
// once finished, also when that is after the time-out. Yields the job's error (NoError on
// success); a time-out counts as no usable store. Only the key is printed on failure, never a
// value.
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
    startJob(job);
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

// A read answered by the Secret Service itself, when its answer is the keychain library's own
// (secret_service_reader.h); nullopt leaves it to the library's job, after a direct time-out
// too. Not with a time-out of
// nothing (the tests' hasty stores): that one is the library's job's to keep.
std::optional<JobResult> readDirectly(const JobRequest &request)
{
    if (g_jobsUnderWay > 0 || request.timeout <= std::chrono::milliseconds(0) || !keychainUsesSecretService())
        return std::nullopt;
    const SecretServiceReading reading = readSecretServiceText(request.service, request.key, request.timeout);
    JobResult result;
    switch (reading.outcome) {
    case SecretServiceReading::Outcome::found:
        result.error = QKeychain::NoError;
        result.value = reading.value;
        break;
    case SecretServiceReading::Outcome::absent:
        result.error = QKeychain::EntryNotFound;
        break;
    case SecretServiceReading::Outcome::timedOut:
        // its connection may have been held up alone: the library's job is asked once more
        qWarning("Secure store: direct read of \"%s\" timed out", qPrintable(request.key));
        return std::nullopt;
    case SecretServiceReading::Outcome::undecided:
        return std::nullopt;
    }
    ++g_directReads;
    return result;
}

// The start's token read first, then, once the first job is issued (and so the application object
// exists), the event loop.
void KeyringQThread::run()
{
    if (earlyRequest)
        earlyAnswer = readDirectly(*earlyRequest);
    jobIssued.wait(false);
    exec();
}

// What the start's early read left for `request`, when that is the first job and asks the same:
// its answer, or none when the read was undecided or timed out (the library's job answers then,
// unasked twice).
struct EarlyRead
{
    bool sameRead = false;
    std::optional<JobResult> answer;
};

EarlyRead takeEarlyRead(const JobRequest &request)
{
    KeyringQThread &thread = keyringThread().thread;
    const std::optional<JobRequest> early = std::exchange(thread.earlyRequest, std::nullopt);
    std::optional<JobResult> answer = std::exchange(thread.earlyAnswer, std::nullopt);
    if (!early || request.kind != JobKind::read || early->service != request.service || early->key != request.key)
        return {};
    return {true, std::move(answer)};
}

// On the keyring thread: answers a read directly where it can, else makes the job and runs it.
QCoro::Task<JobResult> runRequest(JobRequest request)
{
    const EarlyRead early = takeEarlyRead(request);
    if (early.answer)
        co_return *early.answer;
    if (request.kind == JobKind::read && !early.sameRead) {
        if (std::optional<JobResult> direct = readDirectly(request))
            co_return *direct;
    }
    QKeychain::Job *job = nullptr;
    std::function<void()> afterLate;
    switch (request.kind) {
    case JobKind::read:
        job = new QKeychain::ReadPasswordJob(request.service);
        break;
    case JobKind::write: {
        auto *write = new QKeychain::WritePasswordJob(request.service);
        write->setTextData(request.value);
        job = write;
        const quint64 change = ++issuedChanges(request.service, request.key);
        // A write that times out was reported as failed: when it lands after all, it is taken
        // back, unless a newer write or removal of the key (queued behind it) decides the value.
        afterLate = [service = request.service, key = request.key, change] {
            if (issuedChanges(service, key) == change)
                takeBackLateWrite(service, key);
        };
        break;
    }
    case JobKind::remove:
        job = new QKeychain::DeletePasswordJob(request.service);
        ++issuedChanges(request.service, request.key);
        break;
    }
    job->setKey(request.key);
    const JobResult result = co_await runJob(job, request.timeout, std::move(afterLate));
    co_return result;
}

// The caller's side, on any thread with an event loop: hands the request to the keyring thread
// and waits for its result there. Requests keep the order they were issued in.
struct Delivery
{
    QPromise<void> promise;
    JobResult result;  // no usable store unless the job reports
};

QCoro::Task<> runAndDeliver(std::shared_ptr<Delivery> delivery, JobRequest request)
{
    delivery->result = co_await runRequest(std::move(request));
    delivery->promise.finish();
}

QCoro::Task<JobResult> runOnKeyringThread(JobRequest request)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->result.error = QKeychain::NoBackendAvailable;
    QFuture<void> done = delivery->promise.future();
    delivery->promise.start();
    KeyringThread &keyring = keyringThread();
    if (keyring.thread.stopped)
        co_return delivery->result;
    // before the post, whose delivery needs the thread's event loop
    keyring.thread.jobIssued = true;
    keyring.thread.jobIssued.notify_all();
    QMetaObject::invokeMethod(
        keyring.context, [delivery, request] { runAndDeliver(delivery, request); }, Qt::QueuedConnection);
    co_await done;
    const JobResult result = delivery->result;
    co_return result;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    JobRequest request{JobKind::write, m_service, key, value, m_timeout};
    const JobResult result = co_await runOnKeyringThread(std::move(request));
    if (result.error != QKeychain::NoError)
        throw AppException(SecureStorageHelper::failureMessage());
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    JobRequest request{JobKind::read, m_service, key, QString(), m_timeout};
    const JobResult result = co_await runOnKeyringThread(std::move(request));
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (result.error != QKeychain::NoError)
        throw AppException(SecureStorageHelper::failureMessage());
    co_return std::optional<QString>(result.value);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    JobRequest request{JobKind::remove, m_service, key, QString(), m_timeout};
    const JobResult result = co_await runOnKeyringThread(std::move(request));
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        throw AppException(SecureStorageHelper::failureMessage());
}

void KeychainSecureStore::startEarly(QString key, QString service)
{
    keyringThread(JobRequest{JobKind::read, std::move(service), std::move(key), QString(), defaultTimeout});
}

int KeychainSecureStore::lateJobsForTesting()
{
    return g_lateJobs;
}

int KeychainSecureStore::directReadsForTesting()
{
    return g_directReads;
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
