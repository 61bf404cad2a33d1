#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// A supplier account, read from the back end's JSON or from its row of the cache table
// suppliers. balance below 0 is what the shop owes the supplier, in dollars.
struct SupplierModel
{
    qint64 id = 0;
    QString name;
    std::optional<QString> contactName;
    std::optional<QString> phone;
    std::optional<QString> address;
    double balance = 0.0;
    // Raw invoice objects as received; read from the details reply (readAccountDetailsJson) each
    // invoice's "items" and "payments" are the JSON text of their lists, as InvoiceModel reads.
    std::vector<nlohmann::json> invoices;

    // Never throws for odd values: every field is read from the text form of its value and
    // falls back to its default. Throws JsonTypeError only when json is not an object.
    static SupplierModel fromJson(const nlohmann::json &json);

    // "id", "name", "contact_name", "phone", "address", "balance": also the cache row.
    nlohmann::json toJson() const;
    nlohmann::json toMap() const { return toJson(); }

    bool operator==(const SupplierModel &) const = default;
};
