/*
 * Turns a product's JSON map into the optional texts and numbers that are shown of it. The other
 * readers build on text(), which answers nullopt for a missing or null value and for a product
 * that is no map, and leaves the fallback to its caller. Numbers are parsed from that text form,
 * and the price and quantity texts fall back to 0.
 */
#include "features/products/data/models/product_map.h"

#include "core/utils/decimal_format.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

#include <cmath>

namespace ProductMap {

std::optional<QString> text(const nlohmann::json &product, const char *key)
{
    if (!product.is_object())
        return std::nullopt;
    const auto it = product.find(key);
    if (it == product.end() || it->is_null())
        return std::nullopt;
    return jsonTextForm(*it);
}

QString textOrEmpty(const nlohmann::json &product, const char *key)
{
    return text(product, key).value_or(QString());
}

std::optional<qint64> id(const nlohmann::json &product)
{
    // Parsing the text form lets the number 12 and the text "12" both give 12.
    const auto value = text(product, "id");
    return value ? tryParseInt(*value) : std::nullopt;
}

std::optional<QString> categoryName(const nlohmann::json &product)
{
    if (!product.is_object())
        return std::nullopt;
    const auto category = product.find("category");
    if (category == product.end() || !category->is_object())
        return std::nullopt;
    return text(*category, "name");
}

std::optional<qint64> categoryId(const nlohmann::json &product)
{
    if (!product.is_object())
        return std::nullopt;
    const auto category = product.find("category");
    std::optional<QString> value;
    // A category that holds a value settles the answer: when it is no map, or a map without an id,
    // the result is nullopt and category_id is not tried.
    if (category != product.end() && !category->is_null())
        value = category->is_object() ? text(*category, "id") : std::nullopt;
    else
        value = text(product, "category_id");
    return value ? tryParseInt(*value) : std::nullopt;
}

std::optional<QString> quantityOrStockText(const nlohmann::json &product)
{
    if (auto quantity = text(product, "quantity"))
        return quantity;
    return text(product, "stock");
}

QString dollarsText(const std::optional<QString> &value)
{
    const double number = tryParseDouble(value.value_or(QStringLiteral("0"))).value_or(0.0);
    return QStringLiteral("$ ") + formatDecimal(number, 2);
}

QString cardPriceText(const nlohmann::json &product)
{
    return dollarsText(text(product, "sell_price"));
}

QString cardQuantityText(const nlohmann::json &product)
{
    const double number = tryParseDouble(quantityOrStockText(product).value_or(QStringLiteral("0"))).value_or(0.0);
    // The bound keeps the cast to qint64 defined: 1e20 or infinity equals its own trunc but does
    // not fit, so it goes to formatDecimal.
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return QString::number(qint64(number));
    return formatDecimal(number, 2);
}

} // namespace ProductMap
