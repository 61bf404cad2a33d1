#pragma once

#include "features/customers/data/models/customer_model.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

struct CustomersInitial
{
    bool operator==(const CustomersInitial &) const = default;
};

struct CustomersLoading
{
    bool operator==(const CustomersLoading &) const = default;
};

struct CustomersLoaded
{
    std::vector<CustomerModel> customers;
    int currentPage = 1;     // the last page fetched
    bool hasMore = false;
    bool isLoadingMore = false;
    bool fromCache = false;  // some rows are the copy saved on this device, not the back end's

    // What is given replaces the old value; isLoadingMore is always given; fromCache is carried over.
    CustomersLoaded copyWith(bool loadingMore, std::optional<std::vector<CustomerModel>> newCustomers = std::nullopt,
                             std::optional<int> page = std::nullopt, std::optional<bool> more = std::nullopt) const
    {
        return CustomersLoaded{newCustomers ? std::move(*newCustomers) : customers, page.value_or(currentPage),
                               more.value_or(hasMore), loadingMore, fromCache};
    }

    bool operator==(const CustomersLoaded &) const = default;
};

struct CustomersError
{
    QString message;
    bool operator==(const CustomersError &) const = default;
};

struct CustomerDetailsLoaded
{
    CustomerModel customer;
    bool fromCache = false;  // the copy saved on this device stood in for a failed request
    bool operator==(const CustomerDetailsLoaded &) const = default;
};

struct CustomerActionSuccess
{
    QString message;
    bool operator==(const CustomerActionSuccess &) const = default;
};

struct CustomerActionFailure
{
    QString message;
    bool operator==(const CustomerActionFailure &) const = default;
};

using CustomersState = std::variant<CustomersInitial, CustomersLoading, CustomersLoaded, CustomersError,
                                    CustomerDetailsLoaded, CustomerActionSuccess, CustomerActionFailure>;
