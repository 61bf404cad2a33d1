/*
 * Reads reports from the back end first and from the local cache when that yields nothing usable.
 * The public readers only choose the address, query, cache key and kind; fetch does the work for
 * them all, and payloadOf drops the cached-or-fresh flag for the plain variants. Calls on one
 * repository share m_writeOrder, which decides whether a reply may still be written to the cache.
 */
#include "features/reports/data/repositories/reports_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_type_error.h"

#include <exception>
#include <optional>
#include <vector>

namespace {

// The keys a report's bodies read; a map holding none of them (an error map answered with 200)
// is no report.
const std::vector<const char *> &ownKeys(ReportsRepository::Kind kind)
{
    // One of these keys is enough for a map to pass, so a key common to two kinds, such as
    // total_sales, does not tell them apart.
    static const std::vector<const char *> sales = {"total_sales", "total_paid", "total_remaining",
                                                    "weekly_sales", "top_products"};
    static const std::vector<const char *> profitLoss = {"net_profit", "total_sales", "total_expenses",
                                                         "monthly_chart"};
    static const std::vector<const char *> inventory = {"products", "data", "low_stock", "total_value",
                                                        "total_stock_value", "total_items"};
    static const std::vector<const char *> debts = {"data", "customers", "suppliers", "total_debts",
                                                    "total_suppliers"};
    switch (kind) {
    case ReportsRepository::Kind::sales: return sales;
    case ReportsRepository::Kind::profitLoss: return profitLoss;
    case ReportsRepository::Kind::inventory: return inventory;
    case ReportsRepository::Kind::debts: break;
    }
    return debts;
}

// The paged kinds may have a list as their payload. This decides both what isReport accepts and
// whether fetch checks that a cached entry is a map.
bool isPaged(ReportsRepository::Kind kind)
{
    return kind == ReportsRepository::Kind::inventory || kind == ReportsRepository::Kind::debts;
}

bool isReport(const nlohmann::json &payload, ReportsRepository::Kind kind)
{
    // An empty list passes too: a page without entries is still a report.
    if (payload.is_array())
        return isPaged(kind);
    if (!payload.is_object())
        return false;
    // a key given as null still says what the map is (a period without sales)
    for (const char *key : ownKeys(kind)) {
        if (payload.contains(key))
            return true;
    }
    return false;
}

} // namespace

// The parameters are taken by value because the coroutine goes on using them after it has been
// suspended, when a caller's temporaries are gone. The repository itself is not kept alive and
// must outlast the task.
QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::fetch(QString address, QString query,
                                                                 nlohmann::json queryValue, QString key, Kind kind)
{
    const bool paged = isPaged(kind);
    // Taken before the request is sent, so tickets follow the order in which the requests began
    // and not the order of their replies.
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    // Stays empty after a failed request and after an unusable reply alike, so both take the same
    // way to the cache. That way lies after the try block because co_await is not allowed inside a
    // catch handler.
    std::optional<nlohmann::json> fresh;
    try {
        QueryParameters parameters;
        // Profit and loss passes no query name and is asked for without parameters.
        if (!query.isEmpty())
            parameters.emplace_back(query, queryValue);
        const ApiResponse response = co_await m_client.get(address, parameters);
        // a body that is no map is no report; a payload of another kind, or a map without any of
        // the report's keys, would hide the last good one
        if (response.data.is_object()) {
            const nlohmann::json &payload = jsonDataOrSelf(response.data);
            // A copy, since payload refers into the response, which is gone after the try block.
            if (isReport(payload, kind))
                fresh = payload;
        }
    } catch (const std::exception &) {
        // any failure of the request (the client has already handled 401 and 403): the cache answers
    }
    if (fresh) {
        // a reply overtaken by a newer one for the same key is not cached
        if (m_writeOrder.claim(key, ticket))
            co_await DatabaseHelper::writeQuietly(DatabaseHelper::instance().saveReport(key, *fresh, ticket.epoch));
        // Moved from only once the cache write above has finished with it.
        RecordRead<nlohmann::json> report{std::move(*fresh), false};
        co_return report;
    }
    // the cache's own failure goes to the caller as it is
    const std::optional<nlohmann::json> cached = co_await DatabaseHelper::instance().getLocalReport(key);
    if (!cached)
        throw AppException(noSavedData);
    // Paged reports are let through as they are, since a list is valid for them.
    if (!paged && !cached->is_object())
        throw JsonTypeError("the cached report " + key.toStdString() + " is not a map");
    // The true marks the payload as coming from the cache; the fresh path above gives false.
    RecordRead<nlohmann::json> report{*cached, true};
    co_return report;
}

// Takes over the task and waits for it; an exception thrown by the reading passes through to the
// caller unchanged.
QCoro::Task<nlohmann::json> ReportsRepository::payloadOf(QCoro::Task<RecordRead<nlohmann::json>> reading)
{
    RecordRead<nlohmann::json> read = co_await std::move(reading);
    nlohmann::json payload = std::move(read.value);
    co_return payload;
}

QCoro::Task<nlohmann::json> ReportsRepository::getSalesReport(QString period)
{
    return payloadOf(readSalesReport(std::move(period)));
}

QCoro::Task<nlohmann::json> ReportsRepository::getProfitLossReport()
{
    return payloadOf(readProfitLossReport());
}

QCoro::Task<nlohmann::json> ReportsRepository::getInventoryReport(int page)
{
    return payloadOf(readInventoryReport(page));
}

QCoro::Task<nlohmann::json> ReportsRepository::getCustomerDebts(int page)
{
    return payloadOf(readCustomerDebts(page));
}

QCoro::Task<nlohmann::json> ReportsRepository::getSupplierDebts(int page)
{
    return payloadOf(readSupplierDebts(page));
}

// Each period has a cache entry of its own, so without a connection only periods fetched before
// can be shown.
QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::readSalesReport(QString period)
{
    return fetch(ApiEndpoints::reportsSales(), QStringLiteral("period"), period.toStdString(), salesKey(period), Kind::sales);
}

QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::readProfitLossReport()
{
    return fetch(ApiEndpoints::reportsProfitLoss(), QString(), nullptr, profitLossKey(), Kind::profitLoss);
}

// Pages are cached one by one: page 2 is kept under "inventory_report_page_2" and never answers
// for page 1.
QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::readInventoryReport(int page)
{
    return fetch(ApiEndpoints::reportsInventory(), QStringLiteral("page"), page, inventoryKey(page), Kind::inventory);
}

// Customer and supplier debts share one kind, and so one set of accepted keys; only the address
// and the cache key keep them apart.
QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::readCustomerDebts(int page)
{
    return fetch(ApiEndpoints::reportsCustomerDebts(), QStringLiteral("page"), page, customerDebtsKey(page), Kind::debts);
}

QCoro::Task<RecordRead<nlohmann::json>> ReportsRepository::readSupplierDebts(int page)
{
    return fetch(ApiEndpoints::reportsSupplierDebts(), QStringLiteral("page"), page, supplierDebtsKey(page), Kind::debts);
}
