#pragma once

#include "core/local_db/cache_write_order.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class DioClient;

// What the dashboard request yields: the dashboard data (a JSON map) and whether it came from the
// cache instead of a fresh reply. Callers must not take a stored account flag from cached data.
struct DashboardReply
{
    nlohmann::json data = nlohmann::json::object();
    bool fromCache = false;
};

// The home tab's figures and the account flag, in one request; the last good reply is kept in the
// report cache so the figures stay readable without a connection.
class DashboardRepository
{
public:
    static inline const QString cacheKey = QStringLiteral("dashboard_main_data");

    explicit DashboardRepository(DioClient &client) : m_client(client) {}

    // The reply's "data" (or the whole body when it has none). A reply that is a map is cached
    // (a failed cache write is only logged); a failed request or a reply that is no map is answered
    // from the cache, an empty map when nothing is cached. Throws when that cache read fails or
    // the cached value is not a map.
    QCoro::Task<DashboardReply> getDashboardData();

private:
    QCoro::Task<DashboardReply> cachedData();

    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
