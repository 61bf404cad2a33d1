// The text form of a JSON value as the views show it. Numbers: any double or integer bit pattern;
// the text of a double must read back to the same double and keep a point or an exponent.
// Values: anything the reader accepts.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    switch (input.byte() % 3) {
    case 0: {
        const double number = input.raw<double>();
        const QString text = jsonTextForm(nlohmann::json(number));
        if (!std::isfinite(number)) {
            FUZZ_CHECK(text == QStringLiteral("null"));
            break;
        }
        const std::optional<double> back = tryParseDouble(text);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == number);
        FUZZ_CHECK(std::signbit(*back) == std::signbit(number));
        FUZZ_CHECK(text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')));
        FUZZ_CHECK(text.size() <= 32);
        break;
    }
    case 1: {
        const qint64 number = input.raw<qint64>();
        FUZZ_CHECK(jsonTextForm(nlohmann::json(number)) == QString::number(number));
        const quint64 unsignedNumber = input.raw<quint64>();
        FUZZ_CHECK(jsonTextForm(nlohmann::json(unsignedNumber)) == QString::number(unsignedNumber));
        break;
    }
    default: {
        const std::optional<nlohmann::json> value = readJson(input.rest());
        if (!value)
            break;
        const QString text = jsonTextForm(*value);
        if (value->is_string())
            FUZZ_CHECK(text.toStdString() == value->get_ref<const std::string &>());
        else
            FUZZ_CHECK(!text.isEmpty());
        break;
    }
    }
    return 0;
}
