// The one JSON reader: any bytes. A value it returns must survive what the program does with
// values (copy, compare, write as text, destroy) and read back equal from its own text; it must
// refuse exactly what nlohmann refuses, plus nesting beyond the limit and more values than the
// budget.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string why;
    const std::optional<json> value = readJson(text, &why);
    if (!value) {
        FUZZ_CHECK(!why.empty());
        // nlohmann's own check walks the input without building anything, so deep input is safe.
        if (why.find("nested deeper") == std::string::npos && why.find("JSON of more than") == std::string::npos)
            FUZZ_CHECK(!json::accept(text.begin(), text.end()));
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
    return 0;
}
