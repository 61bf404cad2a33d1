/*
 * Finds a list, a total or a row count in replies whose layout varies. Each reader probes known
 * places through member, which answers nullptr instead of failing, so lookups can be chained.
 * Lists are returned by reference into the reply, without copying.
 */
#include "core/utils/data_extractor.h"

#include "core/utils/number_parse.h"

namespace {

const nlohmann::json &emptyList()
{
    // Static, so that the returned reference stays valid after the call.
    static const nlohmann::json empty = nlohmann::json::array();
    return empty;
}

// value[key] when value holds that key; nullptr otherwise.
const nlohmann::json *member(const nlohmann::json &value, const char *key)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// value[key] when it is a list.
const nlohmann::json *listAt(const nlohmann::json &value, const char *key)
{
    const nlohmann::json *m = member(value, key);
    return m && m->is_array() ? m : nullptr;
}

// value[key]["data"] when value[key] is a map whose "data" is a list.
const nlohmann::json *nestedDataList(const nlohmann::json &value, const char *key)
{
    const nlohmann::json *m = member(value, key);
    return m ? listAt(*m, "data") : nullptr;
}

} // namespace

const nlohmann::json &safeExtractList(const nlohmann::json &value)
{
    if (value.is_array())
        return value;
    if (!value.is_object())
        return emptyList();
    // The order decides when several places hold a list:
    // {"suppliers":{"data":[1]},"customers":[2]} gives [1]. An empty list counts as found and ends
    // the search.
    const nlohmann::json *candidates[] = {
        listAt(value, "data"),
        nestedDataList(value, "suppliers"),
        nestedDataList(value, "customers"),
        nestedDataList(value, "data"),
        nestedDataList(value, "products"),
        listAt(value, "suppliers"),
        listAt(value, "customers"),
        listAt(value, "products"),
    };
    for (const nlohmann::json *list : candidates) {
        if (list)
            return *list;
    }
    return emptyList();
}

double extractTotal(const nlohmann::json &value)
{
    if (!value.is_object())
        return 0.0;
    // Only an absent or null value falls through to the second key. A value that cannot be read as
    // a number gives 0 without trying it.
    const nlohmann::json *total = member(value, "total_debts");
    if (!total || total->is_null())
        total = member(value, "total_suppliers");
    if (!total || total->is_null())
        return 0.0;
    return jsonToDouble(*total).value_or(0.0);
}

std::optional<qint64> extractCount(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    // Accepts nullptr so that an absent "customers" or "data" needs no check of its own.
    const auto metaTotal = [](const nlohmann::json *holder) -> const nlohmann::json * {
        const nlohmann::json *meta = holder ? member(*holder, "meta") : nullptr;
        return meta ? member(*meta, "total") : nullptr;
    };
    const nlohmann::json *candidates[] = {
        member(value, "customers_count"),
        member(value, "suppliers_count"),
        metaTotal(&value),
        metaTotal(member(value, "customers")),
        metaTotal(member(value, "suppliers")),
        metaTotal(member(value, "data")),
    };
    for (const nlohmann::json *candidate : candidates) {
        if (!candidate || candidate->is_null())
            continue;
        // Unlike in extractTotal, an unusable value moves the search on: with "customers_count" at
        // -1 and "meta"."total" at 42, the result is 42.
        const std::optional<qint64> count = jsonToWholeNumber(*candidate);
        if (count && *count >= 0)
            return count;
    }
    return std::nullopt;
}
