// What the views read of a product map, and how amounts are written.
#include "core/utils/decimal_format.h"
#include "features/products/data/models/product_map.h"

#include <QtTest>

// QTest keeps the values of a data row in QVariants, so the JSON type must be known to Qt's
// meta-type system before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(nlohmann::json)

class TestProductMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.5") << 12.5 << 2 << "12.50";
        // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0.12.
        QTest::newRow("half a cent rounds up") << 0.125 << 2 << "0.13";
        // The double nearest to 2.675 lies slightly below it, so rounding the stored value would
        // give 2.67. The expected 2.68 needs rounding on the decimal digits as written; 1.005
        // below is the same case.
        QTest::newRow("2.675 as written") << 2.675 << 2 << "2.68";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("a carry") << 9.999 << 2 << "10.00";
        QTest::newRow("negative, away from zero") << -2.345 << 2 << "-2.35";
        // The value rounds to zero, and the sign must go with it: "-0.00" would be wrong.
        QTest::newRow("no minus on zero") << -0.001 << 2 << "0.00";
        // With no decimals the point is left out too, and the tie goes up to 1251 where half to
        // even would give 1250.
        QTest::newRow("whole, no decimals") << 1250.5 << 0 << "1251";
        QTest::newRow("large") << 12345678.9 << 2 << "12345678.90";
        // Short notation writes this value with an exponent, which must not end up in the text or
        // upset the rounding.
        QTest::newRow("tiny") << 1e-9 << 2 << "0.00";
    }

    void decimals()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatDecimal(value, decimals), text);
    }

    void cardTexts_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        // A price has two decimals after "$ ". A quantity has none when it is whole, so 5.0
        // becomes "5", and two otherwise, so 2.5 becomes "2.50".
        QTest::newRow("12.5 and 5.0") << nlohmann::json{{"sell_price", 12.5}, {"quantity", 5.0}} << "$ 12.50" << "5";
        QTest::newRow("texts with blanks") << nlohmann::json{{"sell_price", " 7 "}, {"quantity", "2.5"}} << "$ 7.00"
                                           << "2.50";
        QTest::newRow("nothing") << nlohmann::json::object() << "$ 0.00" << "0";
        QTest::newRow("no numbers") << nlohmann::json{{"sell_price", "abc"}, {"quantity", "كثير"}} << "$ 0.00" << "0";
        QTest::newRow("stock when no quantity") << nlohmann::json{{"stock", 7}} << "$ 0.00" << "7";
        // Null counts as missing, so stock is read instead, here from a text. A quantity of 0, two
        // rows down, is a value and stock is ignored.
        QTest::newRow("stock when quantity is null") << nlohmann::json{{"quantity", nullptr}, {"stock", "3"}}
                                                     << "$ 0.00" << "3";
        QTest::newRow("quantity wins over stock") << nlohmann::json{{"quantity", 0}, {"stock", 9}} << "$ 0.00" << "0";
        QTest::newRow("no nan") << nlohmann::json{{"sell_price", "nan"}, {"quantity", "inf"}} << "$ 0.00" << "0";
    }

    void cardTexts()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QCOMPARE(ProductMap::cardPriceText(product), price);
        QCOMPARE(ProductMap::cardQuantityText(product), quantity);
    }

    void readers_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<qint64>("id");           // -1: none
        QTest::addColumn<qint64>("categoryId");   // -1: none
        QTest::addColumn<QString>("categoryName"); // "<none>"
        QTest::newRow("all there") << nlohmann::json{{"id", 4}, {"category", {{"id", 2}, {"name", "مشروبات"}}}}
                                   << qint64(4) << qint64(2) << "مشروبات";
        QTest::newRow("id as digits") << nlohmann::json{{"id", "12"}, {"category_id", 3}} << qint64(12) << qint64(3)
                                      << "<none>";
        // The whole text must be a number: reading the leading 12 and dropping the "a" would point
        // at another product. In the same way 1.5 below is refused, not cut to 1.
        QTest::newRow("id not whole") << nlohmann::json{{"id", "12a"}} << qint64(-1) << qint64(-1) << "<none>";
        QTest::newRow("id a fraction") << nlohmann::json{{"id", 1.5}} << qint64(-1) << qint64(-1) << "<none>";
        // A category that is present but not a map gives no id, even with category_id 5 beside it.
        // The fallback to category_id applies when category is missing or null.
        QTest::newRow("category a text") << nlohmann::json{{"category", "عام"}, {"category_id", 5}} << qint64(-1)
                                         << qint64(-1) << "<none>";
        QTest::newRow("category null: category_id") << nlohmann::json{{"category", nullptr}, {"category_id", "6"}}
                                                    << qint64(-1) << qint64(6) << "<none>";
        QTest::newRow("category id as text") << nlohmann::json{{"category", {{"id", "9"}}}} << qint64(-1) << qint64(9)
                                             << "<none>";
        // nlohmann's value() throws on anything but an object, so the readers have to cope with an
        // array before looking up a key.
        QTest::newRow("not a map at all") << nlohmann::json::array({1}) << qint64(-1) << qint64(-1) << "<none>";
    }

    void readers()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(qint64, id);
        QFETCH(qint64, categoryId);
        QFETCH(QString, categoryName);
        // A missing value is turned into the column's marker, so one comparison covers both
        // outcomes; no row may therefore use -1 as a real id.
        QCOMPARE(ProductMap::id(product).value_or(-1), id);
        QCOMPARE(ProductMap::categoryId(product).value_or(-1), categoryId);
        QCOMPARE(ProductMap::categoryName(product).value_or(QStringLiteral("<none>")), categoryName);
    }
};

QTEST_MAIN(TestProductMap)
#include "tst_product_map.moc"
