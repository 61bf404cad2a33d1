#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// One expense as the cache keeps it. Above the repository expenses travel as plain JSON maps;
// this record only shapes the cache rows.
struct Expense
{
    qint64 id = 0;
    QString title;
    double amount = 0.0;  // dollars
    QString date;
    std::optional<QString> note;
    std::optional<QString> receiptImage;
    std::optional<QString> category;  // the kind the list shows with it

    // Never fails on odd values: every field has a default. Throws JsonTypeError only when json
    // is not an object.
    static Expense fromJson(const nlohmann::json &json);

    // "id", "title", "amount", "date", "note", "receipt_image", "category": also the cache row.
    nlohmann::json toJson() const;
    nlohmann::json toMap() const { return toJson(); }

    bool operator==(const Expense &) const = default;
};
