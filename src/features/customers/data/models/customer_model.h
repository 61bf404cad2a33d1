#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// A customer account, read from the back end's JSON or from its row of the cache table
// customers. debt is what the customer owes the shop, in dollars.
struct CustomerModel
{
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    double debt = 0.0;
    // Raw invoice objects as received; read from the details reply (readAccountDetailsJson) each
    // invoice's "items" and "payments" are the JSON text of their lists, as InvoiceModel reads.
    std::vector<nlohmann::json> invoices;

    // Throws JsonTypeError for a present "id" that is not an integer, a present "name", "phone",
    // "email" or "address" that is not a text, or a present "invoices" that is not a list. The
    // debt is read leniently from "debt", else "balance".
    static CustomerModel fromJson(const nlohmann::json &json);

    // The cache row: "id", "name", "phone", "email", "address", "debt" (no invoices).
    nlohmann::json toMap() const;

    bool operator==(const CustomerModel &) const = default;
};
