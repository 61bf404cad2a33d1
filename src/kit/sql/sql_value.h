#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <variant>

// One value bound to, or read from, a statement: NULL, a 64-bit integer, a double or UTF-8 text.
// Text is kept as UTF-8 so rows travel to the worker without a conversion per column.
using SqlValue = std::variant<std::monostate, qint64, double, std::string>;

inline SqlValue sqlText(const QString &text)
{
    return text.toStdString();
}

inline bool sqlIsNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}
