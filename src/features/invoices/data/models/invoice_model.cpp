/*
 * Reads invoices from JSON into InvoiceModel, writes them back as flat rows, and works out
 * subtotal and discount in whole cents. Both InvoiceModel::fromJson overloads end in readInvoice,
 * which hands the elements of "items" to InvoiceItem::fromJson; ids and most texts are read
 * strictly and throw on a wrong kind, while amounts fall back to defaults. toMap stores "items"
 * and "payments" as JSON text, a form listField accepts again. For display, figures() builds on
 * subtotalCents(), which adds up amountCents(), and a line that cannot be counted makes the
 * subtotal, and a percentage discount of it, nullopt.
 */
#include "features/invoices/data/models/invoice_model.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "core/utils/money.h"
#include "core/utils/number_parse.h"

#include <cmath>
#include <string>

namespace {

// Parsed from the text form; nullopt when missing or unparsable.
std::optional<double> parsed(const nlohmann::json *value)
{
    return value ? jsonToDouble(*value) : std::nullopt;
}

// Parsed and cut toward zero; nullopt when missing, unparsable or out of range.
std::optional<qint64> parsedWhole(const nlohmann::json *value)
{
    // The fraction is dropped, not rounded: a quantity of 2.9 becomes 2.
    const std::optional<double> number = parsed(value);
    return number ? truncateToInt(*number) : std::nullopt;
}

// "items" and "payments": a list as it is, or the JSON text of a list (the cache row's form);
// anything else is no list.
std::vector<nlohmann::json> listField(const nlohmann::json &json, std::string_view key)
{
    const nlohmann::json *value = jsonField(json, key);
    if (!value)
        return {};
    if (value->is_array())
        return value->get<std::vector<nlohmann::json>>();
    if (value->is_string()) {
        // Also a number beyond a double, or nesting beyond the reader's limit.
        std::optional<nlohmann::json> read = readJson(value->get_ref<const std::string &>());
        if (!read)
            throw JsonTypeError("\"" + std::string(key) + "\" text is not JSON");
        const nlohmann::json decoded = std::move(*read);
        if (!decoded.is_array())
            throw JsonTypeError("\"" + std::string(key) + "\" text is not a JSON list");
        return decoded.get<std::vector<nlohmann::json>>();
    }
    // A number, boolean or object ends here as an empty list without an error; only a text that
    // does not decode to a list throws.
    return {};
}

nlohmann::json optionalText(const std::optional<QString> &text)
{
    return text ? nlohmann::json(toStd(*text)) : nlohmann::json();
}

} // namespace

InvoiceItem InvoiceItem::fromJson(const nlohmann::json &json)
{
    requireJsonObject(json, "an invoice line");
    InvoiceItem item;
    // "product_id" and the nested product's id come first because a bare "id" may be all that a
    // line carries; with none of the three the id is 0.
    item.productId = strictJsonInt(jsonFirst({jsonField(json, "product_id"),
                                              jsonPath(json, "product", "id"),
                                              jsonField(json, "id")}),
                                   "product_id")
                         .value_or(0);
    item.productName = strictJsonText(jsonFirst({jsonPath(json, "product", "name"),
                                                 jsonField(json, "name"),
                                                 jsonField(json, "product_name")}),
                                      "product_name")
                           .value_or(QStringLiteral("منتج غير معروف"));
    // The source is picked by presence, before parsing: a "pivot" quantity that does not parse
    // gives 1 and does not fall through to the plain "quantity". The price below works the same
    // way, with 0 as its default.
    item.quantity = parsedWhole(jsonFirst({jsonPath(json, "pivot", "quantity"),
                                           jsonField(json, "quantity")}))
                        .value_or(1);
    item.price = parsed(jsonFirst({jsonPath(json, "pivot", "unit_price"),
                                   jsonField(json, "unit_price"), jsonField(json, "price")}))
                     .value_or(0.0);
    // Without a "total" the field keeps 0, and amountCents() then goes by price and quantity. A
    // total that is there but does not parse is replaced here: quantity 3 at 2.5 gives 7.5.
    if (const nlohmann::json *total = jsonField(json, "total")) {
        // A product beyond the range of a double is no amount (and could not be cached): 0.
        const double product = double(item.quantity) * item.price;
        item.total = parsed(total).value_or(std::isfinite(product) ? product : 0.0);
    }

    item.stock = parsedWhole(jsonField(json, "stock")).value_or(0);
    if (const nlohmann::json *product = jsonField(json, "product")) {
        item.product = *product;
        // The product's stock on hand wins; a product without either key counts as 0.
        const nlohmann::json *onHand = jsonFirst({jsonPath(json, "product", "quantity"),
                                                  jsonPath(json, "product", "stock")});
        const std::optional<qint64> productStock =
            onHand ? parsedWhole(onHand) : std::optional<qint64>(0);
        // Skipped only when the product has a stock figure that does not parse. With a line stock
        // of 5, a product quantity of 8 gives 8, a product with neither key gives 0, and an
        // unparsable one leaves 5.
        if (productStock)
            item.stock = *productStock;
    }
    return item;
}

