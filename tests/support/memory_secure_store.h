#pragma once

#include "core/utils/secure_storage_helper.h"

#include <QHash>
#include <memory>

// An in-memory secure store for tests. It can be told to fail reads or writes (removals count as
// writes) the way a locked or missing keyring does: with an AppException.
//
//   auto store = MemorySecureStore::install();   // owned by SecureStorageHelper from now on
//   store->setFailWrites(true);
//
// The state lives in a shared block, so the handle stays usable after the helper replaced the
// store (a later install or setStoreForTesting(nullptr)).
class MemorySecureStore : public SecureStore
{
public:
    struct Data
    {
        QHash<QString, QString> values;
        bool failReads = false;
        bool failWrites = false;
        // While set, reads (or writes and removals) wait, suspended, until it is cleared: a
        // keyring that is slow to answer.
        bool holdReads = false;
        bool holdWrites = false;
        int reads = 0;  // every read asked of the store, failed ones too
        int writes = 0;
        int removes = 0;
    };

    MemorySecureStore();
    explicit MemorySecureStore(std::shared_ptr<Data> data);

    // Installs a fresh store into SecureStorageHelper and returns a handle to its state.
    static std::shared_ptr<Data> install();

    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    const std::shared_ptr<Data> &data() const { return m_data; }

private:
    std::shared_ptr<Data> m_data;
};
