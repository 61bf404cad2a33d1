#include "features/dashboard/data/repositories/dashboard_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_type_error.h"

QCoro::Task<DashboardReply> DashboardRepository::getDashboardData()
{
    const QString address = ApiEndpoints::dashboard();
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    bool requestFailed = false;
    ApiResponse response;
    try {
        response = co_await m_client.get(address);
    } catch (const AppException &) {
        // the client has already done what its status asks for (401, 403); the cache answers
        requestFailed = true;
    }
    if (!requestFailed) {
        const nlohmann::json &body = response.data;
        const auto inner = body.is_object() ? body.find("data") : body.end();
        nlohmann::json data = (body.is_object() && inner != body.end() && !inner->is_null()) ? *inner : body;
        if (data.is_object()) {
            // a reply overtaken by a newer one is not cached
            if (m_writeOrder.claim(cacheKey, ticket))
                co_await DatabaseHelper::writeQuietly(DatabaseHelper::instance().saveReport(cacheKey, data, ticket.epoch));
            DashboardReply reply;
            reply.data = std::move(data);
            co_return reply;
        }
        // Anything but a map cannot be shown; the last good dashboard stays cached and answers.
    }
    DashboardReply cached = co_await cachedData();
    co_return cached;
}

QCoro::Task<DashboardReply> DashboardRepository::cachedData()
{
    const std::optional<nlohmann::json> stored = co_await DatabaseHelper::instance().getLocalReport(cacheKey);
    DashboardReply reply;
    reply.fromCache = true;
    if (stored) {
        if (!stored->is_object())
            throw JsonTypeError("the cached dashboard is not a map");
        reply.data = *stored;
    }
    co_return reply;
}
