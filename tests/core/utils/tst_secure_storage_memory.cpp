// The helper's own rules (memory copy of the token, failures) over the in-memory store, which
// can be told to fail the way a locked or missing keyring does.

#include "core/utils/app_exception.h"
#include "core/utils/secure_storage_helper.h"
#include "support/await_task.h"
#include "support/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Blocks until the coroutine has finished. It goes through getToken(), so it sees the helper's
// remembered token and not necessarily what the store holds at that moment.
std::optional<QString> token() { return awaitTask(SecureStorageHelper::getToken()); }
std::optional<QString> data(const QString &key) { return awaitTask(SecureStorageHelper::getData(key)); }
const std::optional<QString> none;
} // namespace

// The tests reach around the helper through m_store: they plant values, switch failures on and
// count the reads that got as far as the store. Whatever the helper answers without raising that
// count came from its memory copy.
class TestSecureStorageMemory : public QObject
{
    Q_OBJECT

    std::shared_ptr<MemorySecureStore::Data> m_store;

private Q_SLOTS:
    // Runs before each test function. Installing a new store also makes the helper forget its
    // remembered token, so no test starts with the token of the one before.
    void init() { m_store = MemorySecureStore::install(); }
    // Null gives the helper its production store back.
    void cleanupTestCase() { SecureStorageHelper::setStoreForTesting(nullptr); }

    // The value goes straight into the store's data, so the first token() has to fetch it. The
    // next two calls, one of them getData() with the token's key, are answered from the copy,
    // which leaves the count at 1.
    void tokenIsReadOnceThenServedFromMemory()
    {
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("t1"));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(data(QStringLiteral("secure_token")), std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(m_store->reads, 1);
    }

    // "There is no token" is an answer worth keeping as well: the second call must not go back to
    // the store.
    void absentTokenIsRememberedToo()
    {
        QCOMPARE(token(), none);
        QCOMPARE(token(), none);
        QCOMPARE(m_store->reads, 1);
    }

