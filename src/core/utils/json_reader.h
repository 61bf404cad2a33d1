#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program's one way to read JSON that comes from outside: reply bodies, cache rows and
// report-cache values, the preferences file, the invoice lines and payments kept as text.
//
// nlohmann's copying, comparing and writing of a value recurse once per level, so a value nested
// a few hundred thousand levels deep (a broken proxy, a damaged file) would overflow the stack.
// The reader refuses such input before any value is built: input nested deeper than
// jsonNestingLimit counts as malformed, exactly like a syntax error. Every value read here, and
// every value built from parts of one, is therefore safe to copy, compare, dump and destroy.
//
// A tree also costs far more than its text: an empty map is 3 bytes of text (`{},`) and some 80
// bytes in memory, so 30 MB of `[{},{},…]` became about 1 GB. The reader counts the values it
// builds and refuses input with more than jsonValueLimit of them, before it has built more.
//
// Malformed means: not one complete JSON document (trailing bytes count), bytes that are not
// UTF-8 inside a text, a number beyond the range of a double, nesting beyond the limit, or more
// values than the budget. A UTF-8 byte order mark at the start is skipped.

// Containers (lists and maps) open at once; 512 is far beyond anything the back end sends.
inline constexpr std::size_t jsonNestingLimit = 512;

// Values (every scalar, list and map, however deep) in one document. A page of ten records is a
// few hundred values, the largest reply (a page of invoices with their lines, a report) a few
// thousand, and an invoice of 1,000 lines kept in the cache some 15,000. 250,000 leaves more than
// fifteen times that, and at the costliest values (maps under distinct keys, about 160 bytes
// each) it stops a hostile reply at some 40 MB of tree instead of letting it grow with the text.
inline constexpr std::size_t jsonValueLimit = 250000;

// The value, or nullopt for malformed input. `why`, when given, receives a short technical reason
// (for a debug line, never for the user).
std::optional<nlohmann::json> readJson(std::string_view text, std::string *why = nullptr);
inline std::optional<nlohmann::json> readJson(const QByteArray &utf8, std::string *why = nullptr)
{
    return readJson(std::string_view(utf8.constData(), std::size_t(utf8.size())), why);
}
inline std::optional<nlohmann::json> readJson(const char *text, std::string *why = nullptr)
{
    return readJson(std::string_view(text), why);
}
