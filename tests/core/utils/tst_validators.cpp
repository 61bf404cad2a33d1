/*
 * Checks the form validators and the functions that pull lists, totals and row counts out of JSON
 * replies of varying shape. Each table function fills rows of input and expected result, and the
 * slot of the same name without _data runs once per row. The validators return an error message or
 * nothing, so an empty result means the input is accepted. The extractors never fail on an odd
 * shape: they fall back to an empty list, 0.0 or no count. Several rows hold two candidates at
 * once, and these fix which one wins.
 */
#include "core/utils/data_extractor.h"
#include "core/utils/validators.h"

#include <QtTest>

using nlohmann::json;
// Qt Test keeps the table columns as meta types, so both types have to be declared before a column
// or QFETCH uses them.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const QString phoneMessage = QStringLiteral("رقم الهاتف غير صالح");
const QString numberMessage = QStringLiteral("الرجاء إدخال رقم صحيح");
// Serves in two roles: as input it is a value that is absent, as expected result it means there is
// no error.
const std::optional<QString> none;
// Gives a present value even for "", which keeps the rows for empty text apart from those for no
// value. Decoding as UTF-8 is what lets the Arabic text and the no-break space through.
std::optional<QString> text(const char *s) { return QString::fromUtf8(s); }
} // namespace

