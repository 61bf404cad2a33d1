#include "features/categories/data/models/category_model.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

CategoryModel CategoryModel::fromJson(const nlohmann::json &json)
{
    requireJsonObject(json, "a category");
    CategoryModel category;
    category.id = strictJsonInt(jsonField(json, "id"), "id").value_or(0);
    category.name = strictJsonText(jsonField(json, "name"), "name")
                        .value_or(QStringLiteral("بدون اسم"));
    // Whatever comes is read through its text form as a whole decimal number; the text form of
    // a fraction (3.0, 3.5) is not one and gives 0.
    if (const nlohmann::json *count = jsonField(json, "products_count"))
        category.productsCount = tryParseInt(jsonTextForm(*count)).value_or(0);
    return category;
}

nlohmann::json CategoryModel::toMap() const
{
    return nlohmann::json{{"id", id}, {"name", toStd(name)}, {"products_count", productsCount}};
}
