#include "core/utils/json_reader.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

// Builds the value as nlohmann's own parser does (a stack of open containers, later duplicate
// keys replacing earlier ones), but stops at the first container that would open beyond the
// nesting limit and at the first value beyond the budget. nlohmann's SAX parser is itself
// iterative, so nothing here recurses.
class BoundedBuilder
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return put(json(nullptr)); }
    bool boolean(bool value) { return put(json(value)); }
    bool number_integer(number_integer_t value) { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(json(value)); }
    bool number_float(number_float_t value, const string_t &) { return put(json(value)); }
    bool string(string_t &value) { return put(json(std::move(value))); }
    bool binary(binary_t &value) { return put(json::binary(std::move(value))); }  // not in JSON text

    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        m_member = &m_open.back()->get_ref<json::object_t &>()[std::move(name)];
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        m_error = error.what();
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    bool tooMany() const { return m_tooMany; }
    const std::string &error() const { return m_error; }
    json take() { return std::move(m_root); }

private:
    // Places a finished value where the parser stands and returns where it went.
    json *place(json &&value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json &container = *m_open.back();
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

    // One more value; false once the budget is spent.
    bool count()
    {
        if (++m_values <= jsonValueLimit)
            return true;
        m_tooMany = true;
        return false;
    }

    bool put(json &&value)
    {
        if (!count())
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
        if (!count())
            return false;
        m_open.push_back(place(json(type)));
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    json m_root;
    std::vector<json *> m_open;
    json *m_member = nullptr;
    std::size_t m_values = 0;
    bool m_tooDeep = false;
    bool m_tooMany = false;
    std::string m_error;
};

} // namespace

std::optional<nlohmann::json> readJson(std::string_view text, std::string *why)
{
    BoundedBuilder builder;
    const bool complete = json::sax_parse(text.begin(), text.end(), &builder);
    if (complete)
        return builder.take();
    if (why) {
        if (builder.tooDeep())
            *why = "JSON nested deeper than " + std::to_string(jsonNestingLimit) + " levels";
        else if (builder.tooMany())
            *why = "JSON of more than " + std::to_string(jsonValueLimit) + " values";
        else
            *why = builder.error();
    }
    return std::nullopt;
}
