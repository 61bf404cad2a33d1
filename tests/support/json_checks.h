#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Reading a reply, a body, a cached row or a record in a test: what is missing or of another
// type reads as null (or nullopt), so the check that reads it fails alone. A const json's
// operator[] asserts on a missing key and get<>() throws on a wrong type; either ends the test
// program before the rest of its checks run.

// The value under `key` when `value` is an object that holds it, else null.
inline const nlohmann::json &fieldOf(const nlohmann::json &value, std::string_view key)
{
    static const nlohmann::json null;
    if (!value.is_object())
        return null;
    const auto it = value.find(key);
    return it == value.end() ? null : *it;
}

// Element `index` when `value` is an array that long, else null.
inline const nlohmann::json &itemOf(const nlohmann::json &value, std::size_t index)
{
    static const nlohmann::json null;
    return value.is_array() && index < value.size() ? value[index] : null;
}

// `value` as a T when it holds one (an integer for integral types, any number for floating
// point ones, a string, a boolean), else nullopt.
template<typename T>
std::optional<T> valueAs(const nlohmann::json &value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            return std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        if (!value.is_number_integer())
            return std::nullopt;
    } else {
        static_assert(std::is_floating_point_v<T>, "valueAs reads numbers, texts and booleans");
        if (!value.is_number())
            return std::nullopt;
    }
    return value.get<T>();
}
