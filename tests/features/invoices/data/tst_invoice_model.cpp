/*
 * Checks how invoices and their lines are built from JSON, written back as cache rows and turned
 * into subtotals in cents. Table rows supply an input text and an expected value; the matching
 * test parses the input, passes it to a fromJson reader and compares the result, or expects a
 * JsonTypeError. The reader tests flatten the model into plain JSON through the describe helpers,
 * so one comparison covers many fields and an expected object can name just the ones a row is
 * about. The tests share no state, so each can run alone and in any order.
 */
#include "core/utils/json_type_error.h"
#include "features/invoices/data/models/invoice_model.h"
#include "support/json_subset.h"

#include <QtTest>

using nlohmann::json;

namespace {

// Keys are the member names, not the keys of toMap(), so a row checks what was read independently
// of how it is written back. The note is not among them: a comparison through this helper does not
// notice a changed note, which is why theNoteIsKept checks it separately.
json describe(const InvoiceModel &invoice)
{
    json items = json::array();
    // Lines go through toMap(), not through the other describe, so the expected items use keys
    // such as product_id, and a line without a product shows null there.
    for (const InvoiceItem &item : invoice.items)
        items.push_back(item.toMap());
    // An empty optional becomes null, which keeps a discount value that could not be read (null)
    // distinct from one that was read as 0.
    return json{{"id", invoice.id},
                {"number", invoice.number.toStdString()},
                {"type", invoice.type.toStdString()},
                {"customerId", invoice.customerId},
                {"customerName", invoice.customerName.toStdString()},
                {"total", invoice.total},
                {"paid", invoice.paid},
                {"remaining", invoice.remaining},
                {"status", invoice.status.toStdString()},
                {"date", invoice.date.toStdString()},
                {"items", items},
                {"payments", invoice.payments},
                {"discountType", invoice.discountType ? json(invoice.discountType->toStdString()) : json()},
                {"discountValue", invoice.discountValue ? json(*invoice.discountValue) : json()}};
}

// The marker text "<absent>" stands for a line that holds no product at all; a null would look the
// same as a product holding a JSON null.
json describe(const InvoiceItem &item)
{
    return json{{"productId", item.productId}, {"productName", item.productName.toStdString()},
                {"quantity", item.quantity},   {"price", item.price},
                {"total", item.total},         {"stock", item.stock},
                {"product", item.product ? *item.product : json("<absent>")}};
}

// An object whose key holds the given JSON as text, as a cache row holds lines and payments.
QString asText(const char *key, const char *jsonText)
{
    // The inner JSON goes in as a string value and dump() escapes its quotes: key "items" with
    // [{"a": 1}] gives {"items":"[{\"a\": 1}]"}. The test's own parse therefore leaves it as text,
    // and fromJson has to parse it a second time.
    return QString::fromStdString(json{{key, std::string(jsonText)}}.dump());
}

} // namespace

