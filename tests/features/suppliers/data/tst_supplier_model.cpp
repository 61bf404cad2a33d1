/*
 * Pins how a supplier is read from loosely typed JSON and written back. The table test parses an
 * input, lets describe() turn the resulting model into JSON and compares that with the expected
 * document as a subset, so a row names just the fields it is about. The second test compares
 * toJson() in full and then feeds it back through fromJson().
 */
#include "features/suppliers/data/models/supplier_model.h"
#include "support/json_subset.h"

#include <QtTest>

using nlohmann::json;

namespace {

// An absent text becomes JSON null, so it stays distinct from a text that is present but empty.
json optional(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json();
}

// Built from the fields, not from toJson(), because toJson() leaves the invoices out. The keys are
// this helper's own: "contactName" here, "contact_name" in the input.
json describe(const SupplierModel &s)
{
    return json{{"id", s.id},
                {"name", s.name.toStdString()},
                {"contactName", optional(s.contactName)},
                {"phone", optional(s.phone)},
                {"address", optional(s.address)},
                {"balance", s.balance},
                {"invoices", s.invoices}};
}

} // namespace

class TestSupplierModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEverythingLeniently_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // The one row that names all seven fields, so it fixes the defaults.
        QTest::newRow("empty map") << "{}"
            << R"({"id": 0, "name": "", "contactName": null, "phone": null, "address": null, "balance": 0, "invoices": []})";
        QTest::newRow("id as a number") << R"({"id": 15})" << R"({"id": 15})";
        QTest::newRow("id as text") << R"({"id": "15"})" << R"({"id": 15})";
        QTest::newRow("id 15.0 is not whole by its text") << R"({"id": 15.0})" << R"({"id": 0})";
        QTest::newRow("id not a number") << R"({"id": "abc"})" << R"({"id": 0})";
        QTest::newRow("id a map") << R"({"id": {"v": 1}})" << R"({"id": 0})";
        QTest::newRow("balance as text") << R"({"balance": "-250.5"})" << R"({"balance": -250.5})";
        // The decimal comma fails the whole text: the result is 0, not -250.
        QTest::newRow("balance unparsable") << R"({"balance": "-250,5"})" << R"({"balance": 0})";
        QTest::newRow("balance a number") << R"({"balance": 100})" << R"({"balance": 100})";
        QTest::newRow("null name") << R"({"name": null})" << R"({"name": ""})";
        QTest::newRow("name as a number") << R"({"name": 123})" << R"({"name": "123"})";
        QTest::newRow("other texts by their text form")
            << R"({"contact_name": "أحمد", "phone": 933111, "address": true})"
            << R"({"contactName": "أحمد", "phone": "933111", "address": "true"})";
        QTest::newRow("invoices as a map") << R"({"invoices": {"id": 1}})" << R"({"invoices": []})";
        QTest::newRow("invoices as a list") << R"({"invoices": [{"id": 1}]})" << R"({"invoices": [{"id": 1}]})";
    }

    void readsEverythingLeniently()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString mismatch = jsonSubsetMismatch(
            describe(SupplierModel::fromJson(json::parse(input.toStdString()))),
            json::parse(expected.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void toJsonIsTheCacheRowAndReadsBackEqual()
    {
        const SupplierModel supplier = SupplierModel::fromJson(json::parse(
            R"({"id": "8", "name": "شركة", "contact_name": null, "phone": "011", "balance": "-5",
                "invoices": [{"id": 2}]})"));
        QCOMPARE(supplier.toJson(), json::parse(R"({"id": 8, "name": "شركة", "contact_name": null,
                                                  "phone": "011", "address": null, "balance": -5.0})"));
        // Needs its own check, since the JSON comparison above also accepts an integer -5 for
        // -5.0.
        QVERIFY(supplier.toJson().at("balance").is_number_float());
        SupplierModel expected = supplier;
        // toJson() carries no invoices, so the copy read back can match only without them.
        expected.invoices.clear();
        QVERIFY(SupplierModel::fromJson(supplier.toJson()) == expected);
    }
};

QTEST_GUILESS_MAIN(TestSupplierModel)
#include "tst_supplier_model.moc"
