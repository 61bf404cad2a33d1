/*
 * Plain values for what can be asked of the customers' bloc, joined in one variant so that a
 * single visit picks the handler. They compare by content and check nothing themselves.
 */
#pragma once

#include <QString>
#include <variant>

struct LoadCustomers
{
    QString search;  // empty for the whole list
    bool operator==(const LoadCustomers &) const = default;
};

// Carries neither page nor search, and its handler passes none on to loadNextPage.
struct LoadMoreCustomers
{
    bool operator==(const LoadMoreCustomers &) const = default;
};

struct LoadCustomerDetails
{
    qint64 id = 0;
    bool operator==(const LoadCustomerDetails &) const = default;
};

struct AddCustomer
{
    QString name;
    QString phone;
    QString address;
    bool operator==(const AddCustomer &) const = default;
};

struct UpdateCustomer
{
    qint64 id = 0;
    QString name;
    QString phone;
    QString address;
    bool operator==(const UpdateCustomer &) const = default;
};

struct DeleteCustomer
{
    qint64 id = 0;
    bool operator==(const DeleteCustomer &) const = default;
};

using CustomersEvent = std::variant<LoadCustomers, LoadMoreCustomers, LoadCustomerDetails, AddCustomer,
                                    UpdateCustomer, DeleteCustomer>;
