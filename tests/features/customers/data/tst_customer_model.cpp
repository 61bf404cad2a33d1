/*
 * Checks how a customer is read from JSON, in the shape the back end sends or the cache row holds,
 * and how it is written back. A data table pairs an input map with the fields expected of it: the
 * input becomes a model, describe() spells that model out as JSON again, and a subset comparison
 * lets a row name just the fields it is about. Rows that expect "error" must throw JsonTypeError
 * instead. The last test sends a model through toMap() and fromJson() and compares both ends.
 */
#include "core/utils/json_type_error.h"
#include "features/customers/data/models/customer_model.h"
#include "support/json_subset.h"

#include <QtTest>

using nlohmann::json;

namespace {

// An absent text becomes a JSON null, not an empty string, so a missing phone and a blank one
// compare as different.
json optional(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json();
}

// Built field by field and not through toMap(), which leaves the invoices out.
json describe(const CustomerModel &c)
{
    return json{{"id", c.id},
                {"name", c.name.toStdString()},
                {"phone", optional(c.phone)},
                {"email", optional(c.email)},
                {"address", optional(c.address)},
                {"debt", c.debt},
                {"invoices", c.invoices}};
}

} // namespace

class TestCustomerModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheBackEndAndTheCacheRow_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // "error": a type error

        QTest::newRow("empty map") << "{}"
            << R"({"id": 0, "name": "بدون اسم", "phone": null, "email": null, "address": null, "debt": 0, "invoices": []})";
        QTest::newRow("debt as text") << R"({"debt": "12.50"})" << R"({"debt": 12.5})";
        QTest::newRow("null debt falls back to balance") << R"({"debt": null, "balance": -3})" << R"({"debt": -3.0})";
        // A debt that is present but no number ends at 0; the 5 under balance stays unused.
        QTest::newRow("unparsable debt does not fall back") << R"({"debt": "abc", "balance": 5})" << R"({"debt": 0})";
        QTest::newRow("debt with a thousands comma") << R"({"debt": "1,500"})" << R"({"debt": 0})";
        QTest::newRow("debt a boolean") << R"({"debt": true})" << R"({"debt": 0})";
        QTest::newRow("null name") << R"({"id": 3, "name": null})" << R"({"id": 3, "name": "بدون اسم"})";
        QTest::newRow("texts kept, nulls none")
            << R"({"phone": "0933 111", "email": null, "address": "حلب"})"
            << R"({"phone": "0933 111", "email": null, "address": "حلب"})";
        QTest::newRow("invoices kept raw") << R"({"invoices": [{"id": 1, "total": "5"}, 7]})"
                                           << R"({"invoices": [{"id": 1, "total": "5"}, 7]})";
        QTest::newRow("null invoices") << R"({"invoices": null})" << R"({"invoices": []})";
        // Debt puts up with a wrong type, the other fields do not: "7" is not turned into 7.
        QTest::newRow("id as text") << R"({"id": "7"})" << "error";
        QTest::newRow("id as a fraction") << R"({"id": 7.5})" << "error";
        QTest::newRow("name as a number") << R"({"name": 5})" << "error";
        QTest::newRow("phone as a number") << R"({"phone": 933111})" << "error";
        QTest::newRow("email as a list") << R"({"email": []})" << "error";
        QTest::newRow("address as a map") << R"({"address": {}})" << "error";
        QTest::newRow("invoices as a map") << R"({"invoices": {"id": 1}})" << "error";
    }

    void readsTheBackEndAndTheCacheRow()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const json in = json::parse(input.toStdString());
        if (expected == "error") {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, CustomerModel::fromJson(in));
            return;
        }
        const QString mismatch = jsonSubsetMismatch(describe(CustomerModel::fromJson(in)),
                                                    json::parse(expected.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void theCacheRowReadsBackEqualWithoutInvoices()
    {
        const CustomerModel customer = CustomerModel::fromJson(json::parse(
            R"({"id": 4, "name": "رامي", "phone": "0944", "address": null, "balance": "20.25",
                "invoices": [{"id": 1}]})"));
        // The text "20.25" under balance leaves as the number 20.25 under debt, and the email the
        // input never named is written as null.
        const json row = customer.toMap();
        QCOMPARE(row, json::parse(R"({"id": 4, "name": "رامي", "phone": "0944", "email": null,
                                     "address": null, "debt": 20.25})"));
        // The row has no key for the invoices, so they are cleared here before the rest is
        // compared.
        CustomerModel expected = customer;
        expected.invoices.clear();
        QVERIFY(CustomerModel::fromJson(row) == expected);
    }
};

QTEST_GUILESS_MAIN(TestCustomerModel)
#include "tst_customer_model.moc"
