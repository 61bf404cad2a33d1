/*
 * Checks how a category is read from JSON and written back, as plain data without a window or a
 * back end. Each table row is parsed, turned into a model and described as JSON again, then
 * compared with the row's expected values, or it must raise JsonTypeError. A separate test sends
 * one model through its cache form and back.
 */
#include "core/utils/json_type_error.h"
#include "features/categories/data/models/category_model.h"
#include "support/json_subset.h"

#include <QtTest>

using nlohmann::json;

namespace {

// Writes the count as "productsCount", unlike the "products_count" of the input, so expected
// values cannot be mistaken for input.
json describe(const CategoryModel &c)
{
    return json{{"id", c.id}, {"name", c.name.toStdString()}, {"productsCount", c.productsCount}};
}

} // namespace

class TestCategoryModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheBackEndAndTheCacheRow_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // "error": a type error

        QTest::newRow("null name, count as text") << R"({"id": 5, "name": null, "products_count": "7"})"
                                                  << R"({"id": 5, "name": "بدون اسم", "productsCount": 7})";
        QTest::newRow("empty map") << "{}" << R"({"id": 0, "name": "بدون اسم", "productsCount": 0})";
        QTest::newRow("null id") << R"({"id": null, "name": "أدوات"})" << R"({"id": 0, "name": "أدوات"})";
        QTest::newRow("count as a number") << R"({"products_count": 12})" << R"({"productsCount": 12})";
        QTest::newRow("count 3.5") << R"({"products_count": 3.5})" << R"({"productsCount": 0})";
        // A count that is neither an integer nor the text of one becomes 0 without an error; even
        // 3.0 is refused for being a fraction in form.
        QTest::newRow("count 3.0 (text form 3.0)") << R"({"products_count": 3.0})" << R"({"productsCount": 0})";
        QTest::newRow("count not a whole number text") << R"({"products_count": "7 items"})" << R"({"productsCount": 0})";
        QTest::newRow("count a boolean") << R"({"products_count": true})" << R"({"productsCount": 0})";
        // Id and name are strict: null or absent gives a default, but a wrong type throws.
        QTest::newRow("id as text") << R"({"id": "5"})" << "error";
        QTest::newRow("id as a fraction") << R"({"id": 5.0})" << "error";
        QTest::newRow("name as a number") << R"({"name": 12})" << "error";
        QTest::newRow("name as a list") << R"({"name": ["a"]})" << "error";
        QTest::newRow("not a map") << R"([1])" << "error";
    }

    void readsTheBackEndAndTheCacheRow()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const json in = json::parse(input.toStdString());
        if (expected == "error") {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, CategoryModel::fromJson(in));
            return;
        }
        const CategoryModel category = CategoryModel::fromJson(in);
        // Only keys named in the row are compared, so a row may leave out what it does not
        // concern.
        const QString mismatch = jsonSubsetMismatch(describe(category), json::parse(expected.toStdString()));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void theCacheRowReadsBackEqual()
    {
        const CategoryModel category =
            CategoryModel::fromJson(json{{"id", 9}, {"name", "منظفات"}, {"products_count", "4"}});
        // The count went in as the text "4" and must come out as a number. The extra parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(category.toMap(), (json{{"id", 9}, {"name", "منظفات"}, {"products_count", 4}}));
        QVERIFY(CategoryModel::fromJson(category.toMap()) == category);
    }
};

// Needs no display, since only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestCategoryModel)
#include "tst_category_model.moc"
