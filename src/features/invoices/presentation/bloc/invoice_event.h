#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <variant>
#include <vector>

// Page 1 again with the current filter.
struct LoadInvoices
{
    bool operator==(const LoadInvoices &) const = default;
};

// The next page with the current filter, when the list may have more.
struct LoadMoreInvoices
{
    bool operator==(const LoadMoreInvoices &) const = default;
};

// A new filter, then page 1.
struct FilterInvoices
{
    bool isSale = true;                 // true: sale invoices; false: purchase invoices
    QString status = QStringLiteral("all");  // "all", "paid", "partial" or "unpaid"
    bool operator==(const FilterInvoices &) const = default;
};

// A new invoice as the editor puts it together. Amounts in dollars; each item is an object with
// "product_id", "quantity" and "unit_price"; the note is empty or the Syrian-pound note.
// Two events that differ only in their lines compare equal.
struct CreateInvoice
{
    qint64 personId = 0;  // the customer's or the supplier's id
    QString type;
    double total = 0.0;   // the net total
    double paid = 0.0;
    QString date;
    std::vector<nlohmann::json> items;
    QString note;
    std::optional<QString> discountType;  // "percentage", "fixed" or none
    double discountValue = 0.0;

    bool operator==(const CreateInvoice &other) const
    {
        return personId == other.personId && type == other.type && total == other.total && paid == other.paid
               && date == other.date && note == other.note && discountType == other.discountType
               && discountValue == other.discountValue;
    }
};

// A stored invoice changed; its id goes into the address only.
struct UpdateInvoice
{
    qint64 id = 0;
    qint64 personId = 0;
    QString type;
    double total = 0.0;
    double paid = 0.0;
    QString date;
    std::vector<nlohmann::json> items;
    QString note;
    std::optional<QString> discountType;
    double discountValue = 0.0;

    bool operator==(const UpdateInvoice &other) const
    {
        return id == other.id && personId == other.personId && type == other.type && total == other.total
               && paid == other.paid && date == other.date && note == other.note
               && discountType == other.discountType && discountValue == other.discountValue;
    }
};

struct DeleteInvoice
{
    qint64 id = 0;
    bool operator==(const DeleteInvoice &) const = default;
};

using InvoicesEvent = std::variant<LoadInvoices, LoadMoreInvoices, FilterInvoices, CreateInvoice, UpdateInvoice,
                                   DeleteInvoice>;
