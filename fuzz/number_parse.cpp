// Number parsing of typed and received text, and the conversions of received numbers.
#include "fuzz_input.h"

#include "core/utils/number_parse.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const double someDouble = input.raw<double>();
    const std::string_view bytes = input.rest();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const std::optional<double> real = tryParseDouble(text);
    if (real)
        FUZZ_CHECK(std::isfinite(*real));
    const std::optional<qint64> whole = tryParseInt(text);
    if (whole) {
        // Every whole number is a decimal number too, and the two agree.
        FUZZ_CHECK(real.has_value());
        FUZZ_CHECK(std::fabs(*real - double(*whole)) <= std::fabs(double(*whole)) * 1e-15);
    }
    FUZZ_CHECK(std::isfinite(parseAmount(text)));

    const nlohmann::json asText = bytes.size() < 256 ? nlohmann::json(text.toStdString()) : nlohmann::json();
    const std::optional<double> fromJson = jsonToDouble(asText);
    if (fromJson)
        FUZZ_CHECK(std::isfinite(*fromJson));
    jsonToInt(asText);
    if (const auto wholeValue = jsonToWholeNumber(asText))
        FUZZ_CHECK(fromJson.has_value() && double(*wholeValue) == std::trunc(*fromJson));

    // Received numbers of every kind, also beyond the 64-bit range and not finite.
    const nlohmann::json number(someDouble);
    if (const auto converted = jsonToDouble(number))
        FUZZ_CHECK(*converted == someDouble);
    if (const auto truncated = truncateToInt(someDouble))
        FUZZ_CHECK(std::fabs(double(*truncated) - std::trunc(someDouble)) <= std::fabs(someDouble) * 1e-15);
    jsonToInt(number);
    jsonToWholeNumber(number);
    const quint64 big = input.raw<quint64>() | (quint64(someDouble < 0) << 63);
    jsonToInt(nlohmann::json(big));
    jsonToWholeNumber(nlohmann::json(big));
    return 0;
}
