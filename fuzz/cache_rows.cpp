// The cache's row readers on rows of any column values, as a damaged or foreign cache file can
// hold them (integers, doubles including infinities, any bytes as text, NULL). A row either
// reads or counts as unreadable (JsonTypeError); a row that reads writes back a row that reads
// to the same record.
#include "fuzz_input.h"

#include "core/local_db/sql_json.h"
#include "core/utils/json_type_error.h"
#include "features/categories/data/models/category_model.h"
#include "features/customers/data/models/customer_model.h"
#include "features/expenses/data/models/expense_model.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/suppliers/data/models/supplier_model.h"

#include <cmath>

namespace {

using json = nlohmann::json;

SqlValue columnValue(FuzzInput &input)
{
    switch (input.byte() % 5) {
    case 0:
        return std::monostate{};
    case 1:
        return input.raw<qint64>();
    case 2: {
        const double value = input.raw<double>();
        return std::isnan(value) ? SqlValue() : SqlValue(value);  // SQLite keeps NaN as NULL
    }
    case 3:
        return std::string(input.shortText());
    default:
        return std::string(input.take(input.raw<uint16_t>()));  // long text, e.g. JSON
    }
}

SqlResult rowOf(FuzzInput &input, std::vector<std::string> columns)
{
    SqlResult result;
    result.rows.emplace_back();
    for (std::size_t i = 0; i < columns.size(); ++i)
        result.rows.back().push_back(columnValue(input));
    result.columns = std::move(columns);
    return result;
}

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

template <typename Record>
void readRow(const SqlResult &row)
{
    Record record;
    try {
        record = Record::fromJson(rowToJson(row, 0));
    } catch (const JsonTypeError &) {
        return;  // unreadable: the cache read fails with its message
    }
    Record back = Record::fromJson(throughColumns(record.toMap()));
    if constexpr (std::is_same_v<Record, InvoiceModel>) {
        if (!record.discountValue)  // none is kept as NULL and reads back as 0
            record.discountValue = 0.0;
    }
    FUZZ_CHECK(back == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    switch (input.byte() % 7) {
    case 0:
        readRow<CategoryModel>(rowOf(input, {"id", "name", "products_count"}));
        break;
    case 1:
        readRow<CustomerModel>(rowOf(input, {"id", "name", "phone", "email", "address", "debt"}));
        break;
    case 2:
        readRow<SupplierModel>(rowOf(input, {"id", "name", "contact_name", "phone", "address", "balance"}));
        break;
    case 3:
        readRow<InvoiceModel>(rowOf(input, {"id", "number", "type", "customer_id", "customer_name", "total",
                                            "paid", "remaining", "status", "date", "items", "payments",
                                            "discount_type", "discount_value"}));
        break;
    case 4:
        // The expenses screen reads the rows the cache hands back.
        readRow<Expense>(rowOf(input, {"id", "title", "amount", "date", "note", "receipt_image"}));
        break;
    default: {
        // A product's data column and a cached report: JSON text.
        const SqlValue column = columnValue(input);
        try {
            const json value = decodeJsonText(column, "a cached value");
            const json copy = value;
            FUZZ_CHECK(copy == value);
            FUZZ_CHECK(decodeJsonText(toJsonText(value), "a cached value") == value);
        } catch (const JsonTypeError &) {
        }
        break;
    }
    }
    return 0;
}
