/*
 * Checks, table by table, how JSON values become text and how text and JSON become numbers. Qt
 * Test runs a slot once for each row that its partner with the _data suffix adds, and QFETCH
 * copies the row's columns into locals of the same names, so a column and its fetch must agree in
 * spelling and type. An empty std::optional in an expected column stands for a refusal. The text
 * rows pin which spellings count as a number, the JSON rows which kinds of value do.
 */
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"

#include <QtTest>
#include <cmath>
#include <limits>

using nlohmann::json;
// Rows travel through QVariant, so a type that Qt does not know must be declared here before
// addColumn and QFETCH can name it.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestJsonText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textForm_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole double") << json(5.0) << QStringLiteral("5.0");
        QTest::newRow("half") << json(2.5) << QStringLiteral("2.5");
        QTest::newRow("zero double") << json(0.0) << QStringLiteral("0.0");
        // Negative zero equals 0.0 in a comparison, so its sign has to be looked at apart from its
        // value for the text to keep it.
        QTest::newRow("minus zero") << json(-0.0) << QStringLiteral("-0.0");
        QTest::newRow("one tenth") << json(0.1) << QStringLiteral("0.1");
        // 0.1 + 0.2 is stored just above 0.3, and seventeen digits are what it takes to tell the
        // two apart. Rounding to fewer would read back as another double.
        QTest::newRow("sum not exact") << json(0.1 + 0.2) << QStringLiteral("0.30000000000000004");
        QTest::newRow("negative") << json(-1250.75) << QStringLiteral("-1250.75");
        // The switch to an exponent comes somewhere above 1.2345678901234568e+20 and at 1e21 at
        // the latest. Below it a whole double is written out in full with ".0" added, which keeps
        // it distinct from an integer: 5.0 gives 5.0, while 42 gives 42.
        QTest::newRow("1e21") << json(1e21) << QStringLiteral("1e+21");
        QTest::newRow("1.5e21") << json(1.5e21) << QStringLiteral("1.5e+21");
        QTest::newRow("1e20 is whole") << json(1e20) << QStringLiteral("100000000000000000000.0");
        QTest::newRow("1e15 is whole") << json(1e15) << QStringLiteral("1000000000000000.0");
        QTest::newRow("big whole") << json(123456789012.0) << QStringLiteral("123456789012.0");
        // Doubles of this size lie 16384 apart, so the places after the seventeenth digit are
        // filled with zeros instead of the digits of the exact stored value.
        QTest::newRow("beyond 2^53") << json(1.2345678901234568e+20) << QStringLiteral("123456789012345680000.0");
        // The same switch for small numbers: 0.000001 is still written out, 1e-7 is not, and the
        // exponent has no padding zero.
        QTest::newRow("millionth") << json(0.000001) << QStringLiteral("0.000001");
        QTest::newRow("1e-7") << json(1e-7) << QStringLiteral("1e-7");
        QTest::newRow("1.5e-7") << json(-1.5e-7) << QStringLiteral("-1.5e-7");
        QTest::newRow("tiny") << json(5e-324) << QStringLiteral("5e-324");
        QTest::newRow("max") << json(std::numeric_limits<double>::max()) << QStringLiteral("1.7976931348623157e+308");
        QTest::newRow("price") << json(19.99) << QStringLiteral("19.99");
        QTest::newRow("one third") << json(1.0 / 3) << QStringLiteral("0.3333333333333333");
        QTest::newRow("integer") << json(42) << QStringLiteral("42");
        QTest::newRow("negative integer") << json(-7) << QStringLiteral("-7");
        QTest::newRow("zero integer") << json(0) << QStringLiteral("0");
        // 2^53 + 1 has no double of its own, so an integer taken through a double would come out
        // as 9007199254740992.
        QTest::newRow("big integer") << json(qint64(9007199254740993LL)) << QStringLiteral("9007199254740993");
        QTest::newRow("unsigned") << json(quint64(18446744073709551615ULL)) << QStringLiteral("18446744073709551615");
        QTest::newRow("true") << json(true) << QStringLiteral("true");
        QTest::newRow("false") << json(false) << QStringLiteral("false");
        // A JSON string gives its bare content, with no quotes around it and no escapes added,
        // whereas a string inside a list keeps its quotes, as in the row "list".
        QTest::newRow("text unchanged") << json("a \"b\" \\ ت") << QStringLiteral("a \"b\" \\ ت");
        QTest::newRow("text of a number") << json("5.0") << QStringLiteral("5.0");
        QTest::newRow("empty text") << json("") << QString();
        QTest::newRow("null") << json(nullptr) << QStringLiteral("null");
        QTest::newRow("list") << json::array({1, "a"}) << QStringLiteral("[1,\"a\"]");
        // A braced list of pairs that begin with a string becomes a JSON object; json::array above
        // keeps its list an array whatever it holds.
        QTest::newRow("map") << json{{"a", 2.5}} << QStringLiteral("{\"a\":2.5}");
    }

    void textForm()
    {
        QFETCH(json, value);
        QFETCH(QString, expected);
        QCOMPARE(jsonTextForm(value), expected);
    }

    // Every double's text form reads back to the same value.
    void textFormRoundTrips()
    {
        const double samples[] = {1.0 / 3, 2.0 / 3, 1e-7, 1.5e-7, 123456.789, 9007199254740993.0,
                                  1e300, 5e-324, std::numeric_limits<double>::max(), 0.000001};
        for (double d : samples) {
            const QString textForm = jsonTextForm(json(d));
            bool ok = false;
            QCOMPARE(textForm.toDouble(&ok), d);
            QVERIFY2(ok, qPrintable(textForm));
        }
    }

    void tryParseDouble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> none;
        QTest::newRow("padded") << QStringLiteral(" 7 ") << std::optional(7.0);
        QTest::newRow("exponent") << QStringLiteral("1e3") << std::optional(1000.0);
        QTest::newRow("negative exponent") << QStringLiteral("25E-1") << std::optional(2.5);
        QTest::newRow("leading point") << QStringLiteral(".5") << std::optional(0.5);
        QTest::newRow("trailing point") << QStringLiteral("5.") << std::optional(5.0);
        QTest::newRow("plus") << QStringLiteral("+3") << std::optional(3.0);
        // Here -0 must give negative zero, while tryParseInt gives a plain 0 for the same text.
        QTest::newRow("minus zero") << QStringLiteral("-0") << std::optional(-0.0);
        QTest::newRow("decimal") << QStringLiteral("1234.50") << std::optional(1234.5);
        QTest::newRow("nan") << QStringLiteral("nan") << none;
        QTest::newRow("NaN") << QStringLiteral("NaN") << none;
        QTest::newRow("inf") << QStringLiteral("inf") << none;
        QTest::newRow("-inf") << QStringLiteral("-inf") << none;
        QTest::newRow("Infinity") << QStringLiteral("Infinity") << none;
        QTest::newRow("overflow") << QStringLiteral("1e999") << none;
        QTest::newRow("thousands comma") << QStringLiteral("1,000") << none;
        QTest::newRow("decimal comma") << QStringLiteral("2,5") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("blank") << QStringLiteral("   ") << none;
        QTest::newRow("point alone") << QStringLiteral(".") << none;
        QTest::newRow("sign alone") << QStringLiteral("-") << none;
        QTest::newRow("two signs") << QStringLiteral("+-3") << none;
        QTest::newRow("dangling exponent") << QStringLiteral("1e") << none;
        QTest::newRow("hex") << QStringLiteral("0x1A") << none;
        QTest::newRow("inner blank") << QStringLiteral("1 2") << none;
        QTest::newRow("trailing letter") << QStringLiteral("12a") << none;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢٣") << none;
    }

    void tryParseDouble()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, expected);
        // The leading :: reaches the free function, since this slot has the same name and hides
        // it.
        const std::optional<double> parsed = ::tryParseDouble(text);
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(*parsed, *expected);
            // 0.0 and -0.0 compare equal, so the sign needs a check of its own. Both optionals
            // hold a value at this point, as a mismatch would have ended the slot above.
            QCOMPARE(std::signbit(*parsed), std::signbit(*expected));
        }
    }

    void tryParseInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        QTest::newRow("padded") << QStringLiteral(" 7 ") << std::optional<qint64>(7);
        QTest::newRow("plus") << QStringLiteral("+3") << std::optional<qint64>(3);
        QTest::newRow("minus zero") << QStringLiteral("-0") << std::optional<qint64>(0);
        QTest::newRow("negative") << QStringLiteral("-12") << std::optional<qint64>(-12);
        QTest::newRow("leading zeros") << QStringLiteral("007") << std::optional<qint64>(7);
        QTest::newRow("max") << QStringLiteral("9223372036854775807")
                             << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // One more than the largest qint64: refused, not wrapped round to a negative number.
        QTest::newRow("beyond 64 bits") << QStringLiteral("9223372036854775808") << none;
        QTest::newRow("exponent") << QStringLiteral("1e3") << none;
        QTest::newRow("leading point") << QStringLiteral(".5") << none;
        QTest::newRow("trailing point") << QStringLiteral("5.") << none;
        // An integer has to be spelled as one: 5.0 is refused although its value is whole, and so
        // is 1e3.
        QTest::newRow("whole with point") << QStringLiteral("5.0") << none;
        QTest::newRow("nan") << QStringLiteral("nan") << none;
        QTest::newRow("inf") << QStringLiteral("inf") << none;
        QTest::newRow("thousands comma") << QStringLiteral("1,000") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("sign alone") << QStringLiteral("+") << none;
        QTest::newRow("hex") << QStringLiteral("0x10") << none;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << none;
    }

    void tryParseInt()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(::tryParseInt(text), expected);
    }

    void jsonNumbers_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<std::optional<double>>("asDouble");
        QTest::addColumn<std::optional<qint64>>("asInt");
        QTest::newRow("integer") << json(5) << std::optional(5.0) << std::optional<qint64>(5);
        QTest::newRow("double") << json(2.5) << std::optional(2.5) << std::optional<qint64>();
        // The kind of the JSON value decides, not its amount: 5.0 is a double and gives no
        // integer, while the text " 12 " is parsed and gives both.
        QTest::newRow("whole double") << json(5.0) << std::optional(5.0) << std::optional<qint64>();
        QTest::newRow("text") << json(" 12 ") << std::optional(12.0) << std::optional<qint64>(12);
        QTest::newRow("text decimal") << json("1250.5") << std::optional(1250.5) << std::optional<qint64>();
        QTest::newRow("text nan") << json("nan") << std::optional<double>() << std::optional<qint64>();
        QTest::newRow("null") << json(nullptr) << std::optional<double>() << std::optional<qint64>();
        QTest::newRow("bool") << json(true) << std::optional<double>() << std::optional<qint64>();
        QTest::newRow("list") << json::array({1}) << std::optional<double>() << std::optional<qint64>();
        // 2^64 - 1 is above the largest qint64, so asInt is empty; as a double it rounds to 2^64.
        QTest::newRow("huge unsigned") << json(quint64(18446744073709551615ULL))
                                       << std::optional(18446744073709551615.0) << std::optional<qint64>();
    }

    void jsonNumbers()
    {
        QFETCH(json, value);
        QFETCH(std::optional<double>, asDouble);
        QFETCH(std::optional<qint64>, asInt);
        QCOMPARE(jsonToDouble(value), asDouble);
        QCOMPARE(jsonToInt(value), asInt);
    }

    void parseAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Unlike tryParseDouble, which refuses 1,000, this parser accepts commas between
        // thousands, and text it cannot read becomes 0.0. A result of zero therefore does not tell
        // a real zero from a failure.
        QTest::newRow("thousands") << QStringLiteral("1,234.50") << 1234.5;
        QTest::newRow("plain") << QStringLiteral("3.3") << 3.3;
        QTest::newRow("unparsable") << QStringLiteral("abc") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << 0.0;
    }

    void parseAmount()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(::parseAmount(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
