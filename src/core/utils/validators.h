#pragma once

#include <QString>
#include <optional>

// Form field checks: each yields the message to show under the field, or nullopt when the text is
// acceptable. None of them keeps state or fails.
class Validators
{
public:
    // "<fieldName> مطلوب" when the value is absent or blank.
    static std::optional<QString> required(const std::optional<QString> &value, const QString &fieldName);
    // "رقم الهاتف غير صالح" when the trimmed value is not empty and not 7 to 15 characters long.
    // Only the length counts: letters, inner blanks and signs are accepted.
    static std::optional<QString> phone(const std::optional<QString> &value);
    // "الرجاء إدخال رقم صحيح" when the trimmed value is not empty and is not a decimal number of
    // at least 0 (thousands commas, "nan" and "inf" are not numbers here).
    static std::optional<QString> positiveNumber(const std::optional<QString> &value);
};
