#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// A product travels as the map the back end sent (text keys: "id", "name", "image", "category"
// {"id", "name"}, "category_id", "buy_price", "sell_price", "quantity", "stock", "description").
// These readers are what the views show of it; none of them fails on a value of another kind.
namespace ProductMap {

// The text form of the value under `key`; nullopt when the key is absent or null.
std::optional<QString> text(const nlohmann::json &product, const char *key);
// The same, the empty text when absent or null.
QString textOrEmpty(const nlohmann::json &product, const char *key);

// The text form of "id" read as a whole decimal number; nullopt otherwise (absent, "12a", 1.5).
std::optional<qint64> id(const nlohmann::json &product);
// The "name" of "category" when "category" is a map and has one.
std::optional<QString> categoryName(const nlohmann::json &product);
// The id of the category the form chooses: "category"'s "id" when "category" holds a value,
// otherwise "category_id"; nullopt when that does not read as a whole number.
std::optional<qint64> categoryId(const nlohmann::json &product);
// "quantity", or "stock" when "quantity" is absent or null; nullopt when both are.
std::optional<QString> quantityOrStockText(const nlohmann::json &product);

// The card's price: "$ " and "sell_price" with two decimals (0 when absent or no number).
QString cardPriceText(const nlohmann::json &product);
// The card's quantity: whole numbers without decimals (5.0 gives 5), others with two (2.5
// gives 2.50), 0 when absent or no number.
QString cardQuantityText(const nlohmann::json &product);
// "$ " and the value with two decimals, for a text that may be absent (the side panel's prices).
QString dollarsText(const std::optional<QString> &text);

} // namespace ProductMap
