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

// A typed amount as the user entered it: thousands commas removed, an unparsable text is 0.
double parseAmount(const QString &text);
