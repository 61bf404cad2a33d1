// The one JSON reader and its details form: any bytes. A value readJson returns must survive what
// the program does with values (copy, compare, write as text, destroy) and read back equal from
// its own text; it must refuse exactly what nlohmann refuses, plus nesting beyond the limit and a
// tree beyond the memory budget. readAccountDetailsJson must read the same value, but for the
// invoices' lines and payments, each the text of the list readJson read there.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"

#include <vector>

namespace {

using json = nlohmann::json;

// Deepest nesting of containers, counted without recursion.
std::size_t depthOf(const json &root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const json *, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const json &child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

bool refusedByALimit(const std::string &why)
{
    return why.find("nested deeper") != std::string::npos || why.find("tree would take") != std::string::npos;
}

// What the details form must be: the lists under "items" and "payments" of each invoice map in
// "invoices" of the root map, or of the root's "data" map, written as their text.
json asDetails(json value)
{
    const auto compact = [](json &person) {
        const auto invoices = person.find("invoices");
        if (invoices == person.end() || !invoices->is_array())
            return;
        for (json &invoice : *invoices) {
            if (!invoice.is_object())
                continue;
            for (const char *key : {"items", "payments"}) {
                const auto list = invoice.find(key);
                if (list != invoice.end() && list->is_array())
                    *list = list->dump();
            }
        }
    };
    if (!value.is_object())
        return value;
    compact(value);
    const auto data = value.find("data");
    if (data != value.end() && data->is_object())
        compact(*data);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string why;
    const std::optional<json> value = readJson(text, &why);
    std::string detailsWhy;
    const std::optional<json> details = readAccountDetailsJson(text, &detailsWhy);
    if (!value) {
        FUZZ_CHECK(!why.empty());
        // nlohmann's own check walks the input without building anything, so deep input is safe.
        if (!refusedByALimit(why))
            FUZZ_CHECK(!json::accept(text.begin(), text.end()));
        // so does the details form, unless only the budget refused it (its lists as text take less)
        if (!refusedByALimit(why))
            FUZZ_CHECK(!details);
        return 0;
    }
    FUZZ_CHECK(json::accept(text.begin(), text.end()));
    FUZZ_CHECK(depthOf(*value) <= jsonNestingLimit);

    const json copy = *value;
    FUZZ_CHECK(copy == *value);
    const std::string written = value->dump();  // every text the reader accepts is valid UTF-8
    const std::optional<json> again = readJson(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *value);
    FUZZ_CHECK(again->dump() == written);

    // the details form reads it too (a text in place of an empty list costs a little more, so only
    // at the budget's edge may it refuse)
    FUZZ_CHECK(details.has_value() || refusedByALimit(detailsWhy));
    if (details) {
        FUZZ_CHECK(*details == asDetails(*value));
        const std::optional<json> detailsAgain = readAccountDetailsJson(details->dump());
        FUZZ_CHECK(detailsAgain.has_value() && *detailsAgain == *details);
    }
    return 0;
}