// There is no "pivot" here, so on reading back fromJson takes quantity and price from its plain
// "quantity" and "price" fallbacks. Renaming a key here means changing those lookups too.
nlohmann::json InvoiceItem::toMap() const
{
    return nlohmann::json{{"id", productId},
                          {"product_id", productId},
                          {"product_name", toStd(productName)},
                          {"quantity", quantity},
                          {"price", price},
                          {"total", total},
                          {"stock", stock},
                          {"product", product ? *product : nlohmann::json()}};
}

namespace {

// `customerName` and `supplierName` stand for "customer"."name" and "supplier"."name".
InvoiceModel readInvoice(const nlohmann::json &json, const nlohmann::json *customerName,
                         const nlohmann::json *supplierName)
{
    requireJsonObject(json, "an invoice");
    InvoiceModel invoice;
    invoice.id = strictJsonInt(jsonField(json, "id"), "id").value_or(0);
    invoice.number = jsonTextFormOf(jsonField(json, "number")).value_or(QString());
    invoice.type = strictJsonText(jsonField(json, "type"), "type").value_or(InvoiceModel::typeSale);
    // toMap writes either person's id under "customer_id", so a cached purchase is read back
    // through the first key.
    invoice.customerId = strictJsonInt(jsonFirst({jsonField(json, "customer_id"),
                                                  jsonField(json, "supplier_id")}),
                                       "customer_id")
                             .value_or(0);

    // A cache row has no nested person, so its name comes from the last candidate. That includes a
    // placeholder chosen below, which toMap stores like any other name.
    if (auto name = strictJsonText(jsonFirst({customerName, supplierName, jsonField(json, "customer_name")}),
                                   "customer_name")) {
        invoice.customerName = std::move(*name);
    } else {
        // Decided by the type exactly as sent, before the "sale" default applies.
        const nlohmann::json *sentType = jsonField(json, "type");
        // A missing type, like any type but these two, ends with the customer placeholder.
        const bool purchase = sentType && sentType->is_string()
                              && (*sentType == "purchase" || *sentType == "purchase_return");
        invoice.customerName = purchase ? QStringLiteral("مورد عام") : QStringLiteral("زبون عام");
    }

    invoice.total = parsed(jsonField(json, "total")).value_or(0.0);
    invoice.paid = parsed(jsonField(json, "paid")).value_or(0.0);
    // Taken as sent, not derived: total 100 and paid 40 without "remaining" reads as 0, not 60.
    invoice.remaining = parsed(jsonField(json, "remaining")).value_or(0.0);
    invoice.status = strictJsonText(jsonField(json, "status"), "status").value_or(InvoiceModel::statusUnpaid);
    invoice.date = strictJsonText(jsonFirst({jsonField(json, "date"),
                                             jsonField(json, "created_at")}),
                                  "date")
                       .value_or(QString());

    for (const nlohmann::json &line : listField(json, "items")) {
        // One bad element fails the whole invoice instead of being left out, since a dropped line
        // would silently change the subtotal. Elements of "payments" are kept without such a
        // check.
        if (!line.is_object())
            throw JsonTypeError("an element of \"items\" is not a JSON object");
        invoice.items.push_back(InvoiceItem::fromJson(line));
    }
    invoice.payments = listField(json, "payments");

    // Has no default: a missing type stays nullopt, and figures() then treats the discount value
    // as an amount.
    invoice.discountType = strictJsonText(jsonField(json, "discount_type"), "discount_type");
    // Three outcomes: a missing value is 0, a readable one is itself, and one that does not parse
    // is nullopt, which figures() counts as no discount.
    if (const nlohmann::json *discount = jsonField(json, "discount_value"))
        invoice.discountValue = parsed(discount);
    else
        invoice.discountValue = 0.0;
    // A note of another kind is passed over, unlike the strictly read texts above, so it cannot
    // make the invoice unreadable.
    if (const nlohmann::json *note = jsonField(json, "note"); note && note->is_string())
        invoice.note = QString::fromStdString(note->get<std::string>());
    return invoice;
}

} // namespace

