/*
 * Builds one cache row from a product map: the shape check comes first, then the separate columns,
 * then the text of the whole map.
 */
#include "core/local_db/product_cache_row.h"

#include "core/local_db/sql_json.h"
#include "core/utils/json_fields.h"
#include "core/utils/number_parse.h"

ProductCacheRow ProductCacheRow::fromProductMap(const nlohmann::json &product)
{
    requireJsonObject(product, "a product");
    ProductCacheRow row;
    const auto id = product.find("id");
    // A missing id is no error here; the row then carries a default SqlValue.
    row.id = id == product.end() ? SqlValue() : toSqlValue(*id, "id");
    const nlohmann::json *name = jsonField(product, "name");
    row.name = name ? toSqlValue(*name, "name") : SqlValue(std::string());
    const nlohmann::json *category = jsonField(product, "category_id");
    row.categoryId = category ? toSqlValue(*category, "category_id") : SqlValue(qint64(0));
    // 5.0 and "5" count as 5, so offline stock filters agree with the back end; 2.5 and
    // unparsable texts count as 0.
    if (const nlohmann::json *quantity = jsonField(product, "quantity"))
        row.quantity = jsonToWholeNumber(*quantity).value_or(0);
    // Fields without a column of their own survive only in this text.
    row.data = toJsonText(product);
    return row;
}
