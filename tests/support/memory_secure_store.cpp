/*
 * Answers secure-storage calls from a hash in a shared block, through which a test also delays,
 * fails and counts them. Each operation waits out its hold flag, then tests its fail flag, and
 * only then touches the values, so a test can hold a call, set a failure and release it.
 */
#include "support/memory_secure_store.h"

#include "core/utils/app_exception.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {
// Suspends until the flag is cleared (checked every few milliseconds).
QCoro::Task<void> waitWhile(std::shared_ptr<MemorySecureStore::Data> data, bool MemorySecureStore::Data::*held)
{
    while ((*data).*held)
        co_await QCoro::sleepFor(5ms);
}
} // namespace

MemorySecureStore::MemorySecureStore()
    : m_data(std::make_shared<Data>())
{}

MemorySecureStore::MemorySecureStore(std::shared_ptr<Data> data)
    : m_data(std::move(data))
{}

std::shared_ptr<MemorySecureStore::Data> MemorySecureStore::install()
{
    auto data = std::make_shared<Data>();
    SecureStorageHelper::setStoreForTesting(std::make_unique<MemorySecureStore>(data));
    return data;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    // The coroutine's own copy keeps the block alive if the store is replaced and destroyed while
    // this call is suspended.
    const auto data = m_data;
    co_await waitWhile(data, &Data::holdWrites);
    if (data->failWrites)
        throw AppException(SecureStorageHelper::failureMessage());
    ++data->writes;
    data->values.insert(key, value);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    const auto data = m_data;
    co_await waitWhile(data, &Data::holdReads);
    // Counted before the failure test; write() and remove() count after theirs, so their counters
    // hold successes alone.
    ++data->reads;
    if (data->failReads)
        throw AppException(SecureStorageHelper::failureMessage());
    const auto it = data->values.constFind(key);
    if (it == data->values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    const auto data = m_data;
    co_await waitWhile(data, &Data::holdWrites);
    if (data->failWrites)
        throw AppException(SecureStorageHelper::failureMessage());
    ++data->removes;
    data->values.remove(key);
}
