#pragma once

#include <QString>

#include <optional>

// Money the client computes is held in whole cents. A dollar amount (as the back end sends it, a
// double) becomes cents through its shortest decimal form, rounded half away from zero at the
// cent: 2.675 gives 268 and -0.005 gives -1, as a person reading the number expects, where
// rounding the binary value would give 267.

// The amount in cents; nullopt when it is not finite or lies beyond what 64-bit cents hold.
std::optional<qint64> toCents(double dollars);

// The value scaled by 10^decimals to a whole number by the same rule (toCents is decimals 2);
// nullopt when not finite or beyond 64 bits. decimals from 0 to 12.
std::optional<qint64> toScaled(double value, int decimals);

// a × b ÷ c, rounded half away from zero, computed exactly; nullopt when c is 0 or the result
// lies beyond 64 bits.
std::optional<qint64> mulDivRounded(qint64 a, qint64 b, qint64 c);

// a + b and a − b, nullopt when the result lies beyond 64 bits: a sum of amounts that overflows
// counts like an amount that cannot be read.
std::optional<qint64> addCents(qint64 a, qint64 b);
std::optional<qint64> subtractCents(qint64 a, qint64 b);

// Cents as a decimal text with exactly two decimals, C locale, no thousands separators:
// 125050 gives "1250.50", -1200 gives "-12.00".
QString centsText(qint64 cents);
