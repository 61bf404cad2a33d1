#pragma once

#include <QString>
#include <optional>
#include <variant>

// A payment against one invoice.
struct CreatePayment
{
    qint64 invoiceId = 0;
    double amount = 0.0;  // dollars
    QString date;         // yyyy-mm-dd
    QString note;
    bool operator==(const CreatePayment &) const = default;
};

// A payment against a whole account: from a customer or to a supplier (one of the ids).
struct CreateBulkPayment
{
    std::optional<qint64> customerId;
    std::optional<qint64> supplierId;
    double amount = 0.0;
    QString date;
    QString note;
    bool operator==(const CreateBulkPayment &) const = default;
};

using PaymentsEvent = std::variant<CreatePayment, CreateBulkPayment>;
