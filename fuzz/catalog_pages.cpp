// The catalog's reply readers and product-map readers on any JSON value. A page either reads or
// is refused with a type error (the repository then falls back to the cache); what reads is every
// element, in order. The product-map readers never fail, and the card texts keep their form.
#include "fuzz_input.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/products/data/models/product_map.h"
#include "features/products/data/repositories/products_repository.h"

#include <QRegularExpression>

namespace {

using json = nlohmann::json;

const json *listOf(const json &body)
{
    if (body.is_null())
        return &body;
    const auto data = body.find("data");
    return data != body.end() && !data->is_null() ? &*data : &body;
}

void checkMapReaders(const json &product)
{
    static const QRegularExpression price(QStringLiteral("^\\$ -?\\d+\\.\\d\\d$"));
    static const QRegularExpression quantity(QStringLiteral("^-?\\d+(\\.\\d\\d)?$"));
    FUZZ_CHECK(price.match(ProductMap::cardPriceText(product)).hasMatch());
    FUZZ_CHECK(quantity.match(ProductMap::cardQuantityText(product)).hasMatch());
    ProductMap::id(product);
    ProductMap::categoryId(product);
    ProductMap::categoryName(product);
    ProductMap::quantityOrStockText(product);
    // (the picture's address is fetched as NetworkImageCache::fetchedUrl says, in the UI library)
    ProductMap::textOrEmpty(product, "image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<json> value = readJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!value)
        return 0;
    const bool readable = value->is_object() || value->is_null();

    try {
        const std::vector<CategoryModel> categories = CategoriesRepository::readPage(*value);
        FUZZ_CHECK(readable);
        const json *list = listOf(*value);
        FUZZ_CHECK(list->is_array() ? categories.size() == list->size() : categories.empty());
    } catch (const JsonTypeError &) {
    }

    try {
        const std::vector<json> products = ProductsRepository::readPage(*value);
        FUZZ_CHECK(readable);
        const json *list = listOf(*value);
        FUZZ_CHECK(list->is_array() && products.size() == list->size());
        for (std::size_t i = 0; i < products.size(); ++i) {
            FUZZ_CHECK(products[i].is_object() && products[i] == (*list)[i]);
            checkMapReaders(products[i]);
        }
    } catch (const JsonTypeError &) {
    }
    checkMapReaders(*value);
    return 0;
}
