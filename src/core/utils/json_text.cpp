#include "core/utils/json_text.h"

#include "core/utils/json_reader.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The shortest digits that read back to the same double, laid out as people write numbers:
// plain decimals from 1e-7 up to (not including) 1e21, whole values with ".0", and an exponent
// ("1e+21", "1.5e-7") beyond that. nlohmann alone writes 1e15 as "1e+15" and 1e-6 as "1e-06".
QString doubleTextForm(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");  // JSON has no form for these
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);  // "-1.2345e+20"
    const auto e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    const int k = int(digits.size());
    const int n = exponent + 1;  // the point sits after n digits

    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1)
            out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return toQString(sign + out);
}

} // namespace

QString jsonTextForm(const nlohmann::json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    if (value.is_number_float())
        return doubleTextForm(value.get<double>());
    // Integers in decimal, booleans as words, null, lists and maps as their JSON text.
    return jsonDump(value);
}

QString jsonDump(const nlohmann::json &value)
{
    return toQString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json jsonParse(const QByteArray &utf8)
{
    std::string why;
    std::optional<nlohmann::json> value = readJson(utf8, &why);
    if (!value)
        throw nlohmann::json::parse_error::create(101, 0, why, nullptr);
    return std::move(*value);
}

nlohmann::json jsonParse(const QString &text)
{
    return jsonParse(text.toUtf8());
}
