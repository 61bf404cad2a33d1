#pragma once

#include "kit/bloc/paged_list.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

struct ReportsInitial
{
    bool operator==(const ReportsInitial &) const = default;
};

struct ReportsLoading
{
    bool operator==(const ReportsLoading &) const = default;
};

// A report that is one map: the sales of a period or the profit and loss. `report` says which,
// so the screen keeps the two apart (and `period` is the sales period, empty for the profits).
struct ProfitLossLoaded
{
    enum class Report { sales, profitLoss };

    nlohmann::json data = nlohmann::json::object();
    Report report = Report::profitLoss;
    QString period;
    bool fromCache = false;  // the copy saved on this device stood in for a failed request

    bool operator==(const ProfitLossLoaded &) const = default;
};

// The inventory: `data` is page 1's payload as received; the rows are every page loaded so far,
// while the totals and the low-stock rows are page 1's.
struct InventoryLoaded
{
    nlohmann::json data;
    PagedItems<nlohmann::json> parsedProducts;
    nlohmann::json lowStock = nlohmann::json::array();
    QString totalValue;
    QString totalItems;
    int currentPage = 1;
    bool hasMore = false;
    bool isLoadingMore = false;
    bool fromCache = false;  // some pages are the copy saved on this device

    // What is given replaces the old value; isLoadingMore is always given.
    InventoryLoaded copyWith(bool loadingMore, std::optional<PagedItems<nlohmann::json>> products = std::nullopt,
                             std::optional<int> page = std::nullopt, std::optional<bool> more = std::nullopt) const
    {
        InventoryLoaded next = *this;
        next.isLoadingMore = loadingMore;
        if (products)
            next.parsedProducts = std::move(*products);
        next.currentPage = page.value_or(currentPage);
        next.hasMore = more.value_or(hasMore);
        return next;
    }

    bool operator==(const InventoryLoaded &) const = default;
};

// The customers' or the suppliers' debts: `data` is page 1's payload, the rows every page loaded
// so far, the total page 1's.
struct DebtsLoaded
{
    nlohmann::json data;
    PagedItems<nlohmann::json> parsedDebtsList;
    double totalDebts = 0.0;
    bool isSupplier = false;
    int currentPage = 1;
    bool hasMore = false;
    bool isLoadingMore = false;
    bool fromCache = false;  // some pages are the copy saved on this device

    DebtsLoaded copyWith(bool loadingMore, std::optional<PagedItems<nlohmann::json>> rows = std::nullopt,
                         std::optional<int> page = std::nullopt, std::optional<bool> more = std::nullopt) const
    {
        DebtsLoaded next = *this;
        next.isLoadingMore = loadingMore;
        if (rows)
            next.parsedDebtsList = std::move(*rows);
        next.currentPage = page.value_or(currentPage);
        next.hasMore = more.value_or(hasMore);
        return next;
    }

    bool operator==(const DebtsLoaded &) const = default;
};

struct ReportsError
{
    QString message;
    bool operator==(const ReportsError &) const = default;
};

using ReportsState = std::variant<ReportsInitial, ReportsLoading, ProfitLossLoaded, InventoryLoaded, DebtsLoaded,
                                  ReportsError>;
