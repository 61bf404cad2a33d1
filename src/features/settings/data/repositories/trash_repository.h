#pragma once

#include <QString>
#include "core/local_db/cache_write_order.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class DioClient;

// The back end's trash bin: the deleted records of one type ("products", "customers",
// "suppliers", "invoices", "expenses") and bringing one back. The last list reply of each type is
// kept in the report cache, exactly as received.
class TrashRepository
{
public:
    explicit TrashRepository(DioClient &client) : m_client(client) {}

    static QString cacheKey(const QString &type) { return QStringLiteral("trash_") + type; }

    // The decoded list reply from the back end (cached; a failed cache write is only logged), or,
    // when the request fails, the cached reply, an empty list when there is none. A failing
    // cache read reaches the caller.
    QCoro::Task<nlohmann::json> getTrashItems(QString type);
    // Completes when the back end has answered; the reply is not read.
    QCoro::Task<void> restoreItem(QString type, qint64 id);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
