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
// A tree also costs far more than its text: an empty map is 3 bytes of text (`{},`) and some 96
// bytes in memory, so 30 MB of `[{},{},…]` became about 1 GB. The reader keeps an estimate of
// the memory the tree it builds takes (each value's place in its list or map, and apart from
// that what a map, a list or a text allocates for itself) and refuses input whose tree would
// take more than jsonMemoryLimit, before it has built more.

// Malformed means: not one complete JSON document (trailing bytes count), bytes that are not
// UTF-8 inside a text, a number beyond the range of a double, nesting beyond the limit, or a
// tree beyond the memory budget. A UTF-8 byte order mark at the start is skipped.

// Containers (lists and maps) open at once; 512 is far beyond anything the back end sends.
inline constexpr std::size_t jsonNestingLimit = 512;

// The estimated memory of one document's tree. A page of records takes some tens of KB, an invoice
// of 1,000 lines kept in the cache a few MB, and a customer's details with 10,000 invoices of
// three lines read by readAccountDetailsJson (below) about 40 MB. A hostile reply (the 32 MiB
// the client reads at most, of empty maps, empty lists or digits) is refused at 64 MiB of tree
// beside its own text, instead of the 250 MB to 1 GB it would grow to.
inline constexpr std::size_t jsonMemoryLimit = std::size_t(64) << 20;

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

// A customer's or a supplier's details with the invoice history (the reply, with or without
// "data" around the person, and its cached copy), read as readJson reads with one difference:
// the "items" and "payments" lists of each invoice under the person's "invoices" become their
// JSON text, the form InvoiceModel also reads from a cache row. A line with its product is
// then one short text instead of a dozen maps and values: 10,000 invoices of three lines each
// (about 14 MB of text) keep to about 40 MB of tree instead of 100, so a long history fits the
// budget. Nothing is lost: each text reads back as the list it was.
std::optional<nlohmann::json> readAccountDetailsJson(std::string_view text, std::string *why = nullptr);
inline std::optional<nlohmann::json> readAccountDetailsJson(const QByteArray &utf8, std::string *why = nullptr)
{
    return readAccountDetailsJson(std::string_view(utf8.constData(), std::size_t(utf8.size())), why);
}
