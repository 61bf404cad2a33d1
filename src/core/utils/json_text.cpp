#include "core/utils/json_text.h"

QString jsonTextForm(const nlohmann::json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    // nlohmann writes integers in decimal, doubles in their shortest round-trip form with ".0"
    // for whole values, and booleans as words: exactly the text form.
    return jsonDump(value);
}

QString jsonDump(const nlohmann::json &value)
{
    return toQString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json jsonParse(const QByteArray &utf8)
{
    return nlohmann::json::parse(utf8.constBegin(), utf8.constEnd());
}

nlohmann::json jsonParse(const QString &text)
{
    return jsonParse(text.toUtf8());
}
