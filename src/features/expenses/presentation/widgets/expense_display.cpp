/*
 * Turns an expense's JSON into the texts, icon, ids and sums that are shown, with a fallback for
 * fields that give no text. Amounts take two paths: amountLabel keeps the text as read, while the
 * panel label and the total parse it into whole cents and work in integers. No state is kept here;
 * a running total belongs to the caller, who hands it back to totalCents.
 */
#include "features/expenses/presentation/widgets/expense_display.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"

#include <limits>

namespace ExpenseDisplay {

namespace {

// Parses the text form, so 12.5 and "12.5" are read alike. A missing amount arrives as "0" and
// gives 0 cents, not an empty result.
std::optional<qint64> amountCents(const nlohmann::json &item)
{
    const std::optional<double> value = tryParseDouble(amountText(item));
    return value ? toCents(*value) : std::nullopt;
}

} // namespace

QString title(const nlohmann::json &item)
{
    return jsonTextFormOf(jsonFirst({jsonField(item, "title"), jsonField(item, "name")}))
        .value_or(QStringLiteral("مصروف"));
}

QString category(const nlohmann::json &item)
{
    return jsonTextFormOf(jsonField(item, "category")).value_or(QString());
}

QString amountText(const nlohmann::json &item)
{
    return jsonTextFormOf(jsonField(item, "amount")).value_or(QStringLiteral("0"));
}

QString date(const nlohmann::json &item)
{
    return jsonTextFormOf(jsonField(item, "date")).value_or(QString());
}

QString key(const nlohmann::json &item)
{
    const nlohmann::json *id = item.is_object() && item.contains("id") ? &item["id"] : nullptr;
    return QStringLiteral("expense_") + (id ? jsonTextForm(*id) : QStringLiteral("null"));
}

// A missing id is compared as JSON null. The types count too: 5 and "5" differ.
bool sameExpense(const nlohmann::json &a, const nlohmann::json &b)
{
    const auto idOf = [](const nlohmann::json &item) {
        return item.is_object() && item.contains("id") ? item["id"] : nlohmann::json();
    };
    return idOf(a) == idOf(b);
}

std::optional<qint64> deletableId(const nlohmann::json &item)
{
    const nlohmann::json *id = jsonField(item, "id");
    if (!id || !(id->is_number_integer()))
        return std::nullopt;
    // is_number_integer() is true for unsigned values as well, and one above the signed maximum
    // would turn negative in the conversion below.
    if (id->is_number_unsigned() && id->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return id->get<qint64>();
}

AppIcon categoryIcon(const QString &category)
{
    if (category.contains(QStringLiteral("راتب")))
        return AppIcon::payments;
    if (category.contains(QStringLiteral("فواتير")))
        return AppIcon::electricBolt;
    if (category.contains(QStringLiteral("صيانة")))
        return AppIcon::handyman;
    if (category.contains(QStringLiteral("إيجار")))
        return AppIcon::homeWork;
    return AppIcon::shoppingBag;
}

QString amountLabel(const nlohmann::json &item)
{
    return QStringLiteral("$ ") + amountText(item);
}

QString panelAmountLabel(const nlohmann::json &item)
{
    const std::optional<qint64> cents = amountCents(item);
    return QStringLiteral("$ ") + (cents ? centsText(*cents) : amountText(item));
}

// `total` must be the sum of exactly the first `from` items: with 17000 for 20 items, a 21st of
// 5.00 gives 17500 without reading the others.
qint64 totalCents(const PagedItems<nlohmann::json> &items, std::size_t from, qint64 total)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    // a sum that stopped at a limit stays there
    if (from > 0 && (total == most || total == least))
        return total;
    for (std::size_t i = from; i < items.size(); ++i) {
        // An addition overflows only when both numbers have the same sign, so the sign of `cents`
        // tells which limit was passed.
        const qint64 cents = amountCents(items[i]).value_or(0);
        // a sum beyond 64 bits of cents is no shop's; it stops growing rather than wrapping
        if (__builtin_add_overflow(total, cents, &total))
            return cents > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return total;
}

QString totalLabel(qint64 cents)
{
    // 16950 cents give 170 and 16949 give 169.
    const qint64 dollars = mulDivRounded(cents, 1, 100).value_or(0);
    return QStringLiteral("$ ") + QString::number(dollars);
}

QString totalCaption(std::size_t shown, bool hasMore, bool fromCache, std::optional<qint64> count)
{
    // A known count outranks `hasMore`: 20 rows of 57 are not all even if `hasMore` is false. Rows
    // from the cache never count as all.
    const bool all = !fromCache && (count ? qint64(shown) >= *count : !hasMore);
    if (all)
        return QStringLiteral("إجمالي المصاريف المسجّلة");
    const QString rows = QString::number(shown);
    const QString figures = count ? rows + QStringLiteral(" من ") + QString::number(*count) : rows;
    return QStringLiteral("إجمالي المصاريف المعروضة (") + figures + QLatin1Char(')');
}

} // namespace ExpenseDisplay
