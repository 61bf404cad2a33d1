#include "core/utils/json_reader.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

// What the allocator hands out for a request of `bytes` (glibc: 8 bytes of header, 16-byte
// steps, 32 at least).
constexpr std::size_t chunk(std::size_t bytes)
{
    const std::size_t rounded = (bytes + 8 + 15) & ~std::size_t(15);
    return rounded < 32 ? 32 : rounded;
}

// A text's own allocations: the string object, and its characters beyond the 15 kept inside it.
constexpr std::size_t textCost(std::size_t length)
{
    return chunk(sizeof(json::string_t)) + (length > 15 ? chunk(length + 1) : 0);
}

// A value's place in its container: a list's element (16 bytes, twice that while the list's
// capacity runs ahead of its size) or a map's node (the tree's links, the key and the value),
// with the key's characters when they do not fit inside it.
constexpr std::size_t listSlotCost = 2 * sizeof(json);
constexpr std::size_t mapNodeCost = chunk(32 + sizeof(json::string_t) + sizeof(json));
// What a map or a list allocates for itself, empty.
constexpr std::size_t mapCost = chunk(sizeof(json::object_t));
constexpr std::size_t listCost = chunk(sizeof(json::array_t));

// Where a container stands, for the details reader: the person's map (the root, or its "data"),
// the invoice list in it, an invoice, and the invoice's lines or payments, which are kept as text.
enum class Place { other, root, data, invoices, invoice, keptAsText };

// Builds the value as nlohmann's own parser does (a stack of open containers, later duplicate
// keys replacing earlier ones), but stops at the first container that would open beyond the
// nesting limit and at the first value that would take the tree beyond the memory budget.
// nlohmann's SAX parser is itself iterative, so nothing here recurses.
class BoundedBuilder
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit BoundedBuilder(bool accountDetails) : m_accountDetails(accountDetails) {}

    bool null() { return put(json(nullptr), 0); }
    bool boolean(bool value) { return put(json(value), 0); }
    bool number_integer(number_integer_t value) { return put(json(value), 0); }
    bool number_unsigned(number_unsigned_t value) { return put(json(value), 0); }
    bool number_float(number_float_t value, const string_t &) { return put(json(value), 0); }
    bool string(string_t &value)
    {
        const std::size_t cost = textCost(value.size());
        return put(json(std::move(value)), cost);
    }
    bool binary(binary_t &value)  // not in JSON text
    {
        const std::size_t cost = textCost(value.size());
        return put(json::binary(std::move(value)), cost);
    }

    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        // the key's node is charged now; a later duplicate replaces the value in place
        if (!charge(mapNodeCost + (name.size() > 15 ? chunk(name.size() + 1) : 0)))
            return false;
        if (m_accountDetails)
            m_keyPlace = placeUnderKey(m_open.back().place, name);
        m_member = &m_open.back().value->get_ref<json::object_t &>()[std::move(name)];
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        m_error = error.what();
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    bool tooLarge() const { return m_tooLarge; }
    const std::string &error() const { return m_error; }
    json take() { return std::move(m_root); }

private:
    struct Open
    {
        json *value;
        Place place;
        std::size_t estimateBefore;  // the estimate before this container's own cost
    };

    // The place of a container opened under `key` of a map that stands at `parent`.
    static Place placeUnderKey(Place parent, const std::string &key)
    {
        switch (parent) {
        case Place::root:
            return key == "data" ? Place::data : key == "invoices" ? Place::invoices : Place::other;
        case Place::data:
            return key == "invoices" ? Place::invoices : Place::other;
        case Place::invoice:
            return key == "items" || key == "payments" ? Place::keptAsText : Place::other;
        default:
            return Place::other;
        }
    }

    // The place of a container of `type` opening where the parser stands.
    Place placeOfNext(json::value_t type) const
    {
        if (!m_accountDetails)
            return Place::other;
        const bool isMap = type == json::value_t::object;
        if (m_open.empty())
            return isMap ? Place::root : Place::other;
        const Open &parent = m_open.back();
        if (parent.value->is_array())
            return parent.place == Place::invoices && isMap ? Place::invoice : Place::other;
        // under a key: maps for the person and an invoice, lists for the rest
        const Place under = m_keyPlace;
        if (under == Place::data)
            return isMap ? Place::data : Place::other;
        return !isMap && (under == Place::invoices || under == Place::keptAsText) ? under : Place::other;
    }

    // Places a finished value where the parser stands and returns where it went.
    json *place(json &&value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json &container = *m_open.back().value;
        if (container.is_array()) {
            // The array does not grow again while this element's own children are read, so the
            // pointer stays valid for as long as it sits on the stack.
            auto &elements = container.get_ref<json::array_t &>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *m_member = std::move(value);
        return m_member;
    }

    // Adds to the estimate; false once it passes the budget.
    bool charge(std::size_t bytes)
    {
        m_estimate += bytes;
        if (m_estimate <= jsonMemoryLimit)
            return true;
        m_tooLarge = true;
        return false;
    }

    // A list's element takes its slot; a map's member was charged with its key.
    std::size_t slotCost() const
    {
        return !m_open.empty() && m_open.back().value->is_array() ? listSlotCost : 0;
    }

    bool put(json &&value, std::size_t ownCost)
    {
        if (!charge(slotCost() + ownCost))
            return false;
        place(std::move(value));
        return true;
    }

    bool open(json::value_t type)
    {
        if (m_open.size() >= jsonNestingLimit) {
            m_tooDeep = true;
            return false;
        }
        const std::size_t slot = slotCost();
        const Place where = placeOfNext(type);
        if (!charge(slot))
            return false;
        const std::size_t before = m_estimate;
        if (!charge(type == json::value_t::object ? mapCost : listCost))
            return false;
        m_open.push_back({place(json(type)), where, before});
        return true;
    }

    bool close()
    {
        const Open closed = m_open.back();
        m_open.pop_back();
        if (closed.place == Place::keptAsText) {
            // the list's tree goes; its text stays in its place
            std::string text = closed.value->dump();
            m_estimate = closed.estimateBefore;
            if (!charge(textCost(text.size())))
                return false;
            *closed.value = std::move(text);
        }
        return true;
    }

    json m_root;
    std::vector<Open> m_open;
    json *m_member = nullptr;
    Place m_keyPlace = Place::other;
    std::size_t m_estimate = 0;
    const bool m_accountDetails;
    bool m_tooDeep = false;
    bool m_tooLarge = false;
    std::string m_error;
};

std::optional<nlohmann::json> read(std::string_view text, std::string *why, bool accountDetails)
{
    BoundedBuilder builder(accountDetails);
    const bool complete = json::sax_parse(text.begin(), text.end(), &builder);
    if (complete)
        return builder.take();
    if (why) {
        if (builder.tooDeep())
            *why = "JSON nested deeper than " + std::to_string(jsonNestingLimit) + " levels";
        else if (builder.tooLarge())
            *why = "JSON whose tree would take more than " + std::to_string(jsonMemoryLimit >> 20) + " MiB";
        else
            *why = builder.error();
    }
    return std::nullopt;
}

} // namespace

std::optional<nlohmann::json> readJson(std::string_view text, std::string *why)
{
    return read(text, why, false);
}

std::optional<nlohmann::json> readAccountDetailsJson(std::string_view text, std::string *why)
{
    return read(text, why, true);
}
