#pragma once

#include "features/suppliers/data/models/supplier_model.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

struct SuppliersInitial
{
    bool operator==(const SuppliersInitial &) const = default;
};

struct SuppliersLoading
{
    bool operator==(const SuppliersLoading &) const = default;
};

struct SuppliersLoaded
{
    std::vector<SupplierModel> suppliers;
    int currentPage = 1;
    bool hasMore = false;
    QString searchQuery;  // the search text the list was fetched with

    // hasMore is always given; the search text is always carried over.
    SuppliersLoaded copyWith(bool more, std::optional<std::vector<SupplierModel>> newSuppliers = std::nullopt,
                             std::optional<int> page = std::nullopt) const
    {
        return SuppliersLoaded{newSuppliers ? std::move(*newSuppliers) : suppliers, page.value_or(currentPage), more,
                               searchQuery};
    }

    bool operator==(const SuppliersLoaded &) const = default;
};

struct SuppliersError
{
    QString message;
    bool operator==(const SuppliersError &) const = default;
};

struct SupplierDetailsLoaded
{
    SupplierModel supplier;
    bool operator==(const SupplierDetailsLoaded &) const = default;
};

struct SupplierActionSuccess
{
    QString message;
    bool operator==(const SupplierActionSuccess &) const = default;
};

using SuppliersState = std::variant<SuppliersInitial, SuppliersLoading, SuppliersLoaded, SuppliersError,
                                    SupplierDetailsLoaded, SupplierActionSuccess>;
