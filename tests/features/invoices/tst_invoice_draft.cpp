/*
 * Checks InvoiceDraft, the editable state behind an invoice form, from an empty cart or a stored
 * invoice through to the InvoiceSubmission that is sent. Products, a person, a discount and a
 * payment go in through setters. Limits, totals and messages are then read back in integer cents,
 * where an empty optional means the amount cannot be counted. Cart lines are addressed by key,
 * since removing one shifts the indexes. The tests ask saveRefusal() for the reason a draft may
 * not be saved, while submission() builds its result even for a draft that would be refused. No
 * test shares state: each builds its own drafts, with storedSale() as the common edited invoice.
 */
#include "core/utils/number_parse.h"
#include "core/utils/typed_amount.h"
#include "features/invoices/presentation/bloc/invoice_draft.h"

#include <QtTest>

using nlohmann::json;

// QTest columns hold their values in QVariant, so a type used as a column must be known to the
// meta-type system. The json and optional cents columns below depend on these two declarations.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Quantity and prices are json rather than numbers, so a test can pass text such as "3.30" or
// "abc" and reach the lenient parsing. The selling price comes before the buying price, and the
// defaults differ so that a mix-up of the two shows.
json product(qint64 id, json quantity, json sell = 10.0, json buy = 6.0)
{
    // nlohmann::json turns a braced list into an object when each element is a pair starting with
    // a string; otherwise the list becomes an array.
    return {{"id", id}, {"name", "منتج " + std::to_string(id)}, {"quantity", quantity},
            {"sell_price", sell}, {"buy_price", buy}};
}

// A stored sale: product 7 three times (its product object holds 2 on hand), product 9 once
// without a product object, a 10 % discount, 5 paid.
InvoiceModel storedSale()
{
    // The lists of lines use json::array explicitly, so that the braces cannot be taken for
    // another json shape, for instance with a single line.
    return InvoiceModel::fromJson(json{
        {"id", 41}, {"type", "sale"}, {"customer_id", 3}, {"customer", {{"name", "زبون قديم"}}},
        {"total", 99.0}, {"paid", 5}, {"date", "2026-03-01T09:30:00"}, {"discount_type", "percentage"},
        {"discount_value", 10},
        {"items", json::array({{{"product_id", 7}, {"product_name", "سكر"}, {"quantity", 3}, {"price", 2.5},
                                {"product", {{"id", 7}, {"quantity", 2}}}},
                               {{"product_id", 9}, {"product_name", "شاي"}, {"quantity", 1}, {"price", 4}}})}});
}

} // namespace

