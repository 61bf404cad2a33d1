/*
 * Reads numbers from typed text and JSON values, with nullopt for what does not qualify. A pattern
 * first fixes the accepted spelling, then Qt converts and reports values out of range. JSON
 * numbers are read directly where possible, and other values go through their text form into the
 * same text parsers.
 */
#include "core/utils/number_parse.h"

#include "core/utils/json_text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

std::optional<double> tryParseDouble(const QString &text)
{
    // Takes "5.", ".5" and "1e3", but not a lone ".", "nan" or "1,000".
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);  // QString::toDouble always uses the C locale
    // "1e999" fits the pattern but has no finite double.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> tryParseInt(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> jsonToDouble(const nlohmann::json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    // A text such as "2.5" is parsed here; true, lists and maps fail the pattern.
    return tryParseDouble(jsonTextForm(value));
}

std::optional<qint64> jsonToInt(const nlohmann::json &value)
{
    if (value.is_null())
        return std::nullopt;
    // An unsigned value is compared before the cast, which would otherwise turn one above 2^63 - 1
    // negative.
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                          ? std::nullopt
                          : std::optional<qint64>(qint64(value.get<quint64>())))
                   : std::optional<qint64>(value.get<qint64>());
    // A floating-point 5.0 arrives as "5.0" and is refused; jsonToWholeNumber accepts it.
    return tryParseInt(jsonTextForm(value));
}

std::optional<qint64> truncateToInt(double value)
{
    // 2^63 is exactly representable; every double strictly inside (-2^63, 2^63) truncates safely.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value <= -limit)
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> jsonToWholeNumber(const nlohmann::json &value)
{
    // Integers bypass the double, which cannot hold each one beyond 2^53: 9007199254740993 would
    // become 9007199254740992.
    if (value.is_number_integer())
        return jsonToInt(value);
    const std::optional<double> number = jsonToDouble(value);
    if (!number || std::trunc(*number) != *number)
        return std::nullopt;
    return truncateToInt(*number);
}

double parseAmount(const QString &text)
{
    QString cleaned = text;
    // tryParseDouble refuses commas, so "1,250.50" has to become "1250.50" first.
    cleaned.remove(QLatin1Char(','));
    return tryParseDouble(cleaned).value_or(0.0);
}
