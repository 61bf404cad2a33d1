// The preferences file's reader on any bytes. A file it accepts holds only storable values, and
// writing that document as the store does reads back the same.
#include "fuzz_input.h"

#include "core/utils/cache_helper.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<nlohmann::json> document = CacheHelper::readStoreText(bytes);
    if (!document)
        return 0;
    FUZZ_CHECK(document->is_object());
    for (const auto &item : document->items()) {
        const nlohmann::json &value = item.value();
        FUZZ_CHECK(value.is_string() || value.is_boolean() || value.is_number());
        if (value.is_number_float())
            FUZZ_CHECK(std::isfinite(value.get<double>()));
    }
    const std::string written = document->dump(2);
    const std::optional<nlohmann::json> again =
        CacheHelper::readStoreText(QByteArray(written.data(), qsizetype(written.size())));
    FUZZ_CHECK(again.has_value() && *again == *document);
    return 0;
}
