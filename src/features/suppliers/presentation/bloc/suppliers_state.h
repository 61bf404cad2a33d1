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
    bool fromCache = false;  // some rows are the copy saved on this device, not the back end's

    // hasMore is always given; the search text and fromCache are always carried over.
    SuppliersLoaded copyWith(bool more, std::optional<std::vector<SupplierModel>> newSuppliers = std::nullopt,
                             std::optional<int> page = std::nullopt) const
    {
        return SuppliersLoaded{newSuppliers ? std::move(*newSuppliers) : suppliers, page.value_or(currentPage), more,
                               searchQuery, fromCache};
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
    bool fromCache = false;  // the copy saved on this device stood in for a failed request
    bool operator==(const SupplierDetailsLoaded &) const = default;
};

struct SupplierActionSuccess
{
    QString message;
    bool operator==(const SupplierActionSuccess &) const = default;
};

using SuppliersState = std::variant<SuppliersInitial, SuppliersLoading, SuppliersLoaded, SuppliersError,
                                    SupplierDetailsLoaded, SupplierActionSuccess>;
