#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>

#include <optional>

// Lenient readers of report replies whose shape varies. Neither fails.

// The list inside `value` (not a copy): the value itself when it is a list, else the first of
// "data", "suppliers"."data", "customers"."data", "data"."data", "products"."data", "suppliers",
// "customers", "products" that is a list; an empty list for anything else (null included).
// The result refers into `value` (or to a shared empty list), so `value` must outlive it;
// temporaries are refused at compile time for that reason.
const nlohmann::json &safeExtractList(const nlohmann::json &value);
const nlohmann::json &safeExtractList(nlohmann::json &&value) = delete;

// "total_debts", or "total_suppliers" when that is absent or null, read from its text form as a
// double; 0 when `value` is not a map or nothing usable is found.
double extractTotal(const nlohmann::json &value);

// How many rows the whole list holds, as the reply says (a page carries only some of them): the
// first whole number of at least 0 among "customers_count", "suppliers_count", "meta"."total" and
// the "meta"."total" of the list under "customers", "suppliers" or "data". Nothing when the reply
// says nothing usable: a figure counted from the loaded rows covers those rows only.
std::optional<qint64> extractCount(const nlohmann::json &value);
