#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <variant>

// Invoices as a shop's back end keeps them: every stored invoice has its effect on the shop — a
// sale takes its quantities out of stock and adds what is left to pay to the customer's debt, a
// purchase puts them into stock and adds what is left to pay to what the shop owes the supplier
// (the supplier's balance goes below 0), and each return does the opposite of its kind. Changing
// an invoice replaces its effect, deleting it (into the trash) removes it, restoring it from the
// trash brings it back. A payment against the invoice (payment_routes.cpp) moves the person's
// figure by what it pays, so an invoice's share of the figure is always its remaining amount.

namespace {

using routes::centsOf;
using routes::dollars;

std::string typeOf(const nlohmann::json &invoice)
{
    const auto it = invoice.find("type");
    return it != invoice.end() && it->is_string() ? it->get<std::string>() : std::string("sale");
}

bool isKnownType(const std::string &type)
{
    return type == "sale" || type == "purchase" || type == "sale_return" || type == "purchase_return";
}

bool ofCustomer(const std::string &type)
{
    return type.find("sale") != std::string::npos;
}

// How the type moves stock: a sale and a return to the supplier take goods out.
int stockDirection(const std::string &type)
{
    return type == "sale" || type == "purchase_return" ? -1 : 1;
}

// How the remaining amount moves the person's figure (a customer's debt, a supplier's balance).
int figureDirection(const std::string &type)
{
    if (type == "sale" || type == "purchase_return")
        return 1;
    return -1;  // sale_return lowers the debt; purchase lowers the balance (the shop owes more)
}

// Adds (sign 1) or takes back (sign -1) the invoice's effect on stock and on its person.
void applyEffect(DemoShop &shop, const nlohmann::json &invoice, int sign)
{
    const std::string type = typeOf(invoice);
    if (invoice.contains("items") && invoice["items"].is_array()) {
        for (const auto &item : invoice["items"]) {
            const qint64 productId = intOf(item, "product_id");
            const auto product = shop.find("products", productId);
            if (!product)
                continue;
            const qint64 stock = intOf(*product, "quantity");
            const qint64 change = sign * stockDirection(type) * intOf(item, "quantity");
            shop.update("products", productId, {{"quantity", stock + change}});
        }
    }
    const bool customer = ofCustomer(type);
    const qint64 personId = intOf(invoice, customer ? "customer_id" : "supplier_id");
    const char *collection = customer ? "customers" : "suppliers";
    const char *key = customer ? "debt" : "balance";
    if (const auto person = shop.find(collection, personId)) {
        const qint64 change = sign * figureDirection(type) * centsOf(invoice, "remaining");
        shop.update(collection, personId, {{key, dollars(centsOf(*person, key) + change)}});
    }
}

nlohmann::json *findInvoice(DemoShop &shop, qint64 id)
{
    for (auto &invoice : shop.collection("invoices")) {
        if (intOf(invoice, "id") == id)
            return &invoice;
    }
    return nullptr;
}

// The invoice as one invoice is answered: its person, and each line with its product (the stock
// on hand and the prices), which the editor needs to cap quantities.
nlohmann::json detailsOut(const DemoShop &shop, const nlohmann::json &invoice)
{
    nlohmann::json out = shop.invoiceOut(invoice);
    if (out.contains("items") && out["items"].is_array()) {
        for (auto &item : out["items"]) {
            if (const auto product = shop.find("products", intOf(item, "product_id")))
                item["product"] = {{"id", (*product)["id"]},
                                   {"name", (*product)["name"]},
                                   {"quantity", (*product)["quantity"]},
                                   {"buy_price", (*product)["buy_price"]},
                                   {"sell_price", (*product)["sell_price"]}};
        }
    }
    return out;
}

struct Failure
{
    QString field;
    QString message;
};

std::optional<double> numberOf(const nlohmann::json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

// Reads a create or update body into the stored fields of an invoice, or says what is wrong.
// Stock is checked against the shop as it stands (an update has taken its old effect back first).
std::variant<nlohmann::json, Failure> readInvoice(const DemoShop &shop, const nlohmann::json &body)
{
    if (!body.is_object())
        return Failure{QStringLiteral("type"), QStringLiteral("يجب أن يكون جسم الطلب كائن JSON.")};
    const std::string type = body.value("type", nlohmann::json()).is_string() ? body["type"].get<std::string>() : "";
    if (!isKnownType(type))
        return Failure{QStringLiteral("type"), QStringLiteral("نوع الفاتورة المختار غير صالح.")};
    const bool customer = ofCustomer(type);
    const char *personKey = customer ? "customer_id" : "supplier_id";
    nlohmann::json fields = nlohmann::json::object();
    fields["type"] = type;
    const auto person = body.find(personKey);
    if (person != body.end() && !person->is_null()) {
        const bool known = person->is_number_integer() && shop.find(customer ? "customers" : "suppliers", person->get<qint64>());
        if (!known)
            return Failure{QString::fromLatin1(personKey), customer ? QStringLiteral("الزبون المختار غير صالح.")
                                                                    : QStringLiteral("المورد المختار غير صالح.")};
        fields[personKey] = person->get<qint64>();
    } else if (!customer) {
        return Failure{QStringLiteral("supplier_id"), QStringLiteral("حقل المورد مطلوب.")};
    }

    const auto items = body.find("items");
    if (items == body.end() || !items->is_array() || items->empty())
        return Failure{QStringLiteral("items"), QStringLiteral("يجب أن تضم الفاتورة منتجاً واحداً على الأقل.")};
    nlohmann::json lines = nlohmann::json::array();
    qint64 subtotal = 0;
    for (const auto &item : *items) {
        if (!item.is_object() || !item.contains("product_id") || !item["product_id"].is_number_integer())
            return Failure{QStringLiteral("items"), QStringLiteral("كل بند يحتاج إلى منتج.")};
        const auto product = shop.find("products", item["product_id"].get<qint64>());
        if (!product)
            return Failure{QStringLiteral("items"), QStringLiteral("المنتج المختار غير صالح.")};
        const std::optional<double> quantity = numberOf(item, "quantity");
        if (!quantity || *quantity < 1 || std::floor(*quantity) != *quantity)
            return Failure{QStringLiteral("items"), QStringLiteral("يجب أن تكون الكمية عدداً صحيحاً لا يقل عن 1.")};
        const std::optional<double> price = numberOf(item, "unit_price");
        if (!price || *price < 0)
            return Failure{QStringLiteral("items"), QStringLiteral("يجب أن يكون سعر الوحدة رقماً لا يقل عن 0.")};
        const qint64 count = qint64(*quantity);
        if (stockDirection(type) < 0 && count > intOf(*product, "quantity"))
            return Failure{QStringLiteral("items"),
                           QStringLiteral("كمية %1 تتجاوز المخزون.")
                               .arg(QString::fromStdString((*product).value("name", std::string())))};
        const qint64 priceCents = std::llround(*price * 100.0);
        subtotal += priceCents * count;
        lines.push_back({{"product_id", item["product_id"]},
                         {"name", (*product)["name"]},
                         {"quantity", count},
                         {"unit_price", dollars(priceCents)},
                         {"total", dollars(priceCents * count)}});
    }

    const std::optional<double> total = numberOf(body, "total");
    if (!total || *total < 0)
        return Failure{QStringLiteral("total"), QStringLiteral("يجب أن يكون الإجمالي رقماً لا يقل عن 0.")};
    const std::optional<double> paid = numberOf(body, "paid");
    if (!paid || *paid < 0)
        return Failure{QStringLiteral("paid"), QStringLiteral("يجب أن يكون المبلغ المدفوع رقماً لا يقل عن 0.")};
    const qint64 totalCents = std::llround(*total * 100.0);
    const qint64 paidCents = std::llround(*paid * 100.0);
    if (paidCents > totalCents)
        return Failure{QStringLiteral("paid"), QStringLiteral("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة.")};
    const std::string date = body.value("date", nlohmann::json()).is_string() ? body["date"].get<std::string>() : "";
    if (!QDate::fromString(QString::fromStdString(date).left(10), Qt::ISODate).isValid())
        return Failure{QStringLiteral("date"), QStringLiteral("التاريخ غير صالح.")};

    const qint64 remaining = totalCents - paidCents;
    fields["items"] = lines;
    fields["subtotal"] = dollars(subtotal);
    fields["total"] = dollars(totalCents);
    fields["paid"] = dollars(paidCents);
    fields["remaining"] = dollars(remaining);
    fields["status"] = remaining == 0 ? "paid" : paidCents > 0 ? "partial" : "unpaid";
    fields["date"] = date;
    const auto discountType = body.find("discount_type");
    const bool discounted = discountType != body.end() && discountType->is_string()
                            && (*discountType == "percentage" || *discountType == "fixed");
    fields["discount_type"] = discounted ? *discountType : nlohmann::json(nullptr);
    const std::optional<double> discountValue = numberOf(body, "discount_value");
    fields["discount_value"] = discounted && discountValue ? nlohmann::json(*discountValue) : nlohmann::json(nullptr);
    const auto note = body.find("note");
    fields["note"] = note != body.end() && note->is_string() && !note->get<std::string>().empty() ? *note
                                                                                                   : nlohmann::json(nullptr);
    return fields;
}

// The payments of an invoice follow its paid amount: what was paid more becomes a payment of the
// invoice's date; what was paid less comes off the latest payments.
void followPaid(DemoShop &shop, nlohmann::json &invoice, qint64 before, qint64 after, const nlohmann::json &date)
{
    if (!invoice.contains("payments") || !invoice["payments"].is_array())
        invoice["payments"] = nlohmann::json::array();
    nlohmann::json &payments = invoice["payments"];
    if (after > before) {
        payments.push_back(shop.insert("payments", {{"invoice_id", intOf(invoice, "id")},
                                                    {"amount", dollars(after - before)},
                                                    {"date", date},
                                                    {"note", nullptr}}));
        return;
    }
    qint64 less = before - after;
    while (less > 0 && !payments.empty()) {
        nlohmann::json &last = payments.back();
        const qint64 amount = centsOf(last, "amount");
        if (amount > less) {
            last["amount"] = dollars(amount - less);
            break;
        }
        less -= amount;
        payments.erase(payments.size() - 1);
    }
}

QString numberPrefix(const std::string &type)
{
    if (type == "purchase")
        return QStringLiteral("P-");
    if (type == "sale_return")
        return QStringLiteral("SR-");
    if (type == "purchase_return")
        return QStringLiteral("PR-");
    return QStringLiteral("S-");
}

HttpResponse refused(const Failure &failure)
{
    return routes::validationError(failure.field, failure.message);
}

} // namespace

void registerInvoiceRoutes(TestBackend &backend)
{
    // Newest first; "type" takes the kind with its returns, "status" one payment status.
    backend.route("GET", "/api/invoices", [](RouteContext &c) {
        const DemoShop &shop = c.backend.shop();
        const QString type = c.request.queryValue(QStringLiteral("type")).value_or(QString());
        const QString status = c.request.queryValue(QStringLiteral("status")).value_or(QString());
        // the kind with its returns: "sale" lists sales and sale returns
        const bool anyType = type.isEmpty() || type == QLatin1String("all");
        const std::string kind = type.toStdString();
        const std::string kindReturn = kind + "_return";
        const bool anyStatus = status.isEmpty() || status == QLatin1String("all");
        const std::string wantedStatus = status.toStdString();
        // each invoice's date and id read once, and only the page asked for written out
        std::vector<routes::NewestFirst> matching;
        for (const auto &invoice : shop.collection("invoices")) {
            if (!anyType) {
                const std::string invoiceType = typeOf(invoice);
                if (invoiceType != kind && invoiceType != kindReturn)
                    continue;
            }
            if (!anyStatus && invoice.value("status", std::string()) != wantedStatus)
                continue;
            matching.push_back({invoice.value("date", std::string()), intOf(invoice, "id"), &invoice});
        }
        std::stable_sort(matching.begin(), matching.end());
        return HttpResponse::json(200, DemoShop::paginate(
                                           qint64(matching.size()),
                                           [&](qint64 i) { return shop.invoiceOut(*matching[std::size_t(i)].record); },
                                           c.request));
    });

    backend.route("GET", "/api/invoices/{id}", [](RouteContext &c) {
        const auto invoice = c.backend.shop().find("invoices", c.intParam(QStringLiteral("id")).value_or(-1));
        if (!invoice)
            return routes::notFound(QStringLiteral("الفاتورة"));
        return HttpResponse::json(200, {{"data", detailsOut(c.backend.shop(), *invoice)}});
    });

    backend.route("POST", "/api/invoices", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        const auto read = readInvoice(shop, c.request.jsonBody().value_or(nlohmann::json()));
        if (const auto *failure = std::get_if<Failure>(&read))
            return refused(*failure);
        nlohmann::json fields = std::get<nlohmann::json>(read);
        fields["payments"] = nlohmann::json::array();
        nlohmann::json invoice = shop.insert("invoices", fields);
        const qint64 id = intOf(invoice, "id");
        nlohmann::json *stored = findInvoice(shop, id);
        (*stored)["number"] = (numberPrefix(typeOf(invoice)) + QString::number(1000 + id)).toStdString();
        followPaid(shop, *stored, 0, centsOf(*stored, "paid"), (*stored)["date"]);
        applyEffect(shop, *stored, 1);
        return HttpResponse::json(201, {{"message", "Invoice created."}, {"data", detailsOut(shop, *stored)}});
    });

