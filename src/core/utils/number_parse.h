#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Lenient number readers shared by the records, forms and repositories. They use the C locale
// whatever the user interface's locale is, and never accept "nan" or "inf".

// A decimal number (optional sign, digits, one point, optional exponent), surrounding white
// space allowed; nullopt otherwise.
std::optional<double> tryParseDouble(const QString &text);

// A whole number (optional sign, decimal digits), surrounding white space allowed; nullopt
// otherwise (also for "5.0" and for values beyond 64 bits).
std::optional<qint64> tryParseInt(const QString &text);

// The JSON value's text form read as a double / whole number; nullopt when absent or unusable.
std::optional<double> jsonToDouble(const nlohmann::json &value);
std::optional<qint64> jsonToInt(const nlohmann::json &value);

// A double cut toward zero to a whole number (2.7 gives 2, -2.7 gives -2); nullopt when it is not
// finite or lies beyond 64 bits, where the conversion would be undefined.
std::optional<qint64> truncateToInt(double value);

// The value as a whole number when it is one: an integer, a whole-valued floating-point number
// (5.0) or a text that parses as a whole-valued decimal number ("5", "5.0"); nullopt otherwise.
std::optional<qint64> jsonToWholeNumber(const nlohmann::json &value);

// A typed amount as the user entered it: thousands commas removed, an unparsable text is 0.
double parseAmount(const QString &text);