// Qt Test finds the tests through the private slots, which is why Q_OBJECT is needed. A slot whose
// name ends in _data is not run as a test: it fills the table for the slot of the same name, which
// then runs once per row.
class TestInvoiceDraft : public QObject
{
    Q_OBJECT

private slots:
    void theTypeDecidesPersonPriceCapDiscountAndFirstRequest_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("customers");
        QTest::addColumn<QString>("priceKey");
        QTest::addColumn<bool>("cap");
        QTest::addColumn<bool>("discount");
        QTest::addColumn<bool>("inStockOnly");
        QTest::addColumn<bool>("isReturn");
        // Of the four types, the sale alone has the stock cap, the discount and the in-stock first
        // request. The person follows sale against purchase, and so does the price key.
        QTest::newRow("sale") << "sale" << true << "sell_price" << true << true << true << false;
        QTest::newRow("sale_return") << "sale_return" << true << "sell_price" << false << false << false << true;
        QTest::newRow("purchase") << "purchase" << false << "buy_price" << false << false << false << false;
        QTest::newRow("purchase_return") << "purchase_return" << false << "buy_price" << false << false << false << true;
    }
    void theTypeDecidesPersonPriceCapDiscountAndFirstRequest()
    {
        QFETCH(QString, type);
        const InvoiceDraft::TypeRules rules = InvoiceDraft::rulesFor(type);
        // QTEST compares the value with the named column of the current row, so the types must
        // match exactly; that is why priceKey is turned into a QString below.
        QTEST(rules.customers, "customers");
        QTEST(QString::fromLatin1(rules.priceKey), "priceKey");
        QTEST(rules.stockCap, "cap");
        QTEST(rules.discount, "discount");
        // The optional is compared with 1, so an unset value counts as false here, the same as
        // another number would.
        QTEST(rules.firstProductsInStock == std::optional<qint64>(1), "inStockOnly");
        InvoiceDraft draft(type);
        QTEST(draft.isReturn(), "isReturn");
        // the line takes the type's price
        draft.addProduct(product(1, 5, 10.0, 6.0));
        QCOMPARE(draft.cart().front().price, rules.priceKey == QLatin1String("buy_price") ? 6.0 : 10.0);
    }

    // A sale adds one more on every add until the stock, then says the limit; other types go on.
    void addingAProductAgainRaisesItUntilItsLimit()
    {
        InvoiceDraft sale(QStringLiteral("sale"));
        // With 2 in stock the first add makes a line of 1, the second raises it to 2, and the
        // third would make 3 and is refused.
        QCOMPARE(sale.addProduct(product(1, 2)).kind, InvoiceDraft::AddOutcome::Kind::added);
        QCOMPARE(sale.addProduct(product(1, 2)).kind, InvoiceDraft::AddOutcome::Kind::raised);
        const InvoiceDraft::AddOutcome third = sale.addProduct(product(1, 2));
        QCOMPARE(third.kind, InvoiceDraft::AddOutcome::Kind::refused);
        QCOMPARE(third.message, QStringLiteral("عذراً، الحد الأقصى هو 2 فقط"));
        // A refused add must leave the cart as it was: still one line, still at 2.
        QCOMPARE(sale.cart().size(), std::size_t(1));
        QCOMPARE(sale.cart().front().quantity, 2);
        QCOMPARE(sale.cart().front().stock, 2);

        InvoiceDraft purchase(QStringLiteral("purchase"));
        // The same stock of 2 does not hold back a purchase, whose rules have no stock cap, so
        // four adds give 4.
        for (int i = 0; i < 4; ++i)
            purchase.addProduct(product(1, 2));
        QCOMPARE(purchase.cart().front().quantity, 4);
    }

    void aProductWithoutStockIsRefusedOnASaleOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("added");
        QTest::newRow("sale") << "sale" << false;
        QTest::newRow("sale_return") << "sale_return" << true;
        QTest::newRow("purchase") << "purchase" << true;
        QTest::newRow("purchase_return") << "purchase_return" << true;
    }
    void aProductWithoutStockIsRefusedOnASaleOnly()
    {
        QFETCH(QString, type);
        QFETCH(bool, added);
        // Three ways to have no stock: a zero, a text that is no number, and no quantity key. They
        // must all be treated alike. A new draft for each product keeps an earlier add from
        // turning a later one into something else.
        for (const json &p : {product(4, 0), product(5, "abc"), json{{"id", 6}, {"name", "x"}, {"sell_price", 1}}}) {
            InvoiceDraft draft(type);
            const InvoiceDraft::AddOutcome outcome = draft.addProduct(p);
            QCOMPARE(outcome.kind == InvoiceDraft::AddOutcome::Kind::added, added);
            if (!added)
                QCOMPARE(outcome.message, QStringLiteral("هذا المنتج غير متوفر بالمستودع"));
            else
                QCOMPARE(draft.cart().front().quantity, 1);
        }
    }

    // Missing or odd values in a product map get fallbacks instead of failing: no id gives 0, no
    // name gives a fixed placeholder, and numbers may arrive as text.
    void aProductMapIsReadLeniently()
    {
        InvoiceDraft draft(QStringLiteral("sale_return"));
        draft.addProduct(json{{"quantity", "7.9"}, {"price", "4"}});
        const CartEntry &e = draft.cart().front();
        QCOMPARE(e.productId, 0);
        QCOMPARE(e.name, QStringLiteral("غير معروف"));
        // Numeric text is accepted and its fraction is cut off, not rounded: "7.9" gives 7, where
        // rounding would give 8.
        QCOMPARE(e.stock, 7);
        QCOMPARE(e.price, 4.0);  // "sell_price" missing: "price"
        // The fallback to "price" depends on the type's key being missing or null. A key that is
        // present but unreadable gives 0, not the 4 beside it; the null "buy_price" on the next
        // line does fall back, to 3.5.
        QCOMPARE(InvoiceDraft::productPrice(json{{"sell_price", "abc"}, {"price", 4}}, QStringLiteral("sale")), 0.0);
        QCOMPARE(InvoiceDraft::productPrice(json{{"buy_price", nullptr}, {"price", "3.5"}}, QStringLiteral("purchase")), 3.5);
    }

    // An edited sale: a line's limit is the product's stock now plus its quantity on the invoice
    // as opened; a line without a product object gets its own quantity.
    void theLimitsWhenEditing()
    {
        // The type passed here is deliberately the wrong one: when an invoice is given, its own
        // type must win.
        InvoiceDraft draft(QStringLiteral("purchase"), storedSale());
        QCOMPARE(draft.type(), QStringLiteral("sale"));  // the invoice's own type
        QVERIFY(draft.isEditMode());
        QCOMPARE(draft.personId(), std::optional<qint64>(3));
        QCOMPARE(draft.personName(), std::optional<QString>(QStringLiteral("زبون قديم")));
        QCOMPARE(draft.cart().size(), std::size_t(2));
        // Product 7 has 2 on hand and 3 on this invoice, so the limit is 5. Product 9 has no
        // product object, which leaves just the 1 it already holds.
        QCOMPARE(draft.cart()[0].stock, 5);
        QCOMPARE(draft.cart()[1].stock, 1);
        QCOMPARE(draft.paidText(), QStringLiteral("5.00"));
        QCOMPARE(draft.discountType(), QStringLiteral("percentage"));
        QCOMPARE(draft.discountText(), QStringLiteral("10.0"));
        // recomputed, not the stored 99: 3 × 2.5 + 4 = 11.50 less 10 %
        QCOMPARE(draft.subtotalCents(), std::optional<qint64>(1150));
        // 10 % of 1150 cents is 115, which leaves 1035.
        QCOMPARE(draft.totalCents(), std::optional<qint64>(1035));

        // the product now has 2 on hand and the invoice held 3: up to 5
        draft.addProduct(product(7, 2));
        // The line opened at 3, so these two adds bring it to 5 and the next one meets the limit.
        draft.addProduct(product(7, 2));
        QCOMPARE(draft.cart()[0].quantity, 5);
        QCOMPARE(draft.addProduct(product(7, 2)).message, QStringLiteral("عذراً، الحد الأقصى هو 5 فقط"));
        // The quantity setter keeps the same limit as adding does and returns false when it
        // refuses.
        QVERIFY(!draft.setQuantity(draft.cart()[0].key, 6));
        QVERIFY(draft.setQuantity(draft.cart()[0].key, 4));
        // out of stock now, removed and added again: the 1 the invoice held can go out again
        draft.remove(draft.cart()[1].key);
        // The quantity held when the invoice was opened is remembered apart from the cart, so it
        // still counts after the line is removed. 0 on hand plus 1 held gives a limit of 1.
        const InvoiceDraft::AddOutcome again = draft.addProduct(product(9, 0));
        QCOMPARE(again.kind, InvoiceDraft::AddOutcome::Kind::added);
        // The new line is looked up by the key the outcome returned. The check must come before
        // the dereference below: QVERIFY leaves the test when the entry is not found.
        QVERIFY(draft.entry(again.key));
        QCOMPARE(draft.entry(again.key)->stock, 1);
        // The line exists again and is full, so the message names the limit of 1. Product 12, with
        // nothing on hand and nothing held, gets the out-of-stock message instead.
        QCOMPARE(draft.addProduct(product(9, 0)).message, QStringLiteral("عذراً، الحد الأقصى هو 1 فقط"));
        // a product the invoice did not hold, out of stock: refused
        QCOMPARE(draft.addProduct(product(12, 0)).message, QStringLiteral("هذا المنتج غير متوفر بالمستودع"));
    }

    // One product on two lines of an edited sale shares one limit: 4 on hand and lines of 3 and
    // 2 let 9 go out in all, however they are spread over the lines.
    void oneProductsLimitIsSharedByItsLines()
    {
        // Both lines carry the same 4 on hand, which must be counted once: 4 + 3 + 2 = 9, not 4
        // added for each line.
        const InvoiceModel invoice = InvoiceModel::fromJson(json{
            {"id", 6}, {"type", "sale"}, {"customer_id", 2}, {"date", "2026-01-02"},
            {"items", json::array({{{"product_id", 7}, {"quantity", 3}, {"price", 1}, {"product", {{"id", 7}, {"quantity", 4}}}},
                                   {{"product_id", 7}, {"quantity", 2}, {"price", 1}, {"product", {{"id", 7}, {"quantity", 4}}}}})}});
        InvoiceDraft draft(QString(), invoice);
        QCOMPARE(draft.cart().size(), std::size_t(2));
        // The keys are taken once and used throughout, because removing the first line later moves
        // the second to index 0.
        const quint64 first = draft.cart()[0].key, second = draft.cart()[1].key;
        QCOMPARE(draft.cart()[0].stock, 7);  // 9 less the other line's 2
        QCOMPARE(draft.cart()[1].stock, 6);  // 9 less 3
        QVERIFY(!draft.setQuantity(first, 8));
        // Raising the first line to 7 leaves 9 - 7 = 2 for the other, so a line's limit has to be
        // worked out again whenever its sibling changes.
        QVERIFY(draft.setQuantity(first, 7));
        QCOMPARE(draft.cart()[1].stock, 2);
        QVERIFY(!draft.setQuantity(second, 3));
        QCOMPARE(draft.cart()[1].quantity, 2);
        // The lines now hold 7 + 2 = 9. The message gives the product's shared limit of 9, not the
        // 7 or 2 of a single line.
        QCOMPARE(draft.addProduct(product(7, 4)).message, QStringLiteral("عذراً، الحد الأقصى هو 9 فقط"));
        // the first line lowered, the second may take what it left
        QVERIFY(draft.setQuantity(first, 1));
        // With the first line at 1 the second may go up to 9 - 1 = 8, which in turn leaves the
        // first a limit of 9 - 8 = 1.
        QVERIFY(draft.setQuantity(second, 8));
        QCOMPARE(draft.cart()[0].stock, 1);
        // a line removed gives its share back
        QVERIFY(draft.remove(first));
        // Index 0 is now the former second line, and with no sibling left its limit is the whole
        // 9.
        QCOMPARE(draft.cart()[0].stock, 9);
    }

    // A stored quantity below 1 (0.5 is read as 0) is shown as it is, and the save is refused
    // with a message rather than sending an unsound line.
    void aPrefilledQuantityBelowOneIsShownAndRefused_data()
    {
        // The quantity column is json so that a fraction can go in as stored; the shown column is
        // the whole number the cart entry must hold.
        QTest::addColumn<json>("quantity");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("a half") << json(0.5) << qint64(0);
        QTest::newRow("zero") << json(0) << qint64(0);
        QTest::newRow("negative") << json(-2) << qint64(-2);
    }
    void aPrefilledQuantityBelowOneIsShownAndRefused()
    {
        QFETCH(json, quantity);
        const InvoiceModel invoice = InvoiceModel::fromJson(json{
            {"id", 8}, {"type", "sale"}, {"customer_id", 2}, {"date", "2026-01-02"},
            {"items", json::array({{{"product_id", 7}, {"product_name", "سكر"}, {"quantity", 1}, {"price", 1}},
                                   {{"product_id", 8}, {"product_name", "شاي"}, {"quantity", quantity}, {"price", 4},
                                    {"product", {{"id", 8}, {"quantity", 5}}}}})}});
        InvoiceDraft draft(QString(), invoice);
        QCOMPARE(draft.cart().size(), std::size_t(2));
        QTEST(draft.cart()[1].quantity, "shown");
        // The message ends with the name of the line at fault. The other line has a valid quantity
        // of 1, so naming it would be wrong.
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(QStringLiteral("الكمية يجب أن تكون 1 على الأقل: شاي")));
        // set to 1 in the row, it saves
        QVERIFY(draft.setQuantity(draft.cart()[1].key, 1));
        // Nothing else stands in the way of the save: the person came with the invoice and the
        // quantity was the sole reason for the refusal.
        QCOMPARE(draft.saveRefusal(), std::nullopt);
        const InvoiceSubmission s = draft.submission();
        QCOMPARE(s.items.size(), std::size_t(2));
        // A sent line holds just these three keys, and the stored "price" goes out as
        // "unit_price". The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(s.items[1], (json{{"product_id", 8}, {"quantity", 1}, {"unit_price", 4.0}}));
    }

    // A line is quantity × price to the cent, half away from zero; beyond 13 whole digits (what
    // an amount field takes) it cannot be counted, and nothing makes it 0.
    void aLineIsCountedToTheCent_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<std::optional<qint64>>("cents");
        // 3 × 0.125 is 0.375, or 37.5 cents, and the half goes up to 38.
        QTest::newRow("3 × 0.125 rounds up") << 0.125 << qint64(3) << std::optional<qint64>(38);
        // The decimal result is 8.025, so 802.5 cents become 803. As a double, 2.675 lies slightly
        // below its decimal value, so cutting off or rounding down would give 802.
        QTest::newRow("3 × 2.675") << 2.675 << qint64(3) << std::optional<qint64>(803);
        QTest::newRow("the widest price") << 9999999999999.99 << qint64(1) << std::optional<qint64>(999999999999999);
        QTest::newRow("a price one digit too many") << 10000000000000.0 << qint64(1) << std::optional<qint64>();
        // Price and quantity are each within range, but their product is 10^13, which has 14 whole
        // digits. The check must therefore be made on the result as well as on the price.
        QTest::newRow("a line past 13 digits") << 5000000000000.0 << qint64(2) << std::optional<qint64>();
        QTest::newRow("a quantity of 17 digits") << 1.0 << qint64(12345678901234567) << std::optional<qint64>();
        // Converting a double this large to a 64-bit integer is undefined in C++, so the range has
        // to be checked before the conversion.
        QTest::newRow("beyond 64 bits") << 1e300 << qint64(1) << std::optional<qint64>();
    }
    void aLineIsCountedToTheCent()
    {
        QFETCH(double, price);
        QFETCH(qint64, quantity);
        // The amount of a line depends on its price and quantity alone, so an entry outside a
        // draft is enough here.
        CartEntry entry;
        entry.price = price;
        entry.quantity = quantity;
        QTEST(entry.lineCents(), "cents");
    }

    // An invoice whose line or subtotal cannot be counted is never saved, nor shown with a total.
    void anUncountableInvoiceIsNotSaved_data()
    {
        // Two different messages are expected: one when a single line is too large, the other when
        // each line can be counted but their sum cannot.
        QTest::addColumn<json>("items");
        QTest::addColumn<QString>("message");
        const QString line = QStringLiteral("مجموع المادة أكبر من أن يُحسب (13 رقماً قبل الفاصلة على الأكثر)");
        const QString total = QStringLiteral("إجمالي الفاتورة أكبر من أن يُحسب (13 رقماً قبل الفاصلة على الأكثر)");
        QTest::newRow("a price one digit too many")
            << json::array({{{"product_id", 1}, {"quantity", 1}, {"price", 10000000000000.0}}}) << line;
        QTest::newRow("a quantity of 17 digits")
            << json::array({{{"product_id", 1}, {"quantity", 12345678901234567}, {"price", 1}}}) << line;
        // Each line of 6 × 10^12 has 13 digits and is accepted; together they make 1.2 × 10^13,
        // which has 14.
        QTest::newRow("two lines past 13 digits together")
            << json::array({{{"product_id", 1}, {"quantity", 1}, {"price", 6000000000000.0}},
                            {{"product_id", 2}, {"quantity", 1}, {"price", 6000000000000.0}}})
            << total;
    }
    void anUncountableInvoiceIsNotSaved()
    {
        QFETCH(json, items);
        QFETCH(QString, message);
        const InvoiceModel invoice = InvoiceModel::fromJson(json{
            {"id", 9}, {"type", "purchase"}, {"supplier_id", 2}, {"date", "2026-01-02"}, {"items", items}});
        InvoiceDraft draft(QString(), invoice);
        // One uncountable part leaves the subtotal empty, and the total with it, instead of
        // leaving the line out of the sum.
        QCOMPARE(draft.subtotalCents(), std::nullopt);
        QCOMPARE(draft.totalCents(), std::nullopt);
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(message));
        // the row's changes that would make a line uncountable are refused
        InvoiceDraft fresh(QStringLiteral("purchase"));
        // The type is purchase, so the line takes the buying price of 2.5, and the stock of 0 sets
        // no limit on the quantities below.
        fresh.addProduct(product(1, 0, 9, 2.5));
        const quint64 key = fresh.cart().front().key;
        QVERIFY(!fresh.setPrice(key, 10000000000000.0));
        QVERIFY(!fresh.setQuantity(key, 4000000000000));  // 10^13 $
        // One unit less gives 3999999999999 × 2.5 = 9999999999997.50, which still has 13 whole
        // digits. The total below also shows that the refused price did not replace the 2.5.
        QVERIFY(fresh.setQuantity(key, 3999999999999));
        QCOMPARE(fresh.totalCents(), std::optional<qint64>(999999999999750));
    }

    // One product on two lines of a stored invoice stays two entries, told apart by their keys.
    void twoLinesOfOneProductAreTwoEntries()
    {
        InvoiceModel invoice = InvoiceModel::fromJson(json{
            {"id", 5}, {"type", "purchase"}, {"supplier_id", 2}, {"date", "2026-01-02"},
            {"items", json::array({{{"product_id", 7}, {"quantity", 1}, {"price", 1}},
                                   {{"product_id", 7}, {"quantity", 2}, {"price", 1.5}}})}});
        InvoiceDraft draft(QString(), invoice);
        QCOMPARE(draft.cart().size(), std::size_t(2));
        QVERIFY(draft.cart()[0].key != draft.cart()[1].key);
        // Both entries have the same product id, so a change looked up by product could reach the
        // wrong one. The first price must stay at 1.0.
        QVERIFY(draft.setPrice(draft.cart()[1].key, 2.0));
        QCOMPARE(draft.cart()[0].price, 1.0);
        QVERIFY(draft.remove(draft.cart()[0].key));
        // The entry left is the stored second line, recognised by its quantity of 2.
        QCOMPARE(draft.cart().front().quantity, 2);
    }

    // The total column is in cents, while sentValue is the number put in the submission. A
    // discount that counts as 0 is sent without a kind.
    void discounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("overLimit");
        QTest::addColumn<bool>("sentKind");  // the kind is sent
        QTest::addColumn<double>("sentValue");
        // subtotal 3 × 3.30 = 9.90
        QTest::newRow("none") << "fixed" << "" << qint64(990) << false << false << 0.0;
        QTest::newRow("fixed") << "fixed" << "1.5" << qint64(840) << false << true << 1.5;
        // The comma is read as a thousands separator. The deduction stops at the subtotal, so the
        // total is 0 and not negative, yet the value sent is the 1000 that was typed.
        QTest::newRow("fixed above the subtotal") << "fixed" << "1,000" << qint64(0) << false << true << 1000.0;
        // 9.90 - 1.2375 = 8.6625, which is 866 cents.
        QTest::newRow("percent") << "percentage" << "12.5" << qint64(866) << false << true << 12.5;  // 1.2375 off
        QTest::newRow("100 %") << "percentage" << "100" << qint64(0) << false << true << 100.0;
        // A percentage above 100 is not taken off, so the total stays at 990. The typed 150
        // remains in the submission without its kind, and the save is refused with its own
        // message.
        QTest::newRow("150 %") << "percentage" << "150" << qint64(990) << true << false << 150.0;
        QTest::newRow("unreadable") << "percentage" << "abc" << qint64(990) << false << false << 0.0;
        // not taken off the total, so not sent either
        QTest::newRow("fixed of 14 digits") << "fixed" << "12345678901234" << qint64(990) << false << false << 0.0;
        QTest::newRow("percent with 21 decimals")
            << "percentage" << "99.999999999999999999999" << qint64(990) << false << false << 0.0;
    }
    void discounts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        InvoiceDraft draft(QStringLiteral("sale"));
        draft.addProduct(product(1, 10, "3.30"));
        draft.setQuantity(draft.cart().front().key, 3);
        draft.setDiscountType(kind);
        draft.setDiscountText(text);
        QCOMPARE(draft.subtotalCents(), std::optional<qint64>(990));
        QFETCH(qint64, total);
        QCOMPARE(draft.totalCents(), std::optional<qint64>(total));
        QTEST(draft.discountOverLimit(), "overLimit");
        // Without a person the save would be refused for that reason, which would hide the
        // discount's own answer.
        draft.choosePerson(1, QStringLiteral("x"));
        QFETCH(bool, overLimit);
        QCOMPARE(draft.saveRefusal(), overLimit ? std::optional<QString>(QStringLiteral("نسبة الحسم لا يمكن أن تتجاوز 100%"))
                                                : std::nullopt);
        const InvoiceSubmission s = draft.submission();
        QCOMPARE(s.total, double(total) / 100);
        QFETCH(bool, sentKind);
        QCOMPARE(s.discountType, sentKind ? std::optional<QString>(kind) : std::nullopt);
        QTEST(s.discountValue, "sentValue");
    }

    // The setters take the discount, but a type without one ignores it: the total stays at 10.00
    // and neither kind nor value is sent.
    void otherTypesTakeNoDiscount()
    {
        InvoiceDraft draft(QStringLiteral("sale_return"));
        draft.addProduct(product(1, 1, 10));
        draft.setDiscountType(QStringLiteral("fixed"));
        draft.setDiscountText(QStringLiteral("5"));
        QCOMPARE(draft.totalCents(), std::optional<qint64>(1000));
        const InvoiceSubmission s = draft.submission();
        QCOMPARE(s.discountType, std::nullopt);
        QCOMPARE(s.discountValue, 0.0);
    }

    void poundsAtARateGiveThePaidAmountToTheCent()
    {
        InvoiceDraft draft(QStringLiteral("sale"));
        draft.addProduct(product(1, 5, 20));
        draft.choosePerson(2, QStringLiteral("x"));
        draft.setPaidText(QStringLiteral("3"));
        draft.setUsd(false);
        // In pounds both the pounds and the rate are needed. The 3 typed in dollars before is not
        // enough to save.
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(InvoiceDraft::poundsIncompleteMessage()));
        draft.setPoundsText(QStringLiteral("100,000"));
        QCOMPARE(draft.paidCents(), 300);  // no rate yet: the last amount stays
        draft.setRateText(QStringLiteral("1"));
        QCOMPARE(draft.paidCents(), 300);
        QVERIFY(draft.saveRefusal());      // a rate of 1 is no rate
        // 100,000 / 13,000 = 7.6923, so the paid amount is 7.69. The commas are skipped for the
        // division, but the note keeps both texts as typed.
        draft.setRateText(QStringLiteral("13,000"));
        QCOMPARE(draft.paidText(), QStringLiteral("7.69"));
        QCOMPARE(draft.paidCents(), 769);
        QCOMPARE(draft.saveRefusal(), std::nullopt);
        InvoiceSubmission s = draft.submission();
        QCOMPARE(s.paid, 7.69);
        QCOMPARE(s.note, QStringLiteral("دُفع بالسوري: 100,000 ل.س (سعر الصرف: 13,000)"));
        // back to dollars: the amount stays, the note goes
        draft.setUsd(true);
        s = draft.submission();
        QCOMPARE(s.paid, 7.69);
        QCOMPARE(s.note, QString());
        // in dollars the typed text is the amount; back in pounds it is the pounds' again
        draft.setPaidText(QStringLiteral("1.25"));
        QCOMPARE(draft.paidCents(), 125);
        draft.setUsd(false);
        // The pounds and the rate survive the time spent in dollars, so switching back replaces
        // the typed 1.25 with 7.69 again.
        QCOMPARE(draft.paidCents(), 769);
        QCOMPARE(draft.paidText(), QStringLiteral("7.69"));  // what the paid field shows and the save sends
        draft.setPoundsText(QString());
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(InvoiceDraft::poundsIncompleteMessage()));
        // The note is still put together when the pounds are empty, leaving a gap where they
        // stood; the refusal above is what stops such a save.
        QCOMPARE(draft.noteText(), QStringLiteral("دُفع بالسوري:  ل.س (سعر الصرف: 13,000)"));
    }

    // Checked at the cent: what the paid field shows against the total shown.
    // Checked against the total after the discount: a sale of 100 with 10 % off takes 90.
    void overPaymentIsRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<bool>("refused");
        QTest::newRow("equal") << "purchase" << "9.90" << false;
        // 9.9009 rounds to 990 cents, equal to the total, so it passes; comparing the raw numbers
        // would refuse it.
        QTest::newRow("sub-cent above") << "purchase" << "9.9009" << false;
        QTest::newRow("a cent above") << "purchase" << "9.91" << true;
        QTest::newRow("empty") << "purchase" << "" << false;
        // 95 is below the subtotal of 100, so this row fails if the check is made against the
        // amount before the discount.
        QTest::newRow("sale: 95 on 90") << "sale" << "95" << true;
        QTest::newRow("sale: the net total") << "sale" << "90.00" << false;
        QTest::newRow("sale: a cent above the net") << "sale" << "90.01" << true;
    }
    void overPaymentIsRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, paid);
        QFETCH(bool, refused);
        InvoiceDraft draft(type);
        if (type == QLatin1String("sale")) {
            draft.addProduct(product(1, 5, 100));
            draft.setDiscountType(QStringLiteral("percentage"));
            draft.setDiscountText(QStringLiteral("10"));
        } else {
            // The purchase rows use 3 × 3.30 = 9.90. The price goes in as text, and a stock of 0
            // does not matter for this type.
            draft.addProduct(product(1, 0, 0, "3.30"));
            draft.setQuantity(draft.cart().front().key, 3);
        }
        draft.choosePerson(1, QStringLiteral("x"));
        draft.setPaidText(paid);
        QCOMPARE(draft.saveRefusal(), refused ? std::optional<QString>(QStringLiteral("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة"))
                                              : std::nullopt);
    }

    // Neither a person nor a line is enough alone, and the answer follows the cart: removing the
    // last line makes the draft unsavable again.
    void theSaveNeedsAPersonAndALine()
    {
        InvoiceDraft draft(QStringLiteral("sale"));
        QVERIFY(!draft.canSave());
        draft.choosePerson(1, QStringLiteral("x"));
        QVERIFY(!draft.canSave());
        draft.addProduct(product(1, 1));
        QVERIFY(draft.canSave());
        draft.remove(draft.cart().front().key);
        QVERIFY(!draft.canSave());
    }

    void theEventOfANewInvoice()
    {
        InvoiceDraft draft(QStringLiteral("purchase_return"));
        draft.choosePerson(8, QStringLiteral("مورد"));
        draft.addProduct(product(1, 0, 9, "2.5"));
        draft.addProduct(product(2, 0, 9, 1));
        // Adding product 1 again raises its line to 2 in place, so the lines keep their order and
        // product 2 remains at index 1 for the price change.
        draft.addProduct(product(1, 0, 9, "2.5"));
        draft.setPrice(draft.cart()[1].key, 0.5);
        const InvoiceSubmission s = draft.submission(QDate(2026, 4, 9));
        QCOMPARE(s.invoiceId, std::nullopt);
        QCOMPARE(s.personId, 8);
        QCOMPARE(s.type, QStringLiteral("purchase_return"));
        QCOMPARE(s.date, QStringLiteral("2026-04-09"));
        // 2 × 2.5 + 1 × 0.5 = 5.5. The changed price of the second line counts, not the 1 it was
        // added with.
        QCOMPARE(s.total, 5.5);
        QCOMPARE(s.paid, 0.0);
        QCOMPARE(s.note, QString());
        QCOMPARE(s.items.size(), std::size_t(2));
        QCOMPARE(s.items[0], (json{{"product_id", 1}, {"quantity", 2}, {"unit_price", 2.5}}));
        QCOMPARE(s.items[1], (json{{"product_id", 2}, {"quantity", 1}, {"unit_price", 0.5}}));
    }

    void theEventOfAnEditedInvoiceKeepsItsIdTypeAndDateText()
    {
        InvoiceDraft draft(QStringLiteral("sale"), storedSale());
        // The date passed in serves new invoices. An edited one keeps its stored text to the
        // letter, time included, so 2030 must not appear.
        const InvoiceSubmission s = draft.submission(QDate(2030, 1, 1));
        QCOMPARE(s.invoiceId, std::optional<qint64>(41));
        QCOMPARE(s.date, QStringLiteral("2026-03-01T09:30:00"));
        QCOMPARE(s.type, QStringLiteral("sale"));
        QCOMPARE(s.personId, 3);
        // The recomputed 11.50 less 10 % is sent, not the stored total of 99.
        QCOMPARE(s.total, 10.35);
        QCOMPARE(s.paid, 5.0);
        QCOMPARE(s.discountType, std::optional<QString>(QStringLiteral("percentage")));
        QCOMPARE(s.discountValue, 10.0);
    }
};

// GUILESS gives the tests a QCoreApplication, so no display is needed. Because the Q_OBJECT class
// is defined in a .cpp file, its moc output has to be included after the class.
QTEST_GUILESS_MAIN(TestInvoiceDraft)
#include "tst_invoice_draft.moc"
