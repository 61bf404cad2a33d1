#pragma once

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
