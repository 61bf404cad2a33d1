#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Empty when every key of `expected` is in `actual` with an equal value (numbers compare by
// value, so 150 matches 150.0); otherwise a description of the first difference.
inline QString jsonSubsetMismatch(const nlohmann::json &actual, const nlohmann::json &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const auto found = actual.find(it.key());
        if (found == actual.end())
            return QStringLiteral("missing key \"%1\"").arg(QString::fromStdString(it.key()));
        if (*found != it.value())
            return QStringLiteral("\"%1\": got %2, expected %3")
                .arg(QString::fromStdString(it.key()), QString::fromStdString(found->dump()),
                     QString::fromStdString(it.value().dump()));
    }
    return {};
}
