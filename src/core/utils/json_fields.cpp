/*
 * Looks up values in parsed JSON and turns them into typed fields. The lookups return pointers
 * into the caller's tree, with nullptr for an absent key and a null value alike, and the strict
 * readers take such a pointer directly, so a lookup can be nested inside a read. The key given to
 * a strict reader only goes into its error message.
 */
#include "core/utils/json_fields.h"

#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "core/utils/number_parse.h"

#include <string>

const nlohmann::json *jsonField(const nlohmann::json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

const nlohmann::json *jsonPath(const nlohmann::json &object, std::string_view outer,
                               std::string_view inner)
{
    const nlohmann::json *container = jsonField(object, outer);
    return container ? jsonField(*container, inner) : nullptr;
}

const nlohmann::json *jsonFirst(std::initializer_list<const nlohmann::json *> values)
{
    for (const nlohmann::json *value : values) {
        if (value)
            return value;
    }
    return nullptr;
}

void requireJsonObject(const nlohmann::json &value, std::string_view what)
{
    if (!value.is_object())
        throw JsonTypeError(std::string(what) + " is not a JSON object");
}

std::optional<qint64> strictJsonInt(const nlohmann::json *value, std::string_view key)
{
    if (!value)
        return std::nullopt;
    // True for signed and unsigned integers alike, so jsonToInt refuses only a value above 2^63 -
    // 1 here, such as 9223372036854775808. A 5.0 is stored as floating point and ends at the last
    // throw.
    if (value->is_number_integer()) {
        if (const auto integer = jsonToInt(*value))
            return integer;
        throw JsonTypeError("\"" + std::string(key) + "\" is beyond the 64-bit range");
    }
    throw JsonTypeError("\"" + std::string(key) + "\" must be an integer, not "
                        + value->type_name());
}

std::optional<QString> strictJsonText(const nlohmann::json *value, std::string_view key)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return toQString(value->get_ref<const std::string &>());
    throw JsonTypeError("\"" + std::string(key) + "\" must be a text, not " + value->type_name());
}

std::optional<QString> jsonTextFormOf(const nlohmann::json *value)
{
    if (!value)
        return std::nullopt;
    return jsonTextForm(*value);
}

// The result refers into body and must not outlive it.
const nlohmann::json &jsonDataOrSelf(const nlohmann::json &body)
{
    const nlohmann::json *data = jsonField(body, "data");
    return data ? *data : body;
}

nlohmann::json jsonDataOrSelf(nlohmann::json &&body)
{
    if (body.is_object()) {
        // Searched directly, because the const pointer from jsonField would turn the move below
        // into a copy.
        const auto data = body.find("data");
        if (data != body.end() && !data->is_null())
            return std::move(*data);
    }
    return std::move(body);
}
