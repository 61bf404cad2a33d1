/*
 * Converts a supplier between JSON and SupplierModel, tolerating odd field values when reading and
 * keeping absent texts distinct from empty ones when writing.
 */
#include "features/suppliers/data/models/supplier_model.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

namespace {

nlohmann::json optionalText(const std::optional<QString> &text)
{
    // An absent text is written as JSON null, so the key is still there.
    return text ? nlohmann::json(toStd(*text)) : nlohmann::json();
}

} // namespace

SupplierModel SupplierModel::fromJson(const nlohmann::json &json)
{
    requireJsonObject(json, "a supplier");
    SupplierModel supplier;
    // The text form of 7.0 is "7.0", which is not a whole number: such an id reads as 0.
    if (const auto id = jsonTextFormOf(jsonField(json, "id")))
        supplier.id = tryParseInt(*id).value_or(0);
    supplier.name = jsonTextFormOf(jsonField(json, "name")).value_or(QString());
    supplier.contactName = jsonTextFormOf(jsonField(json, "contact_name"));
    supplier.phone = jsonTextFormOf(jsonField(json, "phone"));
    supplier.address = jsonTextFormOf(jsonField(json, "address"));
    if (const auto balance = jsonTextFormOf(jsonField(json, "balance")))
        supplier.balance = tryParseDouble(*balance).value_or(0.0);
    // Anything but a list leaves invoices empty; the elements are copied as they are, without a
    // check of their shape.
    if (const nlohmann::json *invoices = jsonField(json, "invoices"); invoices && invoices->is_array())
        supplier.invoices = invoices->get<std::vector<nlohmann::json>>();
    return supplier;
}

nlohmann::json SupplierModel::toJson() const
{
    // The invoices are left out, so a supplier read back from this JSON has none.
    return nlohmann::json{{"id", id},
                          {"name", toStd(name)},
                          {"contact_name", optionalText(contactName)},
                          {"phone", optionalText(phone)},
                          {"address", optionalText(address)},
                          {"balance", balance}};
}
