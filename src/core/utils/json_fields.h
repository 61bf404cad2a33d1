#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

// Readers for the fields of a JSON object, shared by the records. "Missing" means the key is
// absent or its value is null; a path through a value that is missing or not an object is
// missing too. The strict readers throw JsonTypeError for a present value of the wrong kind.

// The value under key, or nullptr when missing.
const nlohmann::json *jsonField(const nlohmann::json &object, std::string_view key);
// The value under object[outer][inner], or nullptr when missing.
const nlohmann::json *jsonPath(const nlohmann::json &object, std::string_view outer,
                               std::string_view inner);
// The first of the values that is not missing, or nullptr.
const nlohmann::json *jsonFirst(std::initializer_list<const nlohmann::json *> values);

// Throws JsonTypeError unless value is an object.
void requireJsonObject(const nlohmann::json &value, std::string_view what);

// An integer (a JSON integer within 64 bits); nullopt when missing; JsonTypeError otherwise.
std::optional<qint64> strictJsonInt(const nlohmann::json *value, std::string_view key);
// A text; nullopt when missing; JsonTypeError for any other kind.
std::optional<QString> strictJsonText(const nlohmann::json *value, std::string_view key);
// The text form of the value; nullopt when missing.
std::optional<QString> jsonTextFormOf(const nlohmann::json *value);

// A reply's "data", or the reply itself when "data" is missing or null (the shapes the back end
// wraps its answers in, or not).
const nlohmann::json &jsonDataOrSelf(const nlohmann::json &body);
// The same, moved out of a reply that is no longer needed (a long reply is not copied).
nlohmann::json jsonDataOrSelf(nlohmann::json &&body);
