// Every record's reader on any JSON value the reader accepts. A record that reads must write its
// cache row, and that row must read back to the same record (what the cache keeps of it).
#include "fuzz_input.h"

#include "core/local_db/product_cache_row.h"
#include "core/local_db/sql_json.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"
#include "features/categories/data/models/category_model.h"
#include "features/customers/data/models/customer_model.h"
#include "features/expenses/data/models/expense_model.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/suppliers/data/models/supplier_model.h"

namespace {

using json = nlohmann::json;

// The row as the cache hands it back: each column through its SQLite value.
json throughColumns(const json &map)
{
    SqlResult result;
    result.rows.emplace_back();
    for (const auto &[column, value] : map.items()) {
        result.columns.push_back(column);
        result.rows.back().push_back(toSqlValue(value, column));
    }
    return rowToJson(result, 0);
}

template <typename Record, typename Normalise>
void roundTrip(const json &value, Normalise normalise)
{
    Record record;
    try {
        record = Record::fromJson(value);
    } catch (const JsonTypeError &) {
        return;
    }
    const Record back = Record::fromJson(throughColumns(record.toMap()));
    normalise(record);
    FUZZ_CHECK(back == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<json> value = readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value)
        return 0;
    // Each record reads the same value; a list or a scalar is refused by all of them.
    const auto keepAll = [](auto &) {};
    roundTrip<CategoryModel>(*value, keepAll);
    // The cache keeps neither the customer's nor the supplier's invoices.
    roundTrip<CustomerModel>(*value, [](CustomerModel &c) { c.invoices.clear(); });
    roundTrip<SupplierModel>(*value, [](SupplierModel &s) { s.invoices.clear(); });
    roundTrip<Expense>(*value, keepAll);
    // A discount value that is not a number is none, which the row keeps as NULL: it reads back
    // as 0, like an absent one.
    roundTrip<InvoiceModel>(*value, [](InvoiceModel &i) {
        if (!i.discountValue)
            i.discountValue = 0.0;
    });
    try {
        InvoiceItem::fromJson(*value).toMap();
    } catch (const JsonTypeError &) {
    }
    try {
        const ProductCacheRow row = ProductCacheRow::fromProductMap(*value);
        FUZZ_CHECK(decodeJsonText(row.data, "a product's data") == *value);
    } catch (const JsonTypeError &) {
    }
    return 0;
}