    backend.route("PUT", "/api/invoices/{id}", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        nlohmann::json *stored = findInvoice(shop, c.intParam(QStringLiteral("id")).value_or(-1));
        if (!stored)
            return routes::notFound(QStringLiteral("الفاتورة"));
        // the old effect goes first, so the stock check sees the goods this invoice held
        const nlohmann::json before = *stored;
        applyEffect(shop, before, -1);
        const auto read = readInvoice(shop, c.request.jsonBody().value_or(nlohmann::json()));
        if (const auto *failure = std::get_if<Failure>(&read)) {
            applyEffect(shop, before, 1);
            return refused(*failure);
        }
        const nlohmann::json &fields = std::get<nlohmann::json>(read);
        for (const char *key : {"customer_id", "supplier_id"})
            stored->erase(key);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            (*stored)[it.key()] = it.value();
        followPaid(shop, *stored, centsOf(before, "paid"), centsOf(*stored, "paid"),
                   QDate::currentDate().toString(Qt::ISODate).toStdString());
        applyEffect(shop, *stored, 1);
        return HttpResponse::json(200, {{"message", "Invoice updated."}, {"data", detailsOut(shop, *stored)}});
    });

    backend.route("DELETE", "/api/invoices/{id}", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        const qint64 id = c.intParam(QStringLiteral("id")).value_or(-1);
        const auto invoice = shop.find("invoices", id);
        if (!invoice)
            return routes::notFound(QStringLiteral("الفاتورة"));
        applyEffect(shop, *invoice, -1);
        shop.remove("invoices", id);
        return HttpResponse::message(200, QStringLiteral("Deleted."));
    });

    // Registered before the trash's own restore, which it stands in for with invoices: a restored
    // invoice has its effect again.
    backend.route("POST", "/api/trash/invoices/{id}/restore", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        const auto restored = shop.restore("invoices", c.intParam(QStringLiteral("id")).value_or(-1));
        if (!restored)
            return routes::notFound(QStringLiteral("السجل المحذوف"));
        applyEffect(shop, *restored, 1);
        return HttpResponse::json(200, {{"message", "Restored."}, {"data", *restored}});
    });
}
