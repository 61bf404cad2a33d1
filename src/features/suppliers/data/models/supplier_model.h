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
    std::vector<nlohmann::json> invoices;  // raw invoice objects as received

    // Never throws for odd values: every field is read from the text form of its value and
    // falls back to its default. Throws JsonTypeError only when json is not an object.
    static SupplierModel fromJson(const nlohmann::json &json);

    // "id", "name", "contact_name", "phone", "address", "balance": also the cache row.
    nlohmann::json toJson() const;
    nlohmann::json toMap() const { return toJson(); }

    bool operator==(const SupplierModel &) const = default;
};
