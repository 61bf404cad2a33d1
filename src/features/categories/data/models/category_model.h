#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// A product category, read from the back end's JSON or from its row of the cache table
// categories (the same three keys).
struct CategoryModel
{
    qint64 id = 0;
    QString name;
    qint64 productsCount = 0;

    // Throws JsonTypeError when "id" is present but not an integer, or "name" present but not a
    // text; "products_count" is read leniently.
    static CategoryModel fromJson(const nlohmann::json &json);

    // The cache row: "id", "name", "products_count".
    nlohmann::json toMap() const;

    bool operator==(const CategoryModel &) const = default;
};
