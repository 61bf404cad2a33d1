#pragma once

#include "core/utils/money.h"

#include <QString>

#include <optional>

// A number the user typed (an amount in dollars or pounds, an exchange rate), kept as its exact
// decimal digits, so what the client computes from it is exact to the cent: a double would turn
// 1,500,000 ÷ 15,000 or 0.1 + 0.2 into a value a hair away from the one on screen.
//
// Read from the text as the number fields hold it: thousands commas are removed, then digits with
// at most one point and an optional leading minus (".5" and "5." are numbers, a lone "." is not).
// No exponents, no blanks inside, and at most 18 significant digits with at most 13 before the
// point: the widest amount a shop types, and what a two-decimal JSON number (a double) carries
// exactly to the cent, so an amount is sent as it was typed; small enough that every product and
// quotient below fits.
class TypedAmount
{
public:
    static std::optional<TypedAmount> parse(const QString &text);
    static TypedAmount whole(qint64 value);

    // Whether an amount the client works out (a line, a subtotal) stays within what can be typed
    // and sent exactly: at most 13 whole digits.
    static bool holdsCents(qint64 cents);


    bool isZero() const { return m_mantissa == 0; }
    // -1, 0 or 1 as this is below, equal to or above `value`.
    int compare(qint64 value) const;

    // The amount in cents, rounded half away from zero (12.345 gives 1235, -0.005 gives -1).
    qint64 cents() const;
    // this ÷ divisor in cents, rounded half away from zero; nullopt for a zero divisor or a
    // quotient beyond 64 bits of cents.
    std::optional<qint64> dividedCents(const TypedAmount &divisor) const;
    // this × factor to the whole unit, rounded half away from zero; nullopt beyond 64 bits.
    std::optional<qint64> multipliedWhole(const TypedAmount &factor) const;
    // The amount as the nearest double (what a JSON number sends).
    double toDouble() const;

private:
    TypedAmount(qint64 mantissa, int scale) : m_mantissa(mantissa), m_scale(scale) {}

    qint64 m_mantissa = 0;  // value = mantissa / 10^scale
    int m_scale = 0;
};

// Cents as the dollar value the back end is sent (a JSON number: 5000 cents give 50.0).
inline double centsToDollars(qint64 cents) { return double(cents) / 100.0; }
