/*
 * Feeds expense maps of uneven shape through Expense::fromJson and toJson and compares what comes
 * out. A data table holds the reading rules, and its expected side is compared as a subset, so a
 * row names only the keys it is about. A separate test fixes the whole row: its key count, its
 * category and that reading it back gives an equal expense. No back end or database takes part.
 */
#include "features/expenses/data/models/expense_model.h"
#include "support/json_subset.h"

#include <QtTest>

using nlohmann::json;

class TestExpenseModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAnyItemWithDefaults_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("row");  // the expected toJson() (as a subset)

        QTest::newRow("empty map") << "{}"
            << R"({"id": 0, "title": "بدون وصف", "amount": 0, "date": "", "note": null, "receipt_image": null})";
        QTest::newRow("a name but no title, id or date, amount as text")
            << R"({"name": "أجرة", "amount": "250"})" << R"({"id": 0, "title": "أجرة", "amount": 250.0, "date": ""})";
        QTest::newRow("title wins over name") << R"({"title": "كهرباء", "name": "أجرة"})" << R"({"title": "كهرباء"})";
        QTest::newRow("null title falls back to name") << R"({"title": null, "name": "أجرة"})" << R"({"title": "أجرة"})";
        QTest::newRow("title as a number") << R"({"title": 5})" << R"({"title": "5"})";
        QTest::newRow("id as a number") << R"({"id": 12})" << R"({"id": 12})";
        QTest::newRow("id as text") << R"({"id": "12"})" << R"({"id": 12})";
        // Text is read as an id only when it is a whole number: "12" gives 12, while "12.0" gives
        // 0, the same as no id.
        QTest::newRow("id as text 12.0") << R"({"id": "12.0"})" << R"({"id": 0})";
        QTest::newRow("id as the number 12.0") << R"({"id": 12.0})" << R"({"id": 0})";
        QTest::newRow("id not a number") << R"({"id": "abc"})" << R"({"id": 0})";
        QTest::newRow("amount 12.50 as text") << R"({"amount": "12.50"})" << R"({"amount": 12.5})";
        // The comma is not stripped and the text is not cut at it: "1,500" gives 0, neither 1500
        // nor 1.
        QTest::newRow("amount with a thousands comma") << R"({"amount": "1,500"})" << R"({"amount": 0})";
        QTest::newRow("date kept as text") << R"({"date": "2024-05-01T10:00:00"})" << R"({"date": "2024-05-01T10:00:00"})";
        QTest::newRow("date as a number") << R"({"date": 20240501})" << R"({"date": "20240501"})";
        QTest::newRow("note and receipt") << R"({"note": "n", "receipt_image": "https://x/r.jpg"})"
                                          << R"({"note": "n", "receipt_image": "https://x/r.jpg"})";
        QTest::newRow("null note") << R"({"note": null})" << R"({"note": null})";
    }

    void readsAnyItemWithDefaults()
    {
        QFETCH(QString, input);
        QFETCH(QString, row);
        const json out = Expense::fromJson(json::parse(input.toStdString())).toJson();
        // An empty text means that every expected key matched; otherwise it describes the
        // difference and becomes the failure message.
        const QString mismatch = jsonSubsetMismatch(out, json::parse(row.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // What a row shows online it shows offline: the category is kept with the row.
    void theRowHasSevenKeysWithTheCategoryAndReadsBackEqual()
    {
        // The J delimiter is needed because the note ends in a bracket followed by a quote, which
        // would close a plain raw string early.
        const Expense expense = Expense::fromJson(json::parse(
            R"J({"id": 3, "title": "وقود", "amount": 40, "date": "2024-01-02", "category": "نقل",
                "note": "دُفع بالسوري: 600,000 ل.س (سعر الصرف: 15,000)"})J"));
        const json row = expense.toJson();
        QCOMPARE(row.size(), std::size_t(7));
        QCOMPARE(row.at("category"), json("نقل"));
        // The input amount is the integer 40. The library compares 40 and 40.0 as equal, so the
        // stored type needs its own check.
        QVERIFY(row.at("amount").is_number_float());
        QVERIFY(Expense::fromJson(row) == expense);
    }
};

QTEST_GUILESS_MAIN(TestExpenseModel)
#include "tst_expense_model.moc"
