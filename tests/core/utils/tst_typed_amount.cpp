// Typed amounts read as their decimal digits: cents rounded half away from zero, pounds ÷ rate
// and dollars × rate exact, and what is no number.
#include "core/utils/typed_amount.h"

#include <nlohmann/json.hpp>

#include <QtTest>

// Results are compared as whole cents or as fixed text, so no floating-point tolerance can hide an
// error of one cent.
class TestTypedAmount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In rows where `number` is false the cents are a mere filler: cents() compares them only when
    // the text was accepted.
    void cents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "50" << true << qint64(5000);
        QTest::newRow("thousands commas") << "1,500,000" << true << qint64(150000000);
        // 12.345 is 1234.5 cents, and the half goes up to 1235.
        QTest::newRow("half a cent up") << "12.345" << true << qint64(1235);
        // The double nearest to 2.675 lies slightly below it, so rounding by way of a double would
        // give 267. Working on the digits gives 268.
        QTest::newRow("binary would round down") << "2.675" << true << qint64(268);
        QTest::newRow("below half") << "0.004" << true << qint64(0);
        // Minus half a cent becomes -1. Rounding halves upwards would give 0 here.
        QTest::newRow("negative half away from zero") << "-0.005" << true << qint64(-1);
        QTest::newRow("leading point") << ".5" << true << qint64(50);
        QTest::newRow("trailing point") << "5." << true << qint64(500);
        QTest::newRow("leading zeros") << "0001234" << true << qint64(123400);
        // the widest a two-decimal JSON number carries exactly: 13 whole digits and the cents
        QTest::newRow("widest") << "9,999,999,999,999.99" << true << qint64(999999999999999);
        // One digit past the limit. It would fit a qint64 easily; the limit comes from the JSON
        // number, as a double keeps any 15 significant digits, 13 whole ones and two for the
        // cents.
        QTest::newRow("fourteen whole digits") << "12345678901234" << false << qint64(0);
        QTest::newRow("fifteen whole digits") << "123,456,789,012,345.67" << false << qint64(0);
        QTest::newRow("lone point") << "." << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        // Refused here, whereas Validators::positiveNumber accepts the exponent form.
        QTest::newRow("exponent") << "1e5" << false << qint64(0);
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("sixteen whole digits") << "1000000000000000" << false << qint64(0);
    }

    void cents()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(qint64, cents);
        const auto amount = TypedAmount::parse(text);
        QCOMPARE(bool(amount), number);
        if (amount) {
            QCOMPARE(amount->cents(), cents);
            // what is accepted goes out as the same digits (a JSON number of two decimals)
            const QString sent = QString::fromStdString(nlohmann::json(centsToDollars(cents)).dump());
            const auto received = TypedAmount::parse(sent);
            QVERIFY2(received, qPrintable(sent));
            QCOMPARE(received->cents(), cents);
        }
    }

    void poundsToDollars_data()
    {
        QTest::addColumn<QString>("pounds");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("dollars");
        QTest::newRow("even") << "1,500,000" << "15,000" << "100.00";
        QTest::newRow("small") << "900" << "300" << "3.00";
        QTest::newRow("a third, rounded") << "100" << "3" << "33.33";
        QTest::newRow("two thirds, rounded up") << "200" << "3" << "66.67";
        // 1 ÷ 8 is 0.125, so 12.5 cents, which round to 13.
        QTest::newRow("half a cent up") << "1" << "8" << "0.13";
        QTest::newRow("decimal rate") << "1000" << "12.5" << "80.00";
    }

    void poundsToDollars()
    {
        QFETCH(QString, pounds);
        QFETCH(QString, rate);
        QFETCH(QString, dollars);
        // Both parse results are used without a check, so every row must hold two valid numbers.
        // Only the division itself may report that it has no result.
        const auto cents = TypedAmount::parse(pounds)->dividedCents(*TypedAmount::parse(rate));
        QVERIFY(cents);
        QCOMPARE(centsText(*cents), dollars);
    }

    void edges()
    {
        // A zero rate yields no value instead of a division by zero.
        QVERIFY(!TypedAmount::parse(QStringLiteral("5"))->dividedCents(TypedAmount::whole(0)));
        QCOMPARE(TypedAmount::parse(QStringLiteral("20"))->multipliedWhole(*TypedAmount::parse(QStringLiteral("15"))),
                 qint64(300));
        // 0.5 × 3 is 1.5, rounded to the whole number 2.
        QCOMPARE(TypedAmount::parse(QStringLiteral("0.5"))->multipliedWhole(TypedAmount::whole(3)), qint64(2));
        // The comparison uses all the digits. Rounded to cents first, 1.0000001 would be 100 cents
        // and count as equal to 1.
        QCOMPARE(TypedAmount::parse(QStringLiteral("1.0000001"))->compare(1), 1);
        QCOMPARE(TypedAmount::parse(QStringLiteral("1.000"))->compare(1), 0);
        QCOMPARE(TypedAmount::parse(QStringLiteral("0.9"))->compare(1), -1);
        // The sign is written once in front, and the cents are padded to two digits, as 7 becoming
        // 0.07 shows below.
        QCOMPARE(centsText(-305), QStringLiteral("-3.05"));
        QCOMPARE(centsText(7), QStringLiteral("0.07"));
        // 0.125 is exact in binary, so this is a true half: 12.5 cents become 13.
        QCOMPARE(toCents(0.125), qint64(13));
        QCOMPARE(toCents(-150.75), qint64(-15075));
        QVERIFY(!toCents(std::numeric_limits<double>::infinity()));
    }
};

QTEST_MAIN(TestTypedAmount)
#include "tst_typed_amount.moc"
