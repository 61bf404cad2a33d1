/*
 * Fetches trash lists with the report cache as fallback, and posts restores. A list that arrives
 * is cached and returned; only an AppException from the request leads to the cached copy.
 */
#include "features/settings/data/repositories/trash_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"

QCoro::Task<nlohmann::json> TrashRepository::getTrashItems(QString type)
{
    const QString address = ApiEndpoints::trashCategory(type);
    const QString key = cacheKey(type);
    // Taken before the request is sent, so tickets follow the order of the calls, not that of the
    // replies.
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    bool requestFailed = false;
    ApiResponse response;
    try {
        response = co_await m_client.get(address);
    } catch (const AppException &) {
        // co_await is not allowed inside a catch handler, so the flag moves the cache read below
        // it.
        requestFailed = true;
    }
    if (!requestFailed) {
        // a reply overtaken by a newer one of the same trash list is not cached
        if (m_writeOrder.claim(key, ticket))
            co_await DatabaseHelper::writeQuietly(DatabaseHelper::instance().saveReport(key, response.data, ticket.epoch));
        nlohmann::json body = std::move(response.data);
        co_return body;
    }
    const std::optional<nlohmann::json> cached = co_await DatabaseHelper::instance().getLocalReport(key);
    nlohmann::json items = cached ? *cached : nlohmann::json::array();
    co_return items;
}

QCoro::Task<void> TrashRepository::restoreItem(QString type, qint64 id)
{
    const QString address = ApiEndpoints::trashRestore(type, id);
    co_await m_client.post(address);
}
