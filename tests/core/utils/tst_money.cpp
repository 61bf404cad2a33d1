/*
 * Checks that money arithmetic is exact in whole cents: dollars as a double become cents, a
 * product is divided with rounding, and cents become text. Halves go away from zero on either
 * side, and a result that does not fit a qint64 comes back as an empty optional instead of a
 * wrapped number. The tables follow Qt Test's pairing of a slot with its _data partner.
 */
#include "core/utils/money.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toCentsRoundsTheDecimalFormHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << 12.0 << qint64(1200);
        // The double nearest 2.675 lies slightly below it, so rounding the stored value would give
        // 267. Its decimal form ends in exactly half a cent and gives 268.
        QTest::newRow("binary value below the half") << 2.675 << qint64(268);
        QTest::newRow("binary value below the half, negative") << -2.675 << qint64(-268);
        QTest::newRow("half a cent, negative") << -0.005 << qint64(-1);
        QTest::newRow("just below half a cent") << 0.0049 << qint64(0);
        QTest::newRow("sum with a binary error") << 0.1 + 0.2 << qint64(30);
        QTest::newRow("three times 1.10") << 1.10 * 3 << qint64(330);
        QTest::newRow("tiny") << 1e-20 << qint64(0);
        QTest::newRow("large") << 1.5e15 << qint64(150000000000000000);
    }
    void toCentsRoundsTheDecimalFormHalfAwayFromZero()
    {
        QFETCH(double, dollars);
        QFETCH(qint64, cents);
        QCOMPARE(toCents(dollars), std::optional<qint64>(cents));
    }

    void toCentsRefusesWhatCentsCannotHold_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        // 1e17 dollars are 1e19 cents, above the qint64 limit of about 9.22e18.
        QTest::newRow("beyond 64 bits") << 1e17;
        QTest::newRow("beyond 64 bits, negative") << -1e300;
    }
    void toCentsRefusesWhatCentsCannotHold()
    {
        QFETCH(double, dollars);
        QCOMPARE(toCents(dollars), std::nullopt);
    }

    void mulDivRoundsExactly_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("c");
        QTest::addColumn<qint64>("result");
        QTest::newRow("exact") << qint64(20000) << qint64(10) << qint64(100) << qint64(2000);
        QTest::newRow("half up") << qint64(1) << qint64(1) << qint64(2) << qint64(1);
        QTest::newRow("half away, negative") << qint64(-1) << qint64(1) << qint64(2) << qint64(-1);
        // 5 / -2 is -2.5, which goes away from zero to -3.
        QTest::newRow("negative divisor") << qint64(5) << qint64(1) << qint64(-2) << qint64(-3);
        // The product is 9e23, far beyond 64 bits, though the quotient fits; the multiplication
        // needs a wider intermediate.
        QTest::newRow("product beyond 64 bits") << qint64(9000000000000000) << qint64(100000000)
                                                << qint64(100000000) << qint64(9000000000000000);
    }
    void mulDivRoundsExactly()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, c);
        QFETCH(qint64, result);
        QCOMPARE(mulDivRounded(a, b, c), std::optional<qint64>(result));
    }

    void mulDivRefusesNoDivisorAndOverflow()
    {
        QCOMPARE(mulDivRounded(1, 1, 0), std::nullopt);
        QCOMPARE(mulDivRounded(std::numeric_limits<qint64>::max(), 2, 1), std::nullopt);
    }

    void centsTextHasTwoDecimals_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00");
        QTest::newRow("no separators") << qint64(125050) << QStringLiteral("1250.50");
        QTest::newRow("negative") << qint64(-1200) << QStringLiteral("-12.00");
        // -5 / 100 is 0 in integer division and loses the minus, so the sign must be written
        // separately from the dollars.
        QTest::newRow("negative below a dollar") << qint64(-5) << QStringLiteral("-0.05");
        // Its magnitude, 9223372036854775808, has no qint64, so plain negation would overflow.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                       << QStringLiteral("-92233720368547758.08");
    }
    void centsTextHasTwoDecimals()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(centsText(cents), text);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
