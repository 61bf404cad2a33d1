/*
 * Serves categories, products and uploaded product pictures. Product writes pass through two
 * readers that fill one fields object: the first validates the form, the second checks and stores
 * the picture. The shop is written only when both return no error. Records leave through the
 * shop's categoryOut and productOut, so lists, single reads and write replies have the same shape.
 * A stored picture's address goes into the product's "image" field, and the public storage route
 * serves the files.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

namespace {

// Reads the product fields of a form; an error reply when one is invalid.
std::optional<HttpResponse> readProductFields(const HttpRequest &request, nlohmann::json &fields, bool creating)
{
    // On a create the name must be there. On an update an absent name is left out of the fields,
    // but one sent blank is still an error.
    if (const auto name = routes::requiredText(request, QStringLiteral("name")))
        fields["name"] = name->toStdString();
    else if (creating || request.field(QStringLiteral("name")))
        return routes::validationError(QStringLiteral("name"), QStringLiteral("حقل الاسم مطلوب."));
    // Each key is both the form field and the record field; the label is the Arabic name put into
    // the error message.
    const std::pair<const char *, QString> numbers[] = {{"buy_price", QStringLiteral("سعر الشراء")},
                                                         {"sell_price", QStringLiteral("سعر البيع")},
                                                         {"quantity", QStringLiteral("الكمية")}};
    for (const auto &[key, label] : numbers) {
        const auto number = routes::numberField(request, QString::fromLatin1(key));
        if (number.invalid)
            return routes::validationError(QString::fromLatin1(key), QStringLiteral("يجب أن يكون حقل %1 رقماً.").arg(label));
        // Quantity is kept as a whole number and the cast cuts off the fraction, so "7.9" becomes
        // 7; prices stay doubles. On an update an absent number is left out, while a create starts
        // it at zero.
        if (number.value)
            fields[key] = std::string(key) == "quantity" ? nlohmann::json(qint64(*number.value)) : nlohmann::json(*number.value);
        else if (creating)
            fields[key] = std::string(key) == "quantity" ? nlohmann::json(0) : nlohmann::json(0.0);
    }
    // A description sent blank on an update is written as null, which is how a client clears it;
    // one not sent is left out.
    if (request.field(QStringLiteral("description")) || creating)
        fields["description"] = routes::optionalText(request, QStringLiteral("description"));
    if (const auto category = request.field(QStringLiteral("category_id"))) {
        bool ok = false;
        const qint64 id = category->toLongLong(&ok);
        // A category_id that is sent must be a whole number, so an empty value is refused as well.
        // To create a product without a category, the field has to be absent, which gives null.
        if (!ok)
            return routes::validationError(QStringLiteral("category_id"), QStringLiteral("التصنيف المختار غير صالح."));
        fields["category_id"] = id;
    } else if (creating) {
        fields["category_id"] = nullptr;
    }
    // The null set here stands unless readProductImage, called next, replaces it with the address
    // of an uploaded picture. On an update the key is left out, so a form without a picture does
    // not ask for the image to change.
    if (creating)
        fields["image"] = nullptr;
    return std::nullopt;
}

// Stores an uploaded "image" part and puts its address into the fields; an error reply when the
// part is no picture or too large, as a typical back end validates uploads.
std::optional<HttpResponse> readProductImage(RouteContext &c, nlohmann::json &fields)
{
    for (const MultipartPart &part : c.request.multipartParts()) {
        // A part without a file name is no upload, so it is passed over and not refused.
        if (part.name != QLatin1String("image") || part.fileName.isEmpty())
            continue;
        static const QList<QByteArray> pictures{"image/jpeg", "image/png", "image/gif", "image/webp"};
        if (!pictures.contains(part.contentType.toLower()))
            return routes::validationError(QStringLiteral("image"), QStringLiteral("حقل image يجب أن يكون صورة."));
        // The limit is 2048 * 1024 = 2097152 bytes. A picture of exactly that size passes; one
        // byte more is refused.
        if (part.data.size() > 2048 * 1024)
            return routes::validationError(QStringLiteral("image"),
                                           QStringLiteral("حقل image يجب ألا يتجاوز 2048 كيلوبايت."));
        // The loop goes on after storing, so with several "image" parts the address of the last
        // one ends up in the fields.
        fields["image"] = c.backend.storeFile(QStringLiteral("products"), part.fileName, part.data, part.contentType)
                              .toStdString();
    }
    return std::nullopt;
}

} // namespace

void registerCatalogRoutes(TestBackend &backend)
{
    backend.route("GET", "/api/categories", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        nlohmann::json items = nlohmann::json::array();
        for (const auto &category : shop.collection("categories")) {
            // Without a search parameter the text is empty, and matchesSearch then accepts each
            // category.
            if (routes::matchesSearch(category, c.request.queryValue(QStringLiteral("search")).value_or(QString()), {"name"}))
                items.push_back(shop.categoryOut(category));
        }
        return HttpResponse::json(200, DemoShop::paginate(items, c.request));
    });

    backend.route("POST", "/api/categories", [](RouteContext &c) {
        const auto name = routes::requiredText(c.request, QStringLiteral("name"));
        if (!name)
            return routes::validationError(QStringLiteral("name"), QStringLiteral("حقل الاسم مطلوب."));
        for (const auto &category : c.backend.shop().collection("categories")) {
            // The name is already trimmed and is compared exactly, case included: "Drinks" is
            // refused when "Drinks" exists, while "drinks" is accepted.
            if (QString::fromStdString(category.value("name", std::string())) == *name)
                return routes::validationError(QStringLiteral("name"), QStringLiteral("الاسم مستخدم من قبل."));
        }
        const auto created = c.backend.shop().insert("categories", {{"name", name->toStdString()}});
        return HttpResponse::json(201, {{"message", "Category created."}, {"data", c.backend.shop().categoryOut(created)}});
    });

    backend.route("PUT", "/api/categories/{id}", [](RouteContext &c) {
        const auto name = routes::requiredText(c.request, QStringLiteral("name"));
        if (!name)
            return routes::validationError(QStringLiteral("name"), QStringLiteral("حقل الاسم مطلوب."));
        const auto updated = c.backend.shop().update("categories", c.intParam(QStringLiteral("id")).value_or(-1),
                                                     {{"name", name->toStdString()}});
        if (!updated)
            return routes::notFound(QStringLiteral("التصنيف"));
        return HttpResponse::json(200, {{"message", "Category updated."}, {"data", c.backend.shop().categoryOut(*updated)}});
    });

    backend.route("DELETE", "/api/categories/{id}", [](RouteContext &c) {
        if (!c.backend.shop().remove("categories", c.intParam(QStringLiteral("id")).value_or(-1)))
            return routes::notFound(QStringLiteral("التصنيف"));
        return HttpResponse::message(200, QStringLiteral("Category deleted."));
    });

    backend.route("GET", "/api/products", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        const QString search = c.request.queryValue(QStringLiteral("search")).value_or(QString());
        bool hasCategory = false;
        // toLongLong sets the flag to false when the parameter is absent or no number. In both
        // cases, and for 0, the list is not filtered by category.
        const qint64 categoryId = c.request.queryValue(QStringLiteral("category_id")).value_or(QString()).toLongLong(&hasCategory);
        const auto inStock = c.request.queryValue(QStringLiteral("in_stock"));
        // Only pointers to the matching records are collected, so filtering converts nothing. They
        // point into the shop's collection, which must not change until paginate has returned.
        std::vector<const nlohmann::json *> matches;
        for (const auto &product : shop.collection("products")) {
            if (!routes::matchesSearch(product, search, {"name"}))
                continue;
            if (hasCategory && categoryId != 0 && intOf(product, "category_id") != categoryId)
                continue;
            if (inStock) {
                const double quantity = product.contains("quantity") && product["quantity"].is_number()
                                            ? product["quantity"].get<double>() : 0.0;
                // "1" keeps products with stock, and any other value sent keeps those without.
                // With in_stock=0, a quantity of 5 gives false != true and is skipped, while a
                // quantity of 0 gives false != false and stays. A missing or non-numeric quantity
                // counts as 0.
                if ((*inStock == QLatin1String("1")) != (quantity > 0))
                    continue;
            }
            matches.push_back(&product);
        }
        // paginate gets the number of matches and this function, which converts the match at a
        // given index on request. It captures local variables by reference, so it must not be kept
        // after the handler returns.
        const auto out = [&shop, &matches](qint64 i) { return shop.productOut(*matches[std::size_t(i)]); };
        return HttpResponse::json(200, DemoShop::paginate(qint64(matches.size()), out, c.request));
    });

    backend.route("GET", "/api/products/{id}", [](RouteContext &c) {
        const auto product = c.backend.shop().find("products", c.intParam(QStringLiteral("id")).value_or(-1));
        if (!product)
            return routes::notFound(QStringLiteral("المنتج"));
        return HttpResponse::json(200, {{"data", c.backend.shop().productOut(*product)}});
    });

    backend.route("POST", "/api/products", [](RouteContext &c) {
        nlohmann::json fields = nlohmann::json::object();
        if (auto error = readProductFields(c.request, fields, true))
            return *error;
        // The picture comes after the other fields, so a form refused for a bad name or price
        // leaves no stored file behind.
        if (auto error = readProductImage(c, fields))
            return *error;
        const auto created = c.backend.shop().insert("products", fields);
        return HttpResponse::json(201, {{"message", "Product created."}, {"data", c.backend.shop().productOut(created)}});
    });

    // Forms cannot be sent with PUT everywhere, so an update is a POST with "_method" = "PUT".
    backend.route("POST", "/api/products/{id}", [](RouteContext &c) {
        // The value is compared in upper case, so "put" works too. A plain POST to a product's
        // address gets 405.
        if (c.request.field(QStringLiteral("_method")).value_or(QString()).toUpper() != QLatin1String("PUT"))
            return HttpResponse::message(405, QStringLiteral("الطريقة POST غير مدعومة لهذا المسار."));
        nlohmann::json fields = nlohmann::json::object();
        // With creating set to false, only the fields the form sent enter the object, so a partial
        // form does not overwrite the rest with defaults.
        if (auto error = readProductFields(c.request, fields, false))
            return *error;
        if (auto error = readProductImage(c, fields))
            return *error;
        const auto updated = c.backend.shop().update("products", c.intParam(QStringLiteral("id")).value_or(-1), fields);
        if (!updated)
            return routes::notFound(QStringLiteral("المنتج"));
        return HttpResponse::json(200, {{"message", "Product updated."}, {"data", c.backend.shop().productOut(*updated)}});
    });

    // Uploaded pictures; their addresses never change content, so clients may keep them.
    backend.route(
        "GET", "/storage/{folder}/{name}",
        [](RouteContext &c) {
            const auto file = c.backend.storedFile(c.params.value(QStringLiteral("folder")), c.params.value(QStringLiteral("name")));
            if (!file)
                return HttpResponse::message(404, QStringLiteral("الملف غير موجود."));
            HttpResponse response;
            response.contentType = file->contentType;
            response.body = file->data;
            // The age is in seconds: 365 * 86400 = 31536000, one year. "immutable" tells clients
            // not to ask again meanwhile, so a changed picture needs a new address.
            response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=31536000, immutable")));
            return response;
        },
        TestBackend::Access::Public);

    backend.route("DELETE", "/api/products/{id}", [](RouteContext &c) {
        if (!c.backend.shop().remove("products", c.intParam(QStringLiteral("id")).value_or(-1)))
            return routes::notFound(QStringLiteral("المنتج"));
        return HttpResponse::message(200, QStringLiteral("Product deleted."));
    });
}
