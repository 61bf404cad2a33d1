#pragma once

#include "kit/sql/sql_result.h"
#include "kit/sql/sql_value.h"

#include <nlohmann/json.hpp>

#include <string_view>

// Between JSON values and SQLite values. An integer, a double, a text and null map one to one; a
// boolean is stored as 1 or 0, as SQLite has no boolean. Lists and maps have no column form:
// toSqlValue throws JsonTypeError for them (the cache stores those as JSON text on purpose).
SqlValue toSqlValue(const nlohmann::json &value, std::string_view key);
nlohmann::json toJsonValue(const SqlValue &value);

// JSON text of a value as the cache stores it; invalid UTF-8 is replaced, never thrown.
std::string toJsonText(const nlohmann::json &value);

// How the cache reads its rows back.
// A row of a query as a JSON object of column names to values.
nlohmann::json rowToJson(const SqlResult &result, std::size_t row);
// A column that holds JSON text (a product's data, a cached report): the decoded value, an empty
// map for NULL. Throws JsonTypeError when the column holds no text or text that is not JSON
// (also JSON nested too deeply), so the row counts as unreadable.
nlohmann::json decodeJsonText(const SqlValue &value, const char *what);