// Qt Test runs each private slot as a test and takes the slot of the same name ending in _data as
// its table, running the test once per row. Renaming one of a pair without the other breaks the
// link.
class TestInvoiceModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryInvoiceObject_data()
    {
        // Columns must be added before the first row, and their names and types must match the
        // QFETCH calls in the test.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // "error": a type error

        // This row names all fourteen keys that describe gives, so it pins down every default.
        // Later rows name just the fields they are about.
        QTest::newRow("empty map") << "{}"
            << R"({"id": 0, "number": "", "type": "sale", "customerId": 0, "customerName": "زبون عام",
                   "total": 0, "paid": 0, "remaining": 0, "status": "unpaid", "date": "", "items": [],
                   "payments": [], "discountType": null, "discountValue": 0})";
        // The fallback name follows the type: purchase and purchase_return get the general
        // supplier name, sale and sale_return the general customer name.
        QTest::newRow("purchase_return without a name") << R"({"type": "purchase_return"})" << R"({"customerName": "مورد عام"})";
        QTest::newRow("purchase without a name") << R"({"type": "purchase"})" << R"({"customerName": "مورد عام"})";
        QTest::newRow("sale_return without a name") << R"({"type": "sale_return"})" << R"({"customerName": "زبون عام"})";
        QTest::newRow("null type counts as sale") << R"({"type": null})" << R"({"type": "sale", "customerName": "زبون عام"})";
        // A null counts as missing here, so the reader moves on to supplier_id instead of stopping
        // at 0.
        QTest::newRow("supplier id when the customer id is null") << R"({"customer_id": null, "supplier_id": 7})" << R"({"customerId": 7})";
        QTest::newRow("customer id wins") << R"({"customer_id": 3, "supplier_id": 7})" << R"({"customerId": 3})";
        // Together with the next rows this fixes the order for the name: customer.name, then
        // supplier.name, then customer_name, then the fallback for the type.
        QTest::newRow("supplier's name when the customer's is null")
            << R"({"customer": {"name": null}, "supplier": {"name": "شركة النور"}, "customer_name": "x"})"
            << R"({"customerName": "شركة النور"})";
        QTest::newRow("customer's name first") << R"({"customer": {"name": "سامر"}, "supplier": {"name": "y"}})" << R"({"customerName": "سامر"})";
        QTest::newRow("the cache row's name") << R"({"customer": null, "customer_name": "ليلى"})" << R"({"customerName": "ليلى"})";
        // A customer that is plain text is passed over, while an object whose name is a number is
        // a type error, as a later row shows.
        QTest::newRow("a person that is not an object counts as missing")
            << R"({"customer": "سامر", "customer_name": "ليلى"})" << R"({"customerName": "ليلى"})";
        QTest::newRow("total as a number") << R"({"total": 150})" << R"({"total": 150.0})";
        QTest::newRow("total as text") << R"({"total": "150"})" << R"({"total": 150.0})";
        QTest::newRow("total as text with blanks") << R"({"total": "  150.00  "})" << R"({"total": 150.0})";
        // Blanks around a number are accepted but a thousands comma is not: "1,500" reads as 0,
        // neither as 1500 nor as an error.
        QTest::newRow("total with a thousands comma") << R"({"total": "1,500"})" << R"({"total": 0})";
        // The remaining amount is taken as sent. Computed from the others it would be 10 - 4.5 =
        // 5.5, but 99 must survive.
        QTest::newRow("paid and remaining as sent") << R"({"total": 10, "paid": "4.5", "remaining": 99})" << R"({"paid": 4.5, "remaining": 99})";
        QTest::newRow("number in its text form") << R"({"number": 1001})" << R"({"number": "1001"})";
        QTest::newRow("number as text") << R"({"number": "INV-7"})" << R"({"number": "INV-7"})";
        // A missing or null discount value reads as 0, while a text that is no number leaves the
        // optional empty, which describe shows as null.
        QTest::newRow("discount value missing") << R"({"discount_type": "fixed"})" << R"({"discountType": "fixed", "discountValue": 0})";
        QTest::newRow("discount value null") << R"({"discount_value": null})" << R"({"discountValue": 0})";
        QTest::newRow("discount value not a number") << R"({"discount_value": "abc"})" << R"({"discountValue": null})";
        QTest::newRow("discount value as text") << R"({"discount_type": "percentage", "discount_value": "7.5"})" << R"({"discountValue": 7.5})";
        // Dates stay text and are not parsed or reformatted, so the fraction and the Z come
        // through unchanged.
        QTest::newRow("created_at when date is missing") << R"({"created_at": "2024-05-01T10:00:00.000000Z"})" << R"({"date": "2024-05-01T10:00:00.000000Z"})";
        QTest::newRow("date wins, time part kept") << R"({"date": "2024-05-01T10:00:00", "created_at": "x"})" << R"({"date": "2024-05-01T10:00:00"})";
        // The line's total stays 0 because none was sent, although 3 × 1.5 is 4.5. The id in the
        // written line repeats the product id 2.
        QTest::newRow("items as the text of a list")
            << asText("items", R"([{"product_id": 2, "quantity": 3, "price": 1.5}])")
            << R"({"items": [{"id": 2, "product_id": 2, "product_name": "منتج غير معروف", "quantity": 3, "price": 1.5, "total": 0, "stock": 0, "product": null}]})";
        // A direct value of the wrong kind gives an empty list, but a text that does not hold a
        // list is an error, as the rows further down show.
        QTest::newRow("items as an object") << R"({"items": {"product_id": 2}})" << R"({"items": []})";
        QTest::newRow("items as a number") << R"({"items": 3})" << R"({"items": []})";
        // Payments are not converted: the amount "5" stays a text, and even the bare 3 stays in
        // the list.
        QTest::newRow("payments as a list, kept as received") << R"({"payments": [{"amount": "5"}, 3]})" << R"({"payments": [{"amount": "5"}, 3]})";
        QTest::newRow("payments as the text of a list") << asText("payments", R"([{"amount": 5}])") << R"({"payments": [{"amount": 5}]})";
        QTest::newRow("payments as an object") << R"({"payments": {"amount": 5}})" << R"({"payments": []})";

        // From here on the reader must throw. Ids are strict, unlike amounts: "12" is accepted as
        // a total but not as an id.
        QTest::newRow("id as text") << R"({"id": "12"})" << "error";
        QTest::newRow("id as a fraction") << R"({"id": 12.5})" << "error";
        QTest::newRow("customer id as text") << R"({"customer_id": "3"})" << "error";
        QTest::newRow("supplier id as a fraction") << R"({"supplier_id": 1.5})" << "error";
        QTest::newRow("type as a number") << R"({"type": 5})" << "error";
        QTest::newRow("status as a boolean") << R"({"status": true})" << "error";
        QTest::newRow("date as a number") << R"({"date": 20240501})" << "error";
        QTest::newRow("created_at as a number") << R"({"created_at": 20240501})" << "error";
        QTest::newRow("person's name as a number") << R"({"customer": {"name": 5}})" << "error";
        QTest::newRow("discount kind as a number") << R"({"discount_type": 1})" << "error";
        QTest::newRow("items text that is not a list") << asText("items", R"({"a": 1})") << "error";
        QTest::newRow("items text that is not JSON") << R"({"items": "not json"})" << "error";
        // The number must travel inside a text. Written directly in the input, 1e400 would make
        // the test's own json::parse throw before fromJson was reached.
        QTest::newRow("items text with a number beyond a double")
            << asText("items", R"([{"price": 1e400}])") << "error";
        // The text "5" is valid JSON, so parsing it succeeds; it fails because the result is a
        // number and not a list.
        QTest::newRow("payments text that is not a list") << R"({"payments": "5"})" << "error";
        // One bad element fails the whole invoice; the good line before it is not returned on its
        // own.
        QTest::newRow("an item that is not an object") << R"({"items": [{"product_id": 1}, 5]})" << "error";
        QTest::newRow("a line's product id as text") << R"({"items": [{"product_id": "4"}]})" << "error";
        QTest::newRow("not a map") << R"("invoice")" << "error";
    }

    void readsEveryInvoiceObject()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const json in = json::parse(input.toStdString());
        // This branch must return before the expected text is parsed, since the word error is not
        // JSON and json::parse would throw on it.
        if (expected == "error") {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, InvoiceModel::fromJson(in));
            return;
        }
        // An empty text means that everything expected was found; otherwise the text says what
        // differs and becomes the failure message.
        const QString mismatch = jsonSubsetMismatch(describe(InvoiceModel::fromJson(in)),
                                                    json::parse(expected.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void readsEveryLine_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // "error": a type error

        // A missing quantity reads as 1, while price, total and stock read as 0.
        QTest::newRow("empty line") << "{}"
            << R"({"productId": 0, "productName": "منتج غير معروف", "quantity": 1, "price": 0, "total": 0, "stock": 0, "product": "<absent>"})";
        // Values in the pivot come before the line's own, and numbers sent as text are converted:
        // quantity 3 and price 2.5, not 9 and 4.
        QTest::newRow("pivot wins")
            << R"({"pivot": {"quantity": "3", "unit_price": "2.5"}, "quantity": 9, "price": 4})"
            << R"({"quantity": 3, "price": 2.5})";
        QTest::newRow("without pivot") << R"({"quantity": 9, "price": 4})" << R"({"quantity": 9, "price": 4})";
        // A null pivot is treated like none. Among the line's own keys unit_price comes before
        // price, so 3 is read and not 4.
        QTest::newRow("null pivot") << R"({"pivot": null, "quantity": 9, "unit_price": 3, "price": 4})" << R"({"quantity": 9, "price": 3})";
        QTest::newRow("quantity cut toward zero") << R"({"quantity": "2.7"})" << R"({"quantity": 2})";
        // -2.7 becomes -2; rounding down would give -3.
        QTest::newRow("negative quantity cut toward zero") << R"({"quantity": -2.7})" << R"({"quantity": -2})";
        QTest::newRow("unparsable quantity") << R"({"quantity": "two"})" << R"({"quantity": 1})";
        // 1e300 does not fit a 64-bit integer, so the quantity falls back to 1, as it does for
        // text that is no number.
        QTest::newRow("quantity beyond 64 bits") << R"({"quantity": 1e300})" << R"({"quantity": 1})";
        QTest::newRow("total missing is 0, not quantity times price") << R"({"quantity": 2, "price": 3})" << R"({"total": 0})";
        // Only a total that is present but unreadable is worked out, here 2 × 3 = 6. The row above
        // shows that a missing one stays 0.
        QTest::newRow("unparsable total is quantity times price") << R"({"quantity": 2, "price": 3, "total": "n/a"})" << R"({"total": 6})";
        // 1e18 still fits a 64-bit quantity, but 1e18 × 1e300 is 1e318, above the largest double
        // of about 1.8e308. The total must then be 0 and not infinity.
        QTest::newRow("unparsable total whose product overflows a double is 0")
            << R"({"quantity": "1e18", "price": 1e300, "total": "n/a"})" << R"({"total": 0})";
        QTest::newRow("total as text") << R"({"total": "12.5"})" << R"({"total": 12.5})";
        QTest::newRow("product's stock wins") << R"({"stock": 5, "product": {"quantity": 12}})" << R"({"stock": 12, "product": {"quantity": 12}})";
        // A product that is present but empty still decides the stock, giving 0 instead of the
        // line's 5. The line's figure counts when there is no product or when the product's own
        // figure is unreadable.
        QTest::newRow("empty product gives stock 0") << R"({"stock": 5, "product": {}})" << R"({"stock": 0})";
        QTest::newRow("no product keeps the line's stock") << R"({"stock": 5})" << R"({"stock": 5, "product": "<absent>"})";
        // A null quantity in the product leads on to its stock key, so the text "8" is read before
        // the line's 5 is considered.
        QTest::newRow("product's stock key") << R"({"stock": 5, "product": {"quantity": null, "stock": "8"}})" << R"({"stock": 8})";
        QTest::newRow("product's unparsable stock keeps the line's") << R"({"stock": 5, "product": {"quantity": "n/a"}})" << R"({"stock": 5})";
        QTest::newRow("line stock as text") << R"({"stock": "4.9"})" << R"({"stock": 4})";
        QTest::newRow("id and name from the product")
            << R"({"product": {"id": 4, "name": "كابل"}, "name": "x", "product_name": "y"})"
            << R"({"productId": 4, "productName": "كابل"})";
        // The product id is looked up in the order product_id, product.id, id: here 2 wins over 4
        // and 6.
        QTest::newRow("product_id first") << R"({"product_id": 2, "product": {"id": 4}, "id": 6})" << R"({"productId": 2})";
        QTest::newRow("the line's own id last") << R"({"id": 6, "product_name": "شاحن"})" << R"({"productId": 6, "productName": "شاحن"})";
        QTest::newRow("product id as text") << R"({"product_id": "4"})" << "error";
        QTest::newRow("product's id as text") << R"({"product": {"id": "4"}})" << "error";
        QTest::newRow("name as a number") << R"({"name": 5})" << "error";
    }

    void readsEveryLine()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const json in = json::parse(input.toStdString());
        if (expected == "error") {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, InvoiceItem::fromJson(in));
            return;
        }
        // This overload shows productId, quantity and the other members directly, so the rows here
        // use member names where the invoice rows use the written keys.
        const QString mismatch = jsonSubsetMismatch(describe(InvoiceItem::fromJson(in)),
                                                    json::parse(expected.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void theCacheRowReadsBackEqual_data()
    {
        QTest::addColumn<QString>("input");
        // The delimiter J is needed because the payment's note ends in a bracket followed by a
        // quote, which would close a plain raw string early. The row mixes numbers and numeric
        // texts, and a line with a product with one without, so each form has to survive the round
        // trip.
        QTest::newRow("a sale with lines, payments and a discount") << R"J({
            "id": 31, "number": 1031, "type": "sale", "customer_id": 3,
            "customer": {"id": 3, "name": "سامر"}, "total": "95.00", "paid": 50, "remaining": "45",
            "status": "partial", "created_at": "2024-05-01T10:00:00",
            "items": [{"product_id": 4, "pivot": {"quantity": 2, "unit_price": "50"}, "total": "100",
                       "product": {"id": 4, "name": "كابل", "quantity": 12, "sell_price": "50.00"}},
                      {"product_name": "بلا منتج", "quantity": 1, "price": 0}],
            "payments": [{"id": 1, "amount": "50.00", "note": "دُفع بالسوري: 750,000 ل.س (سعر الصرف: 15,000)"}],
            "discount_type": "fixed", "discount_value": 5})J";
        // The person arrives under the supplier keys here, so the id and name must still be found
        // when the written row is read again.
        QTest::newRow("a purchase from a supplier") << R"({
            "id": 32, "type": "purchase", "supplier_id": 9, "supplier": {"name": "شركة"},
            "total": 10, "status": "paid", "date": "2024-06-01", "items": [], "payments": []})";
        // With no person sent, the fallback name is what gets written, and it must read back as
        // the same name.
        QTest::newRow("a purchase without a person") << R"({"id": 33, "type": "purchase"})";
    }

    void theCacheRowReadsBackEqual()
    {
        QFETCH(QString, input);
        const InvoiceModel invoice = InvoiceModel::fromJson(json::parse(input.toStdString()));
        const json row = invoice.toMap();
        // The row has exactly fourteen entries; a field added to or removed from toMap() has to be
        // reflected here.
        QCOMPARE(row.size(), std::size_t(14));
        // Lines and payments are stored as JSON text inside the row, the form that asText imitates
        // in the reader tests.
        QVERIFY(row.at("items").is_string());
        QVERIFY(row.at("payments").is_string());
        // The total must be written as a floating-point number even when it arrived as the text
        // "95.00", as the integer 10 or not at all.
        QVERIFY(row.at("total").is_number_float());
        QVERIFY(InvoiceModel::fromJson(row) == invoice);
        QVERIFY(invoice.toJson() == row);
    }

    // The note is the only record of a payment typed in pounds: the record keeps it as sent; a
    // note that is missing, null or no text reads as empty.
    void theNoteIsKept_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("note");
        QTest::newRow("pounds") << R"j({"id": 1, "note": "دُفع بالسوري: 130,000 ل.س (سعر الصرف: 13,000)"})j"
                                << "دُفع بالسوري: 130,000 ل.س (سعر الصرف: 13,000)";
        QTest::newRow("missing") << R"({"id": 1})" << "";
        QTest::newRow("null") << R"({"id": 1, "note": null})" << "";
        // A note of the wrong kind is tolerated, unlike a type, status or date, where a number or
        // boolean throws.
        QTest::newRow("a number") << R"({"id": 1, "note": 5})" << "";
    }

    void theNoteIsKept()
    {
        QFETCH(QString, input);
        QFETCH(QString, note);
        QCOMPARE(InvoiceModel::fromJson(json::parse(input.toStdString())).note, note);
    }

    // This is the one discount case that does not survive a round trip: "abc" leaves the value
    // empty, toMap() writes null, and a null is read as 0. The two invoices therefore differ,
    // which is why the case is kept out of theCacheRowReadsBackEqual.
    void anAbsentDiscountValueReadsBackAsZero()
    {
        const InvoiceModel invoice = InvoiceModel::fromJson(json{{"id", 1}, {"discount_value", "abc"}});
        QVERIFY(!invoice.discountValue.has_value());
        QVERIFY(invoice.toMap().at("discount_value").is_null());
        QCOMPARE(InvoiceModel::fromJson(invoice.toMap()).discountValue, std::optional<double>(0.0));
    }

    // The subtotal adds every line's amount (its total when above 0, else quantity × price) to
    // the cent; a line too large to count, or a sum beyond 64-bit cents, makes the whole subtotal
    // uncountable: never the other lines' sum, never a wrapped figure.
    void theSubtotalCountsEveryLineOrNone_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<qint64>("cents");  // -1: cannot be counted
        QTest::newRow("no lines") << "[]" << qint64(0);
        // The first line counts its total, 500 cents. The second has total 0, so 3 × 2.675 = 8.025
        // is used, and its 802.5 cents count as 803: 500 + 803 = 1303.
        QTest::newRow("totals and quantity × price")
            << R"([{"quantity": 2, "price": 2.5, "total": 5}, {"quantity": 3, "price": 2.675, "total": 0}])" << qint64(1303);
        QTest::newRow("one line too large to count")
            << R"([{"quantity": 1, "price": 1e300, "total": 1e300}])" << qint64(-1);
        QTest::newRow("one line too large beside two that count")
            << R"([{"quantity": 1, "price": 5, "total": 5}, {"quantity": 1, "price": 1e300, "total": 1e300},
                  {"quantity": 2, "price": 1.5, "total": 3}])" << qint64(-1);
        // With total 0 the product is used: 2000000000 × 1e13 = 2e22, far beyond 64-bit cents, so
        // the 7 of the first line is not reported either.
        QTest::newRow("a price times a quantity too large beside one that counts")
            << R"([{"quantity": 1, "price": 7, "total": 7}, {"quantity": 2000000000, "price": 1e13, "total": 0}])"
            << qint64(-1);
        // Each line is 5e18 cents and fits, as the limit is about 9.22e18, but the two together
        // are 1e19 and do not. The check has to cover the running sum as well as the single lines.
        QTest::newRow("lines that count, a sum that does not")
            << R"([{"quantity": 1, "price": 5e16, "total": 5e16}, {"quantity": 1, "price": 5e16, "total": 5e16}])"
            << qint64(-1);
    }

    void theSubtotalCountsEveryLineOrNone()
    {
        QFETCH(QString, items);
        QFETCH(qint64, cents);
        json input;
        // A mistake in a row's JSON is reported as a failure with the parser's message instead of
        // escaping from the test as an exception.
        try {
            input = json{{"id", 1}, {"type", "sale"}, {"items", json::parse(items.toStdString())},
                         {"discount_type", "percentage"}, {"discount_value", 10}};
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        InvoiceModel invoice;
        // Reading must succeed even for lines too large to count; it is the counting that gives no
        // value. The variable is declared outside because the macro wraps the statement in its own
        // block.
        QVERIFY_THROWS_NO_EXCEPTION(invoice = InvoiceModel::fromJson(input));
        // The table uses -1 for no value, which works because no row expects a negative subtotal.
        const std::optional<qint64> expected = cents < 0 ? std::nullopt : std::optional<qint64>(cents);
        QCOMPARE(invoice.subtotalCents(), expected);
        const InvoiceFigures figures = invoice.figures();
        // The figures must agree with subtotalCents(), so a caller of either one sees the same
        // missing value.
        QCOMPARE(figures.subtotalCents, expected);
        // the percentage of a subtotal that cannot be counted cannot be counted either
        QCOMPARE(figures.discountCents.has_value(), expected.has_value());
    }

    // A person's history names the person in none of its entries: each entry reads as though it
    // held {"name": <the person>} under the person's key, whatever else it names.
    void aHistoryEntryReadsAsThoughItNamedItsPerson_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("personKey");
        QTest::addColumn<QString>("expected");  // the name read, or "error"
        QTest::newRow("customer, no name") << R"({"id": 4, "type": "sale", "total": 10})" << "customer" << "سارة";
        QTest::newRow("customer, a null customer") << R"({"customer": null})" << "customer" << "سارة";
        QTest::newRow("customer, over customer_name") << R"({"customer_name": "غيره"})" << "customer" << "سارة";
        // The number in customer_name is not an error here, because the given person already
        // supplies a name and that key is not needed.
        QTest::newRow("customer, a number for customer_name")
            << R"({"customer_name": 12})" << "customer" << "سارة";
        QTest::newRow("customer, over a supplier") << R"({"supplier": {"name": "مورد"}})" << "customer" << "سارة";
        QTest::newRow("supplier, no name") << R"({"type": "purchase"})" << "supplier" << "سارة";
        // The person is placed under supplier, but customer.name is looked at first, so the
        // entry's own customer still wins.
        QTest::newRow("supplier, a customer named first")
            << R"({"type": "purchase", "customer": {"name": "زبون"}})" << "supplier" << "زبون";
        // The customer's name is checked before the supplier's is reached, so the given person
        // does not hide the type error.
        QTest::newRow("supplier, a customer's name not a text")
            << R"({"customer": {"name": 5}})" << "supplier" << "error";
        QTest::newRow("with lines")
            << R"({"items": [{"product_id": 2, "quantity": 3, "price": 1.5}]})" << "customer" << "سارة";
    }

    void aHistoryEntryReadsAsThoughItNamedItsPerson()
    {
        QFETCH(QString, input);
        QFETCH(QString, personKey);
        QFETCH(QString, expected);
        const json entry = json::parse(input.toStdString());
        const std::string key = personKey.toStdString();
        const QString person = QStringLiteral("سارة");
        // the entry as it would read had it named its person itself
        json named = entry;
        // Assigning by key replaces what the entry held there, such as the null customer, and adds
        // the key where it was missing.
        named[key] = {{"name", person.toStdString()}};
        if (expected == QStringLiteral("error")) {
            // Both ways of reading must fail alike; if just one threw, the two would no longer be
            // equivalent.
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, InvoiceModel::fromJson(entry, key, person));
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, InvoiceModel::fromJson(named));
            return;
        }
        const InvoiceModel invoice = InvoiceModel::fromJson(entry, key, person);
        QCOMPARE(invoice.customerName, expected);
        // Comparing the whole description shows that passing the person in changes nothing else,
        // such as the lines or the amounts.
        QCOMPARE(describe(invoice), describe(InvoiceModel::fromJson(named)));
    }
};

// This main creates an application object without a GUI, which is enough for a test of plain data.
// The moc include after it is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestInvoiceModel)
#include "tst_invoice_model.moc"