class TestValidators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void required_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        // The field's name followed by the word for "required". The slot passes the name alone, so
        // the validator has to put the sentence together.
        const std::optional<QString> message = QStringLiteral("الاسم مطلوب");
        QTest::newRow("none") << none << message;
        QTest::newRow("empty") << text("") << message;
        QTest::newRow("three blanks") << text("   ") << message;
        QTest::newRow("tab and newline") << text("\t\n") << message;
        // Blank is meant in the Unicode sense: a check for ASCII blanks alone would let this one
        // through.
        QTest::newRow("no-break space") << text("\u00a0") << message;
        QTest::newRow("one letter") << text("a") << none;
        QTest::newRow("padded word") << text("  أحمد ") << none;
        QTest::newRow("zero") << text("0") << none;
    }

    void required()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Validators::required(value, QStringLiteral("الاسم")), expected);
    }

    // The rule is a length of 7 to 15 characters after trimming. Absent or blank input passes, so
    // a mandatory phone field needs required() as well.
    void phone_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("none") << none << none;
        QTest::newRow("empty") << text("") << none;
        QTest::newRow("blank") << text("   ") << none;
        QTest::newRow("seven digits padded") << text(" 0991234 ") << none;
        QTest::newRow("six digits") << text("099123") << std::optional(phoneMessage);
        // Nine characters as typed but six once trimmed, so the length has to be taken after
        // trimming.
        QTest::newRow("six digits padded to nine") << text(" 099123  ") << std::optional(phoneMessage);
        // The plus sign counts: with 14 digits it makes exactly 15. The next row has one digit
        // more and is refused.
        QTest::newRow("fifteen") << text("+96399123456789") << none;
        QTest::newRow("sixteen") << text("+963991234567890") << std::optional(phoneMessage);
        // Seven characters, and the length is all that is checked.
        QTest::newRow("letters and blanks count") << text("abc def") << none;
        // Ten characters but twenty bytes in UTF-8. Counting bytes would refuse it.
        QTest::newRow("arabic digits") << text("٠٩٩١٢٣٤٥٦٧") << none;
        QTest::newRow("one char") << text("1") << std::optional(phoneMessage);
    }

    void phone()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Validators::phone(value), expected);
    }

    // Zero is accepted, and so is "-0", which is not less than zero. Whatever is not a finite
    // number in plain notation gets the same message as a negative one.
    void positiveNumber_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> bad = numberMessage;
        QTest::newRow("none") << none << none;
        QTest::newRow("empty") << text("") << none;
        QTest::newRow("blank") << text("  ") << none;
        QTest::newRow("zero") << text("0") << none;
        QTest::newRow("minus zero") << text("-0") << none;
        QTest::newRow("minus one") << text("-1") << bad;
        QTest::newRow("tiny negative") << text("-0.0001") << bad;
        QTest::newRow("letters") << text("abc") << bad;
        QTest::newRow("two and a half") << text("2.5") << none;
        QTest::newRow("padded") << text(" 12 ") << none;
        // Grouping commas are refused here, although TypedAmount::parse reads "1,500,000". Text
        // accepted by one is not always accepted by the other.
        QTest::newRow("thousands comma") << text("1,000") << bad;
        QTest::newRow("decimal comma") << text("2,5") << bad;
        QTest::newRow("exponent") << text("1e3") << none;
        QTest::newRow("leading point") << text(".5") << none;
        QTest::newRow("trailing point") << text("5.") << none;
        QTest::newRow("plus sign") << text("+3") << none;
        QTest::newRow("nan") << text("nan") << bad;
        QTest::newRow("NaN") << text("NaN") << bad;
        QTest::newRow("inf") << text("inf") << bad;
        QTest::newRow("Infinity") << text("Infinity") << bad;
        // Well formed, but beyond the range of a double, so it counts as no number, like the
        // infinities above.
        QTest::newRow("overflow") << text("1e400") << bad;
        QTest::newRow("hex") << text("0x10") << bad;
        QTest::newRow("two points") << text("1.2.3") << bad;
        // The same kind of digits passes phone(), which only counts characters. Here they would
        // have to be read as a value.
        QTest::newRow("arabic digits") << text("١٢") << bad;
        QTest::newRow("inner blank") << text("1 000") << bad;
    }

    void positiveNumber()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Validators::positiveNumber(value), expected);
    }

    // The rows fix the order of the search. A list given directly is returned as it is, and a list
    // under "data" beats one under "suppliers". A list nested as "data" inside one of the known
    // keys comes before the plain lists, and those are tried as suppliers, customers, products.
    void safeExtractList_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<json>("expected");
        // Where a row holds both, `a` is the list that must win and `b` the decoy.
        const json a = json::array({"a"});
        const json b = json::array({"b"});
        const json empty = json::array();
        QTest::newRow("null") << json(nullptr) << empty;
        // A string that looks like a list is not parsed.
        QTest::newRow("text") << json("[1,2]") << empty;
        QTest::newRow("number") << json(3) << empty;
        QTest::newRow("bool") << json(true) << empty;
        // Lists are spelled with json::array because the library turns a brace list of pairs that
        // start with a string into an object.
        QTest::newRow("list itself") << json::array({1, 2}) << json::array({1, 2});
        QTest::newRow("empty list") << json::array() << empty;
        QTest::newRow("empty map") << json::object() << empty;
        QTest::newRow("data list") << json{{"data", a}, {"suppliers", b}} << a;
        QTest::newRow("suppliers.data before customers.data")
            << json{{"customers", {{"data", b}}}, {"suppliers", {{"data", a}}}} << a;
        QTest::newRow("customers.data") << json{{"customers", {{"data", a}}}, {"products", b}} << a;
        QTest::newRow("data.data before suppliers list")
            << json{{"data", {{"data", a}}}, {"suppliers", b}} << a;
        QTest::newRow("products.data") << json{{"products", {{"data", a}}}, {"customers", b}} << a;
        QTest::newRow("suppliers list") << json{{"suppliers", a}, {"customers", b}} << a;
        QTest::newRow("customers list") << json{{"customers", a}, {"products", b}} << a;
        QTest::newRow("products list") << json{{"products", a}} << a;
        QTest::newRow("data not a list, nothing else") << json{{"data", "x"}} << empty;
        // The inner "data" is 5 and not a list, so the search goes on and reaches products.
        QTest::newRow("data map without list") << json{{"data", {{"data", 5}}}, {"products", a}} << a;
        QTest::newRow("suppliers map without data") << json{{"suppliers", {{"rows", a}}}} << empty;
        QTest::newRow("other keys only") << json{{"items", a}} << empty;
    }

    void safeExtractList()
    {
        QFETCH(json, value);
        QFETCH(json, expected);
        // The leading :: is needed: inside the class the plain name means this slot and hides the
        // function under test.
        QCOMPARE(::safeExtractList(value).dump(), expected.dump());
    }

    // Comparing addresses shows that the result refers into the caller's JSON. It is therefore
    // valid only as long as that JSON lives and is not changed.
    void safeExtractListReturnsTheInnerListNotACopy()
    {
        const json body = {{"data", {{"data", json::array({1, 2, 3})}}}, {"suppliers", json::array()}};
        QCOMPARE(&::safeExtractList(body), &body["data"]["data"]);
        const json list = json::array({1});
        QCOMPARE(&::safeExtractList(list), &list);
        // Every fallback is the same shared empty list, and it stays empty.
        const json textValue = "x";
        const json nullValue = nullptr;
        QCOMPARE(&::safeExtractList(textValue), &::safeExtractList(nullValue));
        QVERIFY(::safeExtractList(nullValue).is_array());
        QVERIFY(::safeExtractList(nullValue).empty());
    }

    // "total_debts" decides as soon as it is there and not null, even if it turns out unusable.
    // Only when it is absent or null does "total_suppliers" get its turn.
    void extractTotal_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("debts as text") << json{{"total_debts", "1250.5"}} << 1250.5;
        QTest::newRow("debts null, suppliers number") << json{{"total_debts", nullptr}, {"total_suppliers", 300}} << 300.0;
        QTest::newRow("debts absent, suppliers text") << json{{"total_suppliers", " 12.25 "}} << 12.25;
        QTest::newRow("debts number wins") << json{{"total_debts", 7.5}, {"total_suppliers", 300}} << 7.5;
        QTest::newRow("debts integer") << json{{"total_debts", 42}} << 42.0;
        QTest::newRow("debts zero does not fall through") << json{{"total_debts", 0}, {"total_suppliers", 9}} << 0.0;
        // Gives 0 and not 9: text that is no number does not fall through to the second key.
        QTest::newRow("debts not a number") << json{{"total_debts", "abc"}, {"total_suppliers", 9}} << 0.0;
        QTest::newRow("debts with comma") << json{{"total_debts", "1,250.5"}} << 0.0;
        QTest::newRow("debts nan") << json{{"total_debts", "nan"}} << 0.0;
        // A JSON true is not taken for 1.
        QTest::newRow("debts bool") << json{{"total_debts", true}} << 0.0;
        QTest::newRow("debts list") << json{{"total_debts", json::array({1})}} << 0.0;
        QTest::newRow("negative") << json{{"total_debts", "-3.5"}} << -3.5;
        QTest::newRow("neither") << json{{"total", 5}} << 0.0;
        QTest::newRow("both null") << json{{"total_debts", nullptr}, {"total_suppliers", nullptr}} << 0.0;
        QTest::newRow("a list") << json::array({json{{"total_debts", 5}}}) << 0.0;
        QTest::newRow("null") << json(nullptr) << 0.0;
        QTest::newRow("a text") << json("5") << 0.0;
        QTest::newRow("a number") << json(5) << 0.0;
    }

    void extractTotal()
    {
        QFETCH(json, value);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, but against an expected 0.0 that
        // leaves no room at all.
        QCOMPARE(::extractTotal(value), expected);
    }

    // How many rows the whole list holds, as the reply says: the report's own count, else the
    // page's meta; nothing when the reply says nothing usable.
    void extractCount_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<qint64>("expected");  // -1: nothing
        // Its total of 29 is the only figure that may come out. The page numbers beside it differ,
        // so picking the wrong field shows.
        const json meta = {{"current_page", 1}, {"last_page", 3}, {"per_page", 10}, {"total", 29}};
        QTest::newRow("customers' count") << json{{"customers", {{"data", json::array()}}}, {"customers_count", 29}} << qint64(29);
        QTest::newRow("suppliers' count") << json{{"suppliers_count", 5}} << qint64(5);
        // The two figures differ on purpose, 29 against 30, to show which source was used.
        QTest::newRow("the report's count before the meta")
            << json{{"customers", {{"data", json::array()}, {"meta", {{"total", 30}}}}}, {"customers_count", 29}} << qint64(29);
        QTest::newRow("a page's meta") << json{{"data", json::array()}, {"meta", meta}} << qint64(29);
        QTest::newRow("the list's meta") << json{{"customers", {{"data", json::array()}, {"meta", meta}}}} << qint64(29);
        QTest::newRow("nested under data") << json{{"data", {{"data", json::array()}, {"meta", meta}}}} << qint64(29);
        QTest::newRow("a whole number written 29.0") << json{{"customers_count", 29.0}} << qint64(29);
        QTest::newRow("as text") << json{{"customers_count", "29"}} << qint64(29);
        // Zero is a real count, which is why the marker for "nothing" has to be a negative number.
        QTest::newRow("zero") << json{{"meta", {{"total", 0}}}} << qint64(0);
        // Unlike extractTotal(), an unusable first value does fall through here: 2.5 is passed
        // over and the meta gives 29.
        QTest::newRow("a fraction is no count, the meta is") << json{{"customers_count", 2.5}, {"meta", meta}} << qint64(29);
        QTest::newRow("negative") << json{{"customers_count", -1}} << qint64(-1);
        QTest::newRow("null") << json{{"customers_count", nullptr}} << qint64(-1);
        QTest::newRow("no count") << json{{"data", json::array()}, {"total_debts", 50}} << qint64(-1);
        QTest::newRow("a list") << json::array({json{{"customers_count", 3}}}) << qint64(-1);
        QTest::newRow("nothing") << json(nullptr) << qint64(-1);
    }

    void extractCount()
    {
        QFETCH(json, value);
        QFETCH(qint64, expected);
        QCOMPARE(::extractCount(value).value_or(-1), expected);
    }
};

QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
