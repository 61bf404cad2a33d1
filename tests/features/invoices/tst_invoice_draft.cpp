#include "core/utils/number_parse.h"
#include "core/utils/typed_amount.h"
#include "features/invoices/presentation/bloc/invoice_draft.h"

#include <QtTest>

using nlohmann::json;

namespace {

json product(qint64 id, json quantity, json sell = 10.0, json buy = 6.0)
{
    return {{"id", id}, {"name", "منتج " + std::to_string(id)}, {"quantity", quantity},
            {"sell_price", sell}, {"buy_price", buy}};
}

// A stored sale: product 7 three times (its product object holds 2 on hand), product 9 once
// without a product object, a 10 % discount, 5 paid.
InvoiceModel storedSale()
{
    return InvoiceModel::fromJson(json{
        {"id", 41}, {"type", "sale"}, {"customer_id", 3}, {"customer", {{"name", "زبون قديم"}}},
        {"total", 99.0}, {"paid", 5}, {"date", "2026-03-01T09:30:00"}, {"discount_type", "percentage"},
        {"discount_value", 10},
        {"items", json::array({{{"product_id", 7}, {"product_name", "سكر"}, {"quantity", 3}, {"price", 2.5},
                                {"product", {{"id", 7}, {"quantity", 2}}}},
                               {{"product_id", 9}, {"product_name", "شاي"}, {"quantity", 1}, {"price", 4}}})}});
}

} // namespace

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
        QTest::newRow("sale") << "sale" << true << "sell_price" << true << true << true << false;
        QTest::newRow("sale_return") << "sale_return" << true << "sell_price" << false << false << false << true;
        QTest::newRow("purchase") << "purchase" << false << "buy_price" << false << false << false << false;
        QTest::newRow("purchase_return") << "purchase_return" << false << "buy_price" << false << false << false << true;
    }
    void theTypeDecidesPersonPriceCapDiscountAndFirstRequest()
    {
        QFETCH(QString, type);
        const InvoiceDraft::TypeRules rules = InvoiceDraft::rulesFor(type);
        QTEST(rules.customers, "customers");
        QTEST(QString::fromLatin1(rules.priceKey), "priceKey");
        QTEST(rules.stockCap, "cap");
        QTEST(rules.discount, "discount");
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
        QCOMPARE(sale.addProduct(product(1, 2)).kind, InvoiceDraft::AddOutcome::Kind::added);
        QCOMPARE(sale.addProduct(product(1, 2)).kind, InvoiceDraft::AddOutcome::Kind::raised);
        const InvoiceDraft::AddOutcome third = sale.addProduct(product(1, 2));
        QCOMPARE(third.kind, InvoiceDraft::AddOutcome::Kind::refused);
        QCOMPARE(third.message, QStringLiteral("عذراً، الحد الأقصى هو 2 فقط"));
        QCOMPARE(sale.cart().size(), std::size_t(1));
        QCOMPARE(sale.cart().front().quantity, 2);
        QCOMPARE(sale.cart().front().stock, 2);

        InvoiceDraft purchase(QStringLiteral("purchase"));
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

    void aProductMapIsReadLeniently()
    {
        InvoiceDraft draft(QStringLiteral("sale_return"));
        draft.addProduct(json{{"quantity", "7.9"}, {"price", "4"}});
        const CartEntry &e = draft.cart().front();
        QCOMPARE(e.productId, 0);
        QCOMPARE(e.name, QStringLiteral("غير معروف"));
        QCOMPARE(e.stock, 7);
        QCOMPARE(e.price, 4.0);  // "sell_price" missing: "price"
        QCOMPARE(InvoiceDraft::productPrice(json{{"sell_price", "abc"}, {"price", 4}}, QStringLiteral("sale")), 0.0);
        QCOMPARE(InvoiceDraft::productPrice(json{{"buy_price", nullptr}, {"price", "3.5"}}, QStringLiteral("purchase")), 3.5);
    }

    // An edited sale: a line's limit is the product's stock now plus its quantity on the invoice
    // as opened; a line without a product object gets its own quantity.
    void theLimitsWhenEditing()
    {
        InvoiceDraft draft(QStringLiteral("purchase"), storedSale());
        QCOMPARE(draft.type(), QStringLiteral("sale"));  // the invoice's own type
        QVERIFY(draft.isEditMode());
        QCOMPARE(draft.personId(), std::optional<qint64>(3));
        QCOMPARE(draft.personName(), std::optional<QString>(QStringLiteral("زبون قديم")));
        QCOMPARE(draft.cart().size(), std::size_t(2));
        QCOMPARE(draft.cart()[0].stock, 5);
        QCOMPARE(draft.cart()[1].stock, 1);
        QCOMPARE(draft.paidText(), QStringLiteral("5.00"));
        QCOMPARE(draft.discountType(), QStringLiteral("percentage"));
        QCOMPARE(draft.discountText(), QStringLiteral("10.0"));
        // recomputed, not the stored 99: 3 × 2.5 + 4 = 11.50 less 10 %
        QCOMPARE(draft.subtotalCents(), 1150);
        QCOMPARE(draft.totalCents(), 1035);

        // the product now has 2 on hand and the invoice held 3: up to 5
        draft.addProduct(product(7, 2));
        draft.addProduct(product(7, 2));
        QCOMPARE(draft.cart()[0].quantity, 5);
        QCOMPARE(draft.addProduct(product(7, 2)).message, QStringLiteral("عذراً، الحد الأقصى هو 5 فقط"));
        QVERIFY(!draft.setQuantity(draft.cart()[0].key, 6));
        QVERIFY(draft.setQuantity(draft.cart()[0].key, 4));
        // out of stock now: refused for a new line even though the invoice held some before
        draft.remove(draft.cart()[1].key);
        QCOMPARE(draft.addProduct(product(9, 0)).kind, InvoiceDraft::AddOutcome::Kind::refused);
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
        QVERIFY(draft.setPrice(draft.cart()[1].key, 2.0));
        QCOMPARE(draft.cart()[0].price, 1.0);
        QVERIFY(draft.remove(draft.cart()[0].key));
        QCOMPARE(draft.cart().front().quantity, 2);
    }

    void discounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("overLimit");
        // subtotal 3 × 3.30 = 9.90
        QTest::newRow("none") << "fixed" << "" << qint64(990) << false;
        QTest::newRow("fixed") << "fixed" << "1.5" << qint64(840) << false;
        QTest::newRow("fixed above the subtotal") << "fixed" << "1,000" << qint64(0) << false;
        QTest::newRow("percent") << "percentage" << "12.5" << qint64(866) << false;  // 1.2375 off
        QTest::newRow("100 %") << "percentage" << "100" << qint64(0) << false;
        QTest::newRow("150 %") << "percentage" << "150" << qint64(990) << true;
        QTest::newRow("unreadable") << "percentage" << "abc" << qint64(990) << false;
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
        QCOMPARE(draft.subtotalCents(), 990);
        QTEST(draft.totalCents(), "total");
        QTEST(draft.discountOverLimit(), "overLimit");
        draft.choosePerson(1, QStringLiteral("x"));
        QFETCH(bool, overLimit);
        QCOMPARE(draft.saveRefusal(), overLimit ? std::optional<QString>(QStringLiteral("نسبة الحسم لا يمكن أن تتجاوز 100%"))
                                                : std::nullopt);
        const InvoiceSubmission s = draft.submission();
        QCOMPARE(s.total, centsToDollars(draft.totalCents()));
        const bool discounted = !overLimit && parseAmount(text) > 0;
        QCOMPARE(s.discountType, discounted ? std::optional<QString>(kind) : std::nullopt);
        QCOMPARE(s.discountValue, parseAmount(text));
    }

    void otherTypesTakeNoDiscount()
    {
        InvoiceDraft draft(QStringLiteral("sale_return"));
        draft.addProduct(product(1, 1, 10));
        draft.setDiscountType(QStringLiteral("fixed"));
        draft.setDiscountText(QStringLiteral("5"));
        QCOMPARE(draft.totalCents(), 1000);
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
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(InvoiceDraft::poundsIncompleteMessage()));
        draft.setPoundsText(QStringLiteral("100,000"));
        QCOMPARE(draft.paidCents(), 300);  // no rate yet: the last amount stays
        draft.setRateText(QStringLiteral("1"));
        QCOMPARE(draft.paidCents(), 300);
        QVERIFY(draft.saveRefusal());      // a rate of 1 is no rate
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
        QCOMPARE(draft.paidCents(), 769);
        draft.setPoundsText(QString());
        QCOMPARE(draft.saveRefusal(), std::optional<QString>(InvoiceDraft::poundsIncompleteMessage()));
        QCOMPARE(draft.noteText(), QStringLiteral("دُفع بالسوري:  ل.س (سعر الصرف: 13,000)"));
    }

    // Checked at the cent: what the paid field shows against the total shown.
    void overPaymentIsRefused_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<bool>("refused");
        QTest::newRow("equal") << "9.90" << false;
        QTest::newRow("sub-cent above") << "9.9009" << false;
        QTest::newRow("a cent above") << "9.91" << true;
        QTest::newRow("empty") << "" << false;
    }
    void overPaymentIsRefused()
    {
        QFETCH(QString, paid);
        QFETCH(bool, refused);
        InvoiceDraft draft(QStringLiteral("purchase"));
        draft.addProduct(product(1, 0, 0, "3.30"));
        draft.setQuantity(draft.cart().front().key, 3);
        draft.choosePerson(1, QStringLiteral("x"));
        draft.setPaidText(paid);
        QCOMPARE(draft.saveRefusal(), refused ? std::optional<QString>(QStringLiteral("المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة"))
                                              : std::nullopt);
    }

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
        draft.addProduct(product(1, 0, 9, "2.5"));
        draft.setPrice(draft.cart()[1].key, 0.5);
        const InvoiceSubmission s = draft.submission(QDate(2026, 4, 9));
        QCOMPARE(s.invoiceId, std::nullopt);
        QCOMPARE(s.personId, 8);
        QCOMPARE(s.type, QStringLiteral("purchase_return"));
        QCOMPARE(s.date, QStringLiteral("2026-04-09"));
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
        const InvoiceSubmission s = draft.submission(QDate(2030, 1, 1));
        QCOMPARE(s.invoiceId, std::optional<qint64>(41));
        QCOMPARE(s.date, QStringLiteral("2026-03-01T09:30:00"));
        QCOMPARE(s.type, QStringLiteral("sale"));
        QCOMPARE(s.personId, 3);
        QCOMPARE(s.total, 10.35);
        QCOMPARE(s.paid, 5.0);
        QCOMPARE(s.discountType, std::optional<QString>(QStringLiteral("percentage")));
        QCOMPARE(s.discountValue, 10.0);
    }
};

QTEST_GUILESS_MAIN(TestInvoiceDraft)
#include "tst_invoice_draft.moc"
