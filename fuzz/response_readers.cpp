// The lenient readers of report replies whose shape varies: any decoded JSON value.
#include "fuzz_input.h"

#include "core/utils/data_extractor.h"
#include "core/utils/json_reader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<nlohmann::json> value =
        readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value)
        return 0;
    const nlohmann::json &list = safeExtractList(*value);
    FUZZ_CHECK(list.is_array());
    const nlohmann::json copy = list;  // the screens copy the rows they keep
    FUZZ_CHECK(copy == list);
    FUZZ_CHECK(std::isfinite(extractTotal(*value)));
    FUZZ_CHECK(extractTotal(nlohmann::json()) == 0.0);
    return 0;
}
