#pragma once

#include "core/widgets/app_icons.h"
#include "kit/bloc/paged_list.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// How the expenses screen reads an expense map (the back end's item, or a cache row offline),
// always through the values' text forms.
namespace ExpenseDisplay {

// "title", else "name", else "مصروف".
QString title(const nlohmann::json &item);
// "category", else "".
QString category(const nlohmann::json &item);
// "amount" as it came, else "0".
QString amountText(const nlohmann::json &item);
// "date", else "".
QString date(const nlohmann::json &item);
// "expense_" and the text form of "id": the row's key.
QString key(const nlohmann::json &item);
// Whether two items are the same expense: their "id" values compared as they are.
bool sameExpense(const nlohmann::json &a, const nlohmann::json &b);
// The id a deletion sends: "id" when it is a JSON integer; nothing for a text or a missing id.
std::optional<qint64> deletableId(const nlohmann::json &item);

// The icon of a category: the first of "راتب", "فواتير", "صيانة", "إيجار" that the text contains
// decides (payments, bolt, tools, house and office); anything else is the shopping bag.
AppIcon categoryIcon(const QString &category);

// "$ " and the amount text exactly as read ("$ 12.5").
QString amountLabel(const nlohmann::json &item);
// "$ " and the amount with two decimals ("$ 12.50"); the amount text unchanged when it is no number.
QString panelAmountLabel(const nlohmann::json &item);
// The sum of the items' amounts in cents (an amount that is no number counts 0). From `from` on,
// added to `total`, the sum of the items before it: a page appended is summed alone.
qint64 totalCents(const PagedItems<nlohmann::json> &items, std::size_t from = 0, qint64 total = 0);
// "$ " and a total in whole dollars, halves away from zero, no grouping ("$ 170").
QString totalLabel(qint64 cents);
// The caption of that total. "إجمالي المصاريف المسجّلة" only when the rows are all the books
// hold (the back end's, none after them: as many as its count, or the end reached); otherwise it
// says the sum covers the rows shown, with the back end's count when known:
// "إجمالي المصاريف المعروضة (20 من 57)", "إجمالي المصاريف المعروضة (20)".
QString totalCaption(std::size_t shown, bool hasMore, bool fromCache, std::optional<qint64> count);

} // namespace ExpenseDisplay
