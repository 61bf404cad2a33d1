#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

// One line of an invoice.
struct InvoiceItem
{
    qint64 productId = 0;
    QString productName;
    qint64 quantity = 1;
    double price = 0.0;  // unit price, dollars
    double total = 0.0;  // dollars
    qint64 stock = 0;
    std::optional<nlohmann::json> product;  // the line's product object as received

    // Throws JsonTypeError for a product id that is present but not an integer, or a product
    // name that is present but not a text; numbers are read leniently.
    static InvoiceItem fromJson(const nlohmann::json &json);

    // "id" and "product_id" (both the product id), "product_name", "quantity", "price",
    // "total", "stock", "product" (null when absent).
    nlohmann::json toMap() const;
    nlohmann::json toJson() const { return toMap(); }

    // The line's amount in cents: its total when above 0, else quantity × unit price worked out
    // exactly (the price to a millionth of a dollar) and rounded half away from zero at the cent,
    // as the editor adds up a cart line; nullopt when it cannot be held in 64-bit cents.
    std::optional<qint64> amountCents() const;

    bool operator==(const InvoiceItem &) const = default;
};

// What an invoice's PDF and its details screen print beside its own fields, worked out once from
// the invoice as read.
struct InvoiceFigures
{
    // The lines' amounts added up; nullopt when a line or the sum cannot be held in 64-bit cents,
    // shown as such and never as a wrapped figure.
    std::optional<qint64> subtotalCents = 0;
    // A sale with a discount value above 0.
    bool showsDiscount = false;
    // While shown: a percentage discount is that share of the subtotal to the cent (the value to
    // a millionth of a percent), any other the value itself; nullopt for one that cannot be held.
    std::optional<qint64> discountCents = 0;
};

// One invoice, read by the one lenient reader from every invoice object of the back end and
// from the rows of the cache table invoices; toMap() is that row.
struct InvoiceModel
{
    static inline const QString typeSale = QStringLiteral("sale");
    static inline const QString typePurchase = QStringLiteral("purchase");
    static inline const QString typeSaleReturn = QStringLiteral("sale_return");
    static inline const QString typePurchaseReturn = QStringLiteral("purchase_return");
    static inline const QString statusPaid = QStringLiteral("paid");
    static inline const QString statusPartial = QStringLiteral("partial");
    static inline const QString statusUnpaid = QStringLiteral("unpaid");
    static inline const QString discountPercentage = QStringLiteral("percentage");
    static inline const QString discountFixed = QStringLiteral("fixed");
    static inline const QString filterAll = QStringLiteral("all");

    qint64 id = 0;
    QString number;
    QString type = typeSale;
    qint64 customerId = 0;  // the supplier's id on purchase types
    QString customerName;
    double total = 0.0;  // net, after any discount; dollars
    double paid = 0.0;
    double remaining = 0.0;
    QString status = statusUnpaid;
    QString date;  // as sent, possibly with a time part after "T"
    std::vector<InvoiceItem> items;
    std::vector<nlohmann::json> payments;  // as received
    std::optional<QString> discountType;
    std::optional<double> discountValue;
    // The only record of a payment typed in pounds (the pounds and the rate); an edit sends it
    // back unless a new pounds entry replaces it. Empty when missing, null or not a text.
    QString note;

    // Missing, null and unparsable numbers take defaults. Throws JsonTypeError for a value of
    // the wrong kind where a kind is required: "id", "customer_id"/"supplier_id" not an
    // integer; "type", "status", "date", the person's name or "discount_type" not a text; an
    // "items" or "payments" text that is not a JSON list; an "items" element that is not an
    // object.
    static InvoiceModel fromJson(const nlohmann::json &json);
    // The same for an entry of a person's history that does not name the person: it reads as
    // though it held {"name": personName} under `personKey` ("customer" or "supplier").
    static InvoiceModel fromJson(const nlohmann::json &json, std::string_view personKey, const QString &personName);

    // The cache row: "id", "number", "type", "customer_id", "customer_name", "total", "paid",
    // "remaining", "status", "date", "items" (JSON text), "payments" (JSON text),
    // "discount_type", "discount_value". The row holds no note: a cached page reads back without
    // one (the cached details keep the reply whole, note and all).
    nlohmann::json toMap() const;
    nlohmann::json toJson() const { return toMap(); }

    // The sum of the line amounts in cents, checked: nullopt when a line or the sum cannot be
    // held (a bad reply can send lines of any size).
    std::optional<qint64> subtotalCents() const;
    // What is shown in place of an amount that cannot be held ("too large to count"): short, so
    // it takes an amount's place in a narrow box.
    static QString uncountableText();
    // The subtotal and discount the PDF and the details print, worked out once.
    InvoiceFigures figures() const;

    bool operator==(const InvoiceModel &) const = default;
};
