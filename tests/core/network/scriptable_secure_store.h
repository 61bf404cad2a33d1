#pragma once

#include "core/utils/app_exception.h"
#include "core/utils/secure_storage_helper.h"

#include <QMap>
#include <memory>

// An in-memory secure store whose operations can be made to fail. The values live in a shared
// map so a test can look at them after handing the store to SecureStorageHelper.
class ScriptableSecureStore : public SecureStore
{
public:
    struct State
    {
        QMap<QString, QString> values;
        bool failReads = false;
        bool failWrites = false;
        bool failRemoves = false;
        int reads = 0;
    };

    explicit ScriptableSecureStore(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // Installs a fresh store in SecureStorageHelper and returns its state.
    static std::shared_ptr<State> install()
    {
        auto state = std::make_shared<State>();
        SecureStorageHelper::setStoreForTesting(std::make_unique<ScriptableSecureStore>(state));
        return state;
    }

    QCoro::Task<void> write(const QString &key, const QString &value) override
    {
        if (m_state->failWrites)
            throw AppException(QStringLiteral("secure store write failed"));
        m_state->values.insert(key, value);
        co_return;
    }

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        ++m_state->reads;
        if (m_state->failReads)
            throw AppException(QStringLiteral("secure store read failed"));
        const auto it = m_state->values.constFind(key);
        co_return it == m_state->values.constEnd() ? std::nullopt : std::optional<QString>(it.value());
    }

    QCoro::Task<void> remove(const QString &key) override
    {
        if (m_state->failRemoves)
            throw AppException(QStringLiteral("secure store remove failed"));
        m_state->values.remove(key);
        co_return;
    }

private:
    std::shared_ptr<State> m_state;
};
