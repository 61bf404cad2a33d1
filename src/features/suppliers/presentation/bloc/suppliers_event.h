#pragma once

#include <QString>
#include <variant>

struct LoadSuppliers
{
    QString search;  // empty for the whole list
    bool operator==(const LoadSuppliers &) const = default;
};

struct LoadMoreSuppliers
{
    bool operator==(const LoadMoreSuppliers &) const = default;
};

struct LoadSupplierDetails
{
    qint64 id = 0;
    bool operator==(const LoadSupplierDetails &) const = default;
};

// Equal by name and phone; every event added is handled all the same.
struct CreateSupplier
{
    QString name;
    QString phone;
    QString contactName;
    QString address;
    double balance = 0.0;
    bool operator==(const CreateSupplier &other) const { return name == other.name && phone == other.phone; }
};

// Equal by id and name. `balance` is the one the form was opened with; the update sends the
// back end's own, read again just before.
struct UpdateSupplier
{
    qint64 id = 0;
    QString name;
    QString phone;
    QString contactName;
    QString address;
    double balance = 0.0;
    bool operator==(const UpdateSupplier &other) const { return id == other.id && name == other.name; }
};

struct DeleteSupplier
{
    qint64 id = 0;
    bool operator==(const DeleteSupplier &) const = default;
};

using SuppliersEvent = std::variant<LoadSuppliers, LoadMoreSuppliers, LoadSupplierDetails, CreateSupplier,
                                    UpdateSupplier, DeleteSupplier>;