InvoiceModel InvoiceModel::fromJson(const nlohmann::json &json)
{
    return readInvoice(json, jsonPath(json, "customer", "name"), jsonPath(json, "supplier", "name"));
}

InvoiceModel InvoiceModel::fromJson(const nlohmann::json &json, std::string_view personKey, const QString &personName)
{
    // Must outlive the call below, which gets its address. The given name replaces a nested one
    // under the same key, but readInvoice looks at the customer first, so a customer name inside
    // the entry still wins over a supplier name given here.
    const nlohmann::json name = toStd(personName);
    return readInvoice(json, personKey == "customer" ? &name : jsonPath(json, "customer", "name"),
                       personKey == "supplier" ? &name : jsonPath(json, "supplier", "name"));
}

nlohmann::json InvoiceModel::toMap() const
{
    nlohmann::json lines = nlohmann::json::array();
    for (const InvoiceItem &item : items)
        lines.push_back(item.toMap());
    return nlohmann::json{
        {"id", id},
        {"number", toStd(number)},
        {"type", toStd(type)},
        {"customer_id", customerId},
        {"customer_name", toStd(customerName)},
        {"total", total},
        {"paid", paid},
        {"remaining", remaining},
        {"status", toStd(status)},
        {"date", toStd(date)},
        {"items", toStd(jsonDump(lines))},
        {"payments", toStd(jsonDump(nlohmann::json(payments)))},
        {"discount_type", optionalText(discountType)},
        {"discount_value", discountValue ? nlohmann::json(*discountValue) : nlohmann::json()},
    };
}

std::optional<qint64> InvoiceItem::amountCents() const
{
    // A total of 0 also stands for one that was missing, so 0 and negative totals go on to price
    // times quantity.
    if (total > 0)
        return toCents(total);
    // as a cart line: a price beyond millionths in 64 bits at the cent
    const std::optional<qint64> micros = toScaled(price, 6);
    // A dollar is 1,000,000 millionths, so 10,000 of them make a cent. Rounding comes after the
    // multiplication: 3 at 0.333333 is 999,999 millionths, which gives 100 cents, where rounding
    // the price first would give 99.
    if (micros)
        return mulDivRounded(*micros, quantity, 10000);
    // Reached for prices too large for millionths; the price is rounded to cents first, and
    // dividing by 1 leaves just the checked multiplication.
    const std::optional<qint64> cents = toCents(price);
    return cents ? mulDivRounded(*cents, quantity, 1) : std::nullopt;
}

QString InvoiceModel::uncountableText()
{
    return QStringLiteral("أكبر من أن يُحسب");
}

std::optional<qint64> InvoiceModel::subtotalCents() const
{
    qint64 sum = 0;
    for (const InvoiceItem &item : items) {
        const std::optional<qint64> line = item.amountCents();
        // The first line or sum that does not fit ends the count, so a partial subtotal is not
        // returned. No lines at all give 0.
        const std::optional<qint64> next = line ? addCents(sum, *line) : std::nullopt;
        if (!next)
            return std::nullopt;
        sum = *next;
    }
    return sum;
}

InvoiceFigures InvoiceModel::figures() const
{
    InvoiceFigures figures;
    figures.subtotalCents = subtotalCents();
    const double value = discountValue.value_or(0.0);
    // Sale returns and purchases show no discount even when they carry a value; discountCents then
    // keeps its default 0.
    figures.showsDiscount = type == typeSale && value > 0;
    if (!figures.showsDiscount)
        return figures;
    if (discountType == discountPercentage) {
        // The percentage with six decimals as a whole number keeps the arithmetic exact.
        constexpr qint64 scale = 1000000;
        // For 12.5 percent of 20,000 cents: percent is 12,500,000, and 20,000 × 12,500,000 /
        // 100,000,000 gives 2,500 cents.
        const std::optional<qint64> percent = toScaled(value, 6);
        figures.discountCents = percent && figures.subtotalCents
                                    ? mulDivRounded(*figures.subtotalCents, *percent, 100 * scale)
                                    : std::nullopt;
    } else {
        // Any type but "percentage", a missing one included, means dollars. This does not need the
        // subtotal, so it can hold a figure when the subtotal is nullopt.
        figures.discountCents = toCents(value);
    }
    return figures;
}
