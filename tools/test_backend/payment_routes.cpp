/*
 * Records payments in the demo shop, either on one invoice or spread over a person's open
 * invoices. The route checks the request first and answers with an error before it changes
 * anything. Then payInvoice() updates each invoice and adds a payment record, and changeFigure()
 * moves the customer's debt or the supplier's balance by the sign that figureChange() gives. Sums
 * are done in whole cents and turned into dollars only when stored or sent, so the invoice and the
 * person's figure stay in step.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

#include <QDate>
#include <cmath>

namespace {

using routes::centsOf;
using routes::dollars;

// How a payment against an invoice of this type moves the person's figure: a customer's debt
// falls as sales are paid (and grows as the shop pays a return back); a supplier's balance (below
// 0: what the shop owes) rises as purchases are paid.
qint64 figureChange(const std::string &type, qint64 cents)
{
    // The cents come in positive and the sign carries the direction: 2500 on a sale gives -2500,
    // so a debt of 100.00 falls to 75.00.
    if (type == "sale")
        return -cents;
    if (type == "sale_return")
        return cents;
    if (type == "purchase")
        return cents;
    return -cents;  // purchase_return: the supplier pays the shop back
}

// Pays `cents` on the invoice: paid, remaining, status and its payments; returns the payment.
nlohmann::json payInvoice(DemoShop &shop, nlohmann::json &invoice, qint64 cents, const nlohmann::json &date,
                          const nlohmann::json &note)
{
    const qint64 total = centsOf(invoice, "total");
    const qint64 paid = centsOf(invoice, "paid") + cents;
    // Held at 0, so an invoice paid beyond its total shows nothing left rather than a negative
    // rest.
    const qint64 remaining = std::max<qint64>(0, total - paid);
    invoice["paid"] = dollars(paid);
    invoice["remaining"] = dollars(remaining);
    // The rest is tested first: with a total of 100.00 and 40.00 paid, another 60.00 gives "paid",
    // while another 10.00 gives "partial".
    invoice["status"] = remaining == 0 ? "paid" : paid > 0 ? "partial" : "unpaid";
    nlohmann::json payment = shop.insert("payments", {{"invoice_id", intOf(invoice, "id")},
                                                      {"amount", dollars(cents)},
                                                      {"date", date},
                                                      {"note", note}});
    // push_back() below needs an array, so a missing or null list is replaced by an empty one.
    if (!invoice.contains("payments") || !invoice["payments"].is_array())
        invoice["payments"] = nlohmann::json::array();
    invoice["payments"].push_back(payment);
    return payment;
}

// Adds a signed change in cents to the stored debt or balance, picking the field by collection. A
// person who isn't found is passed over silently, so the invoice payment stands without a figure
// to move.
void changeFigure(DemoShop &shop, const std::string &collection, qint64 id, qint64 change)
{
    const char *key = collection == "customers" ? "debt" : "balance";
    if (const auto person = shop.find(collection, id))
        shop.update(collection, id, {{key, dollars(centsOf(*person, key) + change)}});
}

} // namespace

void registerPaymentRoutes(TestBackend &backend)
{
    // A payment against one invoice, or a bulk payment against a customer's or a supplier's
    // account, spread over that account's open invoices, oldest first; what is left over stays on
    // the account as credit.
    backend.route("POST", "/api/payments", [](RouteContext &c) {
        DemoShop &shop = c.backend.shop();
        const auto amount = routes::numberField(c.request, QStringLiteral("amount"));
        if (!amount.value || amount.invalid)
            return routes::validationError(QStringLiteral("amount"), QStringLiteral("حقل المبلغ مطلوب."));
        // Rounded, not cut off: 19.99 * 100.0 comes out just below 1999 in a double, and a plain
        // cast would lose a cent.
        const qint64 cents = std::llround(*amount.value * 100.0);
        // Tested after rounding, so 0.004, which becomes 0 cents, is refused along with zero and
        // negative amounts.
        if (cents <= 0)
            return routes::validationError(QStringLiteral("amount"), QStringLiteral("يجب أن يكون المبلغ أكبر من 0."));
        // A missing date becomes an empty text, which is no valid date, so it gets the same error
        // as a malformed one.
        const QString dateText = c.request.field(QStringLiteral("date")).value_or(QString());
        if (!QDate::fromString(dateText, Qt::ISODate).isValid())
            return routes::validationError(QStringLiteral("date"), QStringLiteral("التاريخ غير صالح."));
        const nlohmann::json date = dateText.toStdString();
        const nlohmann::json note = routes::optionalText(c.request, QStringLiteral("notes"));
        // Only the exact text "true" selects a bulk payment; any other value, or none, is taken as
        // a payment on one invoice.
        const bool bulk = c.request.field(QStringLiteral("is_bulk")).value_or(QString()) == QLatin1String("true");

        if (!bulk) {
            const auto invoiceId = c.request.field(QStringLiteral("invoice_id"));
            if (!invoiceId)
                return routes::validationError(QStringLiteral("invoice_id"),
                                               QStringLiteral("حقل invoice_id مطلوب للدفع على فاتورة."));
            for (auto &invoice : shop.collection("invoices")) {
                // Ids are compared as text, so "7" finds invoice 7 but "07" doesn't, and text that
                // is no number ends in the not-found answer.
                if (QString::number(intOf(invoice, "id")) != *invoiceId)
                    continue;
                // A single invoice can't be overpaid, unlike an account in the bulk case. One with
                // nothing remaining refuses every payment, as cents is at least 1 here.
                if (cents > centsOf(invoice, "remaining"))
                    return routes::validationError(QStringLiteral("amount"),
                                                   QStringLiteral("لا يمكن أن يتجاوز المبلغ ما تبقى من الفاتورة."));
                // An invoice without a type counts as a sale here, while the bulk loop below skips
                // it.
                const std::string type = invoice.value("type", std::string("sale"));
                const bool ofCustomer = type == "sale" || type == "sale_return";
                const char *personKey = ofCustomer ? "customer_id" : "supplier_id";
                const qint64 personId = intOf(invoice, personKey);
                const nlohmann::json payment = payInvoice(shop, invoice, cents, date, note);
                // An invoice whose person id is 0 is paid without moving anyone's figure.
                if (personId != 0)
                    changeFigure(shop, ofCustomer ? "customers" : "suppliers", personId, figureChange(type, cents));
                return HttpResponse::json(201, {{"message", "Payment recorded."}, {"data", payment}});
            }
            return routes::notFound(QStringLiteral("الفاتورة"));
        }

        const QString type = c.request.field(QStringLiteral("type")).value_or(QString());
        const auto customerId = c.request.field(QStringLiteral("customer_id"));
        const auto supplierId = c.request.field(QStringLiteral("supplier_id"));
        // The two tests are equal when both ids are given or neither is, so exactly one gets past.
        // The lines below rely on this when they take supplierId because customerId is empty.
        if ((customerId != std::nullopt) == (supplierId != std::nullopt))
            return routes::validationError(QStringLiteral("customer_id"),
                                           QStringLiteral("يجب اختيار زبون أو مورد، واحد منهما فقط."));
        // A customer's bulk payment must be a "receipt" and a supplier's a "payment"; a missing
        // type matches neither.
        if (type != (customerId ? QLatin1String("receipt") : QLatin1String("payment")))
            return routes::validationError(QStringLiteral("type"), QStringLiteral("نوع الدفعة المختار غير صالح."));
        const std::string collection = customerId ? "customers" : "suppliers";
        const char *personKey = customerId ? "customer_id" : "supplier_id";
        // Returns take no share of a bulk payment; only sales or purchases do.
        const std::string invoiceType = customerId ? "sale" : "purchase";
        bool ok = false;
        const qint64 personId = (customerId ? *customerId : *supplierId).toLongLong(&ok);
        if (!ok || !shop.find(collection, personId))
            return routes::notFound(collection == "customers" ? QStringLiteral("الزبون") : QStringLiteral("المورد"));

        // oldest first; the seed and later invoices keep their ids in the order they were made
        qint64 left = cents;
        nlohmann::json payments = nlohmann::json::array();
        for (auto &invoice : shop.collection("invoices")) {
            if (left == 0)
                break;
            if (intOf(invoice, personKey) != personId || invoice.value("type", std::string()) != invoiceType)
                continue;
            // Each invoice takes no more than it has remaining: 100.00 over rests of 30.00, 0.00
            // and 50.00 pays 30.00, skips the second, pays 50.00 and leaves 20.00.
            const qint64 share = std::min(left, centsOf(invoice, "remaining"));
            if (share <= 0)
                continue;
            payments.push_back(payInvoice(shop, invoice, share, date, note));
            left -= share;
        }
        // The whole amount moves the figure, not just the shares: in that example a debt of 80.00
        // becomes -20.00, which is the credit, and "unallocated" reports the same 20.00.
        changeFigure(shop, collection, personId, figureChange(invoiceType, cents));
        return HttpResponse::json(201, {{"message", "Payment recorded and distributed."},
                                        {"data", {{"payments", payments}, {"unallocated", dollars(left)}}}});
    });
}
