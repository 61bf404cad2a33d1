/*
 * Carries values between JSON and SQLite columns. Writing uses toSqlValue for a single column and
 * toJsonText for a whole document; reading uses rowToJson, which converts each cell with
 * toJsonValue, and decodeJsonText for stored documents. The round trip loses one type: true is
 * written as 1 and comes back as the integer 1.
 */
#include "core/local_db/sql_json.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"
#include "core/utils/number_parse.h"

#include <string>

SqlValue toSqlValue(const nlohmann::json &value, std::string_view key)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return std::monostate{};
    case nlohmann::json::value_t::boolean:
        return qint64(value.get<bool>() ? 1 : 0);
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        // An unsigned 9223372036854775808 is one above the qint64 maximum, so it ends in the throw
        // below instead of wrapping to a negative number.
        if (const auto integer = jsonToInt(value))
            return *integer;
        throw JsonTypeError("\"" + std::string(key) + "\" is beyond the 64-bit range");
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    default:
        throw JsonTypeError("\"" + std::string(key) + "\" cannot be stored in a column: "
                            + value.type_name());
    }
}

nlohmann::json toJsonValue(const SqlValue &value)
{
    if (const auto *integer = std::get_if<qint64>(&value))
        return *integer;
    if (const auto *real = std::get_if<double>(&value))
        return *real;
    if (const auto *text = std::get_if<std::string>(&value))
        return *text;
    return nullptr;
}

std::string toJsonText(const nlohmann::json &value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The row index must be below the number of rows, and the row needs a value for each column. When
// two columns share a name, the later one wins.
nlohmann::json rowToJson(const SqlResult &result, std::size_t row)
{
    nlohmann::json object = nlohmann::json::object();
    const auto &values = result.rows[row];
    for (std::size_t c = 0; c < result.columns.size(); ++c)
        object[result.columns[c]] = toJsonValue(values[c]);
    return object;
}

nlohmann::json decodeJsonText(const SqlValue &value, const char *what)
{
    if (sqlIsNull(value))
        return nlohmann::json::object();
    const auto *text = std::get_if<std::string>(&value);
    if (!text)
        throw JsonTypeError(std::string(what) + " is not JSON text");
    std::string why;
    std::optional<nlohmann::json> decoded = readJson(*text, &why);
    if (!decoded)
        throw JsonTypeError(std::string(what) + " cannot be read: " + why);
    // Moving out of the optional spares a deep copy of the decoded tree.
    return std::move(*decoded);
}
