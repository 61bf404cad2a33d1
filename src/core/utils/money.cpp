/*
 * Converts amounts to scaled 64-bit integers and does exact arithmetic on them. Scaling works on
 * the decimal digits of a double instead of multiplying it, and products are formed in 128 bits,
 * so rounding happens once, on an exact value. A result that does not fit comes back as nullopt,
 * never wrapped.
 */
#include "core/utils/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

__extension__ typedef __int128 Int128;  // exact products of two 64-bit amounts

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

std::optional<qint64> narrowed(Int128 value)
{
    // The range is symmetric: -2^63 is refused too, so a narrowed result can be negated without
    // overflow.
    if (value > Int128(int64Max) || value < -Int128(int64Max))
        return std::nullopt;
    return qint64(value);
}

} // namespace

std::optional<qint64> toScaled(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 12)
        return std::nullopt;
    // The shortest form that reads back to the same double, such as "2.675" or "1.5e-07".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc())
        return std::nullopt;
    const std::string text(buffer, written.ptr);

    bool negative = false;
    // For 2.675 with decimals 2 the digits are "2675" and the exponent is -3, then -1 after
    // scaling. One digit is dropped, 267 is kept, and the dropped 5 rounds it up to 268.
    std::string digits;  // the significant digits, the value being digits × 10^exponent
    int exponent = 0;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        digits.push_back(text[i]);
        if (afterPoint)
            --exponent;
    }
    if (i < text.size())
        exponent += std::stoi(text.substr(i + 1));
    exponent += decimals;

    Int128 whole = 0;
    std::size_t kept = digits.size();
    bool roundUp = false;
    if (exponent < 0) {
        const std::size_t dropped = std::size_t(-exponent);
        // The value is below a tenth of a unit, so it gives 0. With exactly as many dropped as
        // there are digits, the first digit still decides: 5e-05 with decimals 4 gives 1.
        if (dropped > digits.size()) {
            kept = 0;
        } else {
            kept = digits.size() - dropped;
            roundUp = digits[kept] >= '5';  // half away from zero: the first dropped digit decides
        }
        exponent = 0;
    }
    for (std::size_t d = 0; d < kept; ++d) {
        whole = whole * 10 + (digits[d] - '0');
        if (whole > Int128(int64Max))
            return std::nullopt;
    }
    for (int e = 0; e < exponent; ++e) {
        whole *= 10;
        // Checking after each step keeps the product far inside 128 bits and ends the loop early
        // for a huge exponent.
        if (whole > Int128(int64Max))
            return std::nullopt;
    }
    // May step just past the 64-bit maximum, which narrowed then catches.
    if (roundUp)
        ++whole;
    return narrowed(negative ? -whole : whole);
}

std::optional<qint64> toCents(double dollars)
{
    return toScaled(dollars, 2);
}

std::optional<qint64> mulDivRounded(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return std::nullopt;
    Int128 numerator = Int128(a) * Int128(b);
    // Widened before the sign is flipped, since -2^63 has no positive counterpart in 64 bits.
    Int128 denominator = c;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const Int128 magnitude = negative ? -numerator : numerator;
    Int128 quotient = magnitude / denominator;
    // Rounds on the magnitude, so both signs behave alike: 5 / 2 leaves remainder 1, doubled 2,
    // giving 3, and -5 / 2 gives -3.
    if ((magnitude % denominator) * 2 >= denominator)
        ++quotient;
    return narrowed(negative ? -quotient : quotient);
}

QString centsText(qint64 cents)
{
    // The magnitude as unsigned, so the most negative value does not overflow.
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    const quint64 fraction = magnitude % 100;
    // The sign is written separately because the whole part of -5 cents is 0 and would lose it;
    // padding makes the result "-0.05".
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(fraction, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> addCents(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<qint64> subtractCents(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return std::nullopt;
    return difference;
}
