#pragma once

#include <QString>

#include <variant>

// The sales of one period: "today", "week", "month" or "year".
struct FetchSalesReport
{
    QString period;
    bool operator==(const FetchSalesReport &) const = default;
};

struct FetchProfitLoss
{
    bool operator==(const FetchProfitLoss &) const = default;
};

// Page 1 of the inventory, anew.
struct FetchInventory
{
    bool operator==(const FetchInventory &) const = default;
};

// The next page of the inventory shown; ignored unless one may follow and none is on its way.
struct LoadMoreInventory
{
    bool operator==(const LoadMoreInventory &) const = default;
};

struct FetchCustomerDebts
{
    bool operator==(const FetchCustomerDebts &) const = default;
};

struct FetchSupplierDebts
{
    bool operator==(const FetchSupplierDebts &) const = default;
};

// The next page of the debts of the kind last fetched; ignored like LoadMoreInventory.
struct LoadMoreDebts
{
    bool operator==(const LoadMoreDebts &) const = default;
};

using ReportsEvent = std::variant<FetchSalesReport, FetchProfitLoss, FetchInventory, LoadMoreInventory,
                                  FetchCustomerDebts, FetchSupplierDebts, LoadMoreDebts>;
