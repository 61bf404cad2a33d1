/*
 * Reads a customer from a JSON object and writes it back as a flat map. Identity and contact
 * fields go through strict readers that throw on a wrong type, while the debt is parsed from its
 * text form and never stops the read. Since the map leaves the invoices out, a customer rebuilt
 * from it has an empty list.
 */
#include "features/customers/data/models/customer_model.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "core/utils/number_parse.h"

namespace {

// An absent text becomes JSON null and an empty one stays an empty string, so the two remain
// distinct in the map.
nlohmann::json optionalText(const std::optional<QString> &text)
{
    return text ? nlohmann::json(toStd(*text)) : nlohmann::json();
}

} // namespace

CustomerModel CustomerModel::fromJson(const nlohmann::json &json)
{
    requireJsonObject(json, "a customer");
    CustomerModel customer;
    customer.id = strictJsonInt(jsonField(json, "id"), "id").value_or(0);
    customer.name = strictJsonText(jsonField(json, "name"), "name")
                        .value_or(QStringLiteral("بدون اسم"));
    customer.phone = strictJsonText(jsonField(json, "phone"), "phone");
    customer.email = strictJsonText(jsonField(json, "email"), "email");
    customer.address = strictJsonText(jsonField(json, "address"), "address");

    // A present but unparsable "debt" gives 0; it does not fall back to "balance".
    const nlohmann::json *debt = jsonFirst({jsonField(json, "debt"), jsonField(json, "balance")});
    customer.debt = debt ? tryParseDouble(jsonTextForm(*debt)).value_or(0.0) : 0.0;

    if (const nlohmann::json *invoices = jsonField(json, "invoices")) {
        if (!invoices->is_array())
            throw JsonTypeError(std::string("\"invoices\" must be a list, not ")
                                + invoices->type_name());
        // Entries are copied unchecked, so whoever reads them must cope with one that is not an
        // object.
        customer.invoices = invoices->get<std::vector<nlohmann::json>>();
    }
    return customer;
}

nlohmann::json CustomerModel::toMap() const
{
    return nlohmann::json{{"id", id},
                          {"name", toStd(name)},
                          {"phone", optionalText(phone)},
                          {"email", optionalText(email)},
                          {"address", optionalText(address)},
                          {"debt", debt}};
}
