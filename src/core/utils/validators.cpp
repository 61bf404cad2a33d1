/*
 * Checks one form field's text after trimming it, counting an absent value and a blank one alike;
 * only the required check objects to emptiness, so a mandatory phone or number needs that check as
 * well.
 */
#include "core/utils/validators.h"

#include "core/utils/number_parse.h"

namespace {

QString trimmedText(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

std::optional<QString> Validators::required(const std::optional<QString> &value, const QString &fieldName)
{
    if (trimmedText(value).isEmpty())
        return fieldName + QStringLiteral(" مطلوب");
    return std::nullopt;
}

std::optional<QString> Validators::phone(const std::optional<QString> &value)
{
    const QString text = trimmedText(value);
    if (!text.isEmpty() && (text.size() < 7 || text.size() > 15))
        return QStringLiteral("رقم الهاتف غير صالح");
    return std::nullopt;
}

std::optional<QString> Validators::positiveNumber(const std::optional<QString> &value)
{
    const QString text = trimmedText(value);
    if (text.isEmpty())
        return std::nullopt;
    // Zero passes, since only values below it are refused: "0" yields nullopt and "-1" the
    // message.
    const std::optional<double> number = tryParseDouble(text);
    if (!number || *number < 0)
        return QStringLiteral("الرجاء إدخال رقم صحيح");
    return std::nullopt;
}
