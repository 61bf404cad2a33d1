/*
 * Converts an expense between JSON and the record, reading leniently and writing the same seven
 * keys back. A key renamed on one side must be renamed on the other, or cached rows lose that
 * field.
 */
#include "features/expenses/data/models/expense_model.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

namespace {

// Absent text is written as JSON null, while present but empty text stays an empty string, so the
// two remain distinct.
nlohmann::json optionalText(const std::optional<QString> &text)
{
    return text ? nlohmann::json(toStd(*text)) : nlohmann::json();
}

} // namespace

Expense Expense::fromJson(const nlohmann::json &json)
{
    requireJsonObject(json, "an expense");
    Expense expense;
    // "12.0" is not a whole number: such an id reads as 0.
    if (const auto id = jsonTextFormOf(jsonField(json, "id")))
        expense.id = tryParseInt(*id).value_or(0);
    expense.title = jsonTextFormOf(jsonFirst({jsonField(json, "title"), jsonField(json, "name")}))
                        .value_or(QStringLiteral("بدون وصف"));
    // The amount is parsed from its text form; a missing or unparsable one gives 0.0 instead of an
    // error.
    if (const auto amount = jsonTextFormOf(jsonField(json, "amount")))
        expense.amount = tryParseDouble(*amount).value_or(0.0);
    expense.date = jsonTextFormOf(jsonField(json, "date")).value_or(QString());
    // These three stay unset when absent, unlike the date, which falls back to an empty string.
    expense.note = jsonTextFormOf(jsonField(json, "note"));
    expense.receiptImage = jsonTextFormOf(jsonField(json, "receipt_image"));
    expense.category = jsonTextFormOf(jsonField(json, "category"));
    return expense;
}

nlohmann::json Expense::toJson() const
{
    return nlohmann::json{{"id", id},
                          {"title", toStd(title)},
                          {"amount", amount},
                          {"date", toStd(date)},
                          {"note", optionalText(note)},
                          {"receipt_image", optionalText(receiptImage)},
                          {"category", optionalText(category)}};
}