    // Both values are present in the store, so none can only come from the failed read. The
    // failure does not reach the caller as an exception, unlike a failed write.
    void failedReadsYieldNone()
    {
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("t"));
        m_store->values.insert(QStringLiteral("is_active"), QStringLiteral("true"));
        m_store->failReads = true;
        QCOMPARE(token(), none);
        QCOMPARE(data(QStringLiteral("is_active")), none);
    }

    void failedTokenReadIsNotRetriedPerRequest()
    {
        m_store->failReads = true;
        QCOMPARE(token(), none);
        m_store->failReads = false;
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("late"));
        // The store works again and holds "late", but the remembered failure still answers because
        // the retry interval has not passed.
        QCOMPARE(token(), none);
        // A successful save is the new truth.
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("fresh")));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("fresh")));
    }

    // A keyring unlocked a moment late: the failed read is not the answer for the rest of the run.
    void failedTokenReadIsTriedAgainAfterAWhile()
    {
        // Short enough for the test to wait out, long enough for the two calls below to fall
        // inside it and share a single failed read.
        SecureStorageHelper::setReadRetryIntervalForTesting(300ms);
        m_store->failReads = true;
        QCOMPARE(token(), none);
        QCOMPARE(token(), none);
        QCOMPARE(m_store->reads, 1);  // not one failure per request
        m_store->failReads = false;
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("late"));
        // The macro evaluates token() again and again while events are processed. Polls inside the
        // 300 ms get the remembered failure; the first one after it reads the store and finds
        // "late". The ten seconds are only the upper limit.
        QTRY_COMPARE_WITH_TIMEOUT(token(), std::optional<QString>(QStringLiteral("late")), 10000);
        // The count is taken here and compared with itself later, so the check does not depend on
        // how the polling was timed.
        const int reads = m_store->reads;
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("late")));
        QCOMPARE(m_store->reads, reads);  // known now: served from memory again
        SecureStorageHelper::setReadRetryIntervalForTesting({});
    }

    void failedTokenReadIsTriedAgainOnRequest()
    {
        m_store->failReads = true;
        QCOMPARE(token(), none);
        m_store->failReads = false;
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("late"));
        QCOMPARE(token(), none);
        // Lifts the wait at once: the next token() reads the store without the retry interval
        // having passed.
        SecureStorageHelper::retryFailedRead();
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("late")));
        // A read that worked is not repeated on request.
        m_store->values.insert(QStringLiteral("secure_token"), QStringLiteral("changed elsewhere"));
        // The last read succeeded, so there is nothing to retry. The copy stays "late" although
        // the store now holds another value.
        SecureStorageHelper::retryFailedRead();
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("late")));
    }

    // The memory copy may change only once the store has accepted the write. If a failed save,
    // delete or clear touched it first, the running program would believe something the keyring
    // does not hold.
    void failedWritesThrowAndLeaveTheCopyAlone()
    {
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("kept")));
        m_store->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(SecureStorageHelper::saveToken(QStringLiteral("lost"))));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(SecureStorageHelper::deleteToken()));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY_THROWS_EXCEPTION(AppException,
                                 awaitTask(SecureStorageHelper::saveData(QStringLiteral("user_phone"), QStringLiteral("x"))));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(SecureStorageHelper::clearAll()));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("kept")));
        // Looks into the store itself, since token() would be answered from memory and could not
        // show a lost entry.
        QCOMPARE(m_store->values.value(QStringLiteral("secure_token")), QStringLiteral("kept"));
    }

    void failureCarriesTheUserMessage()
    {
        m_store->failWrites = true;
        try {
            awaitTask(SecureStorageHelper::saveToken(QStringLiteral("x")));
            QFAIL("no failure");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), SecureStorageHelper::failureMessage());
            // text() is the message with a fixed prefix, so code that shows an error to the user
            // has to take message().
            QCOMPARE(e.text(), QStringLiteral("Exception: ") + SecureStorageHelper::failureMessage());
        }
    }

    void clearAllRemovesTheKnownKeysOnly()
    {
        // Saves through saveData() for every key, the token's included, so the copy has to follow
        // a save made that way too.
        for (const QString &key : SecureStorageHelper::knownKeys())
            awaitTask(SecureStorageHelper::saveData(key, QStringLiteral("v")));
        m_store->values.insert(QStringLiteral("foreign"), QStringLiteral("f"));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("v")));
        awaitTask(SecureStorageHelper::clearAll());
        QCOMPARE(m_store->values.keys(), QStringList{QStringLiteral("foreign")});
        QCOMPARE(token(), none);
        // The comparison covers order as well as content, so adding or moving a known key means
        // changing this list.
        QCOMPARE(SecureStorageHelper::knownKeys(),
                 (QStringList{QStringLiteral("secure_token"), QStringLiteral("user_phone"), QStringLiteral("is_active")}));
    }

    // "old" is in the first store and in memory. The new store is empty, so none together with one
    // read shows that the helper dropped the copy and asked the new store.
    void replacingTheStoreForgetsTheCopy()
    {
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("old")));
        auto other = MemorySecureStore::install();
        QCOMPARE(token(), none);
        QCOMPARE(other->reads, 1);
    }

    // The caller's arguments may be gone by the time a slow store takes the write: a task
    // started with temporaries and awaited later.
    void writesOutliveTheirArguments_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("saveToken") << 0;
        QTest::newRow("saveData of the token") << 1;
        QTest::newRow("saveData of another key") << 2;
    }

    // QString::number makes a string with a buffer of its own, which is freed when the temporary
    // dies at the end of the statement. A literal's characters would stay readable and hide a task
    // that kept only a reference.
    void writesOutliveTheirArguments()
    {
        QFETCH(int, operation);
        m_store->holdWrites = true;
        QCoro::Task<void> saving = operation == 0 ? SecureStorageHelper::saveToken(QString::number(4711))
                                   : operation == 1
                                       ? SecureStorageHelper::saveData(QStringLiteral("secure_token"), QString::number(4711))
                                       : SecureStorageHelper::saveData(QStringLiteral("user_phone"), QString::number(4711));
        // The write is released only now, after the temporaries are gone, so the task must have
        // its own copies of key and value.
        m_store->holdWrites = false;
        awaitTask(std::move(saving));
        // Rows 0 and 1 both end up under the token's key, by different calls.
        const QString key = operation == 2 ? QStringLiteral("user_phone") : QStringLiteral("secure_token");
        QCOMPARE(m_store->values.value(key), QStringLiteral("4711"));
        QCOMPARE(data(key), std::optional<QString>(QStringLiteral("4711")));
    }

    // A save that completes while the first read is still out wins over that read's result.
    void saveDuringTheFirstReadWins()
    {
        // Delivers a value that was current when the read began, but only after a delay, which
        // leaves time for a save in between.
        class SlowReadStore : public MemorySecureStore
        {
        public:
            using MemorySecureStore::MemorySecureStore;
            QCoro::Task<std::optional<QString>> read(QString key) override
            {
                const auto d = data();
                // Taken before the wait on purpose: fetched afterwards it would already be "new",
                // and the race would not occur.
                auto before = d->values.value(key);
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(20);
                // Suspends the read and returns to the event loop, where the save can run to its
                // end.
                co_await timer;
                co_return before;
            }
        };
        auto data = std::make_shared<MemorySecureStore::Data>();
        data->values.insert(QStringLiteral("secure_token"), QStringLiteral("stale"));
        SecureStorageHelper::setStoreForTesting(std::make_unique<SlowReadStore>(data));
        // A QCoro task runs at once up to its first suspension, so the read has already picked up
        // "stale" when the save starts.
        auto reading = SecureStorageHelper::getToken();
        awaitTask(SecureStorageHelper::saveToken(QStringLiteral("new")));
        // Even the caller that asked before the save gets "new". The late result must neither be
        // returned nor overwrite the copy, which the next line checks.
        QCOMPARE(awaitTask(std::move(reading)), std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(token(), std::optional<QString>(QStringLiteral("new")));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorageMemory)
#include "tst_secure_storage_memory.moc"
