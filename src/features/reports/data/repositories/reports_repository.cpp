#include "features/reports/data/repositories/reports_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_type_error.h"

#include <exception>
#include <optional>

namespace {

bool isExpectedKind(const nlohmann::json &payload, bool paged)
{
    return payload.is_object() || (paged && payload.is_array());
}

} // namespace

QCoro::Task<nlohmann::json> ReportsRepository::fetch(QString address, QString query, nlohmann::json queryValue,
                                                     QString key, Kind kind)
{
    const bool paged = kind == Kind::paged;
    std::optional<nlohmann::json> fresh;
    try {
        QueryParameters parameters;
        if (!query.isEmpty())
            parameters.emplace_back(query, queryValue);
        const ApiResponse response = co_await m_client.get(address, parameters);
        // a body that is no map is no report; a payload of another kind would hide the last good one
        if (response.data.is_object()) {
            const nlohmann::json &payload = jsonDataOrSelf(response.data);
            if (isExpectedKind(payload, paged))
                fresh = payload;
        }
    } catch (const std::exception &) {
        // any failure of the request (the client has already handled 401 and 403): the cache answers
    }
    if (fresh) {
        co_await DatabaseHelper::writeQuietly(DatabaseHelper::instance().saveReport(key, *fresh));
        nlohmann::json report = std::move(*fresh);
        co_return report;
    }
    // the cache's own failure goes to the caller as it is
    const std::optional<nlohmann::json> cached = co_await DatabaseHelper::instance().getLocalReport(key);
    if (!cached)
        throw AppException(noSavedData);
    if (!paged && !cached->is_object())
        throw JsonTypeError("the cached report " + key.toStdString() + " is not a map");
    nlohmann::json report = *cached;
    co_return report;
}

QCoro::Task<nlohmann::json> ReportsRepository::getSalesReport(QString period)
{
    return fetch(ApiEndpoints::reportsSales(), QStringLiteral("period"), period.toStdString(), salesKey(period), Kind::map);
}

QCoro::Task<nlohmann::json> ReportsRepository::getProfitLossReport()
{
    return fetch(ApiEndpoints::reportsProfitLoss(), QString(), nullptr, profitLossKey(), Kind::map);
}

QCoro::Task<nlohmann::json> ReportsRepository::getInventoryReport(int page)
{
    return fetch(ApiEndpoints::reportsInventory(), QStringLiteral("page"), page, inventoryKey(page), Kind::paged);
}

QCoro::Task<nlohmann::json> ReportsRepository::getCustomerDebts(int page)
{
    return fetch(ApiEndpoints::reportsCustomerDebts(), QStringLiteral("page"), page, customerDebtsKey(page), Kind::paged);
}

QCoro::Task<nlohmann::json> ReportsRepository::getSupplierDebts(int page)
{
    return fetch(ApiEndpoints::reportsSupplierDebts(), QStringLiteral("page"), page, supplierDebtsKey(page), Kind::paged);
}
