#pragma once

#include "kit/sql/sql_value.h"

#include <nlohmann/json.hpp>

#include <string>

// The columns the cache keeps of one product map, beside the whole map as JSON text.
struct ProductCacheRow
{
    SqlValue id;          // the map's "id" unchanged
    SqlValue name;        // its "name", the empty text when missing
    SqlValue categoryId;  // its "category_id" unchanged, 0 when missing
    qint64 quantity = 0;  // its "quantity" as a whole number, 0 when missing or not whole
    std::string data;     // the whole map

    // Throws JsonTypeError when the product is not a map or one of the three columns would
    // hold a list or a map.
    static ProductCacheRow fromProductMap(const nlohmann::json &product);
};
