#include "support/memory_secure_store.h"

#include "core/utils/app_exception.h"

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

QCoro::Task<void> MemorySecureStore::write(const QString &key, const QString &value)
{
    const auto data = m_data;
    if (data->failWrites)
        throw AppException(SecureStorageHelper::failureMessage());
    ++data->writes;
    data->values.insert(key, value);
    co_return;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(const QString &key)
{
    const auto data = m_data;
    if (data->failReads)
        throw AppException(SecureStorageHelper::failureMessage());
    ++data->reads;
    const auto it = data->values.constFind(key);
    if (it == data->values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::remove(const QString &key)
{
    const auto data = m_data;
    if (data->failWrites)
        throw AppException(SecureStorageHelper::failureMessage());
    ++data->removes;
    data->values.remove(key);
    co_return;
}
