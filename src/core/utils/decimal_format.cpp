/*
 * Rounds on decimal digits held as text: the first dropped digit decides, and the carry is worked
 * through the kept digits by hand.
 */
#include "core/utils/decimal_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString formatDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    decimals = std::clamp(decimals, 0, 15);
    // the shortest text that reads back as the value, in plain notation
    char buffer[400];
    // The longest outputs, about 310 digits for the largest doubles and 326 characters for the
    // smallest, fit the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed);
    std::string digits(buffer, result.ptr);
    const std::size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // For 2.675 with two decimals the fraction is "675"; its third digit, 5, rounds "267" up to
    // "268", giving 2.68.
    const bool roundUp = fraction.size() > std::size_t(decimals) && fraction[std::size_t(decimals)] >= '5';
    fraction.resize(std::size_t(decimals), '0');
    std::string kept = whole + fraction;
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[std::size_t(i)] == '9') {
                kept[std::size_t(i)] = '0';
            } else {
                ++kept[std::size_t(i)];
                break;
            }
        }
        // Every digit was a 9: 9.995 keeps "999", which becomes "000" and then "1000", read as
        // 10.00.
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - std::size_t(decimals));
    if (decimals > 0)
        out += '.' + kept.substr(kept.size() - std::size_t(decimals));
    // Checked after rounding, so -0.001 with two decimals gives "0.00" without a sign.
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}
