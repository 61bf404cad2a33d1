/*
 * Checks the money-style grouping of typed numbers on two levels: table-driven tests call the two
 * static functions directly with a text and a caret, and the other tests attach the formatter to a
 * real QLineEdit and drive it with keys or a paste. The filter step drops everything but ASCII
 * digits and points; the format step then removes surplus points, puts commas in the whole part
 * and moves the caret. The field tests show both steps working together. Each of them builds its
 * own field, so no state passes between tests.
 */
#include "core/widgets/thousands_separator_input_formatter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

class TestThousandsSeparator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with format() by the _data suffix and runs format() once for each
    // row added here.
    void format_data();
    void format();
    void filter_data();
    void filter();
    void typingIntoAField();
    void deletingOnlyASeparatorKeepsTheText();
    void pastingIntoAField();
    void programTextIsLeftAlone();
};

void TestThousandsSeparator::format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");

    // Two commas lengthen the text from 7 to 9 characters, so the caret goes from 7 to 9.
    QTest::newRow("millions") << "1234567" << 7 << "1,234,567" << 9;
    QTest::newRow("with decimals") << "1234.5" << 6 << "1,234.5" << 7;
    // Dropping the second point joins the digits around it, and the caret steps back with the
    // length: 6 + (5 - 6) = 5.
    QTest::newRow("only the first point survives") << "12.3.4" << 6 << "12.34" << 5;
    // Zeros count as digits to group; the text is not turned into a number, which would lose them.
    QTest::newRow("leading zeros grouped") << "0001234" << 7 << "0,001,234" << 9;
    QTest::newRow("leading point unchanged") << ".5" << 2 << ".5" << 2;
    QTest::newRow("lone point") << "." << 1 << "." << 1;
    QTest::newRow("cleared stays empty") << "" << 0 << "" << 0;
    QTest::newRow("three digits need no comma") << "123" << 3 << "123" << 3;
    QTest::newRow("four digits") << "1234" << 4 << "1,234" << 5;
    QTest::newRow("trailing point kept") << "1234." << 5 << "1,234." << 6;
    QTest::newRow("long with decimals") << "1234567890.123" << 14 << "1,234,567,890.123" << 17;
    QTest::newRow("digits after a leading point") << ".1234" << 5 << ".1234" << 5;
    // typing at the end of an already grouped text (the digits filter removed the commas)
    QTest::newRow("5 typed after 1,234") << "12345" << 5 << "12,345" << 6;
    // backspace right after the comma of 1,234 removed only the comma
    QTest::newRow("separator deleted") << "1234" << 1 << "1,234" << 2;
    // a second point typed into 12.3, then a digit after it
    QTest::newRow("second point") << "12.3." << 5 << "12.3" << 4;
    QTest::newRow("digit after second point") << "12.3.7" << 6 << "12.37" << 5;
    // the caret moves by the change in length, wherever it is
    QTest::newRow("typed in the middle") << "19234" << 2 << "19,234" << 3;
    QTest::newRow("caret at the start") << "51234" << 1 << "51,234" << 2;
    QTest::newRow("first digit deleted") << "234" << 0 << "234" << 0;
    // a grouped text arriving unfiltered still groups right; the caret is kept in range
    QTest::newRow("commas in the input") << ",234" << 0 << "234" << 0;
    // The old comma goes and a new one comes, so the length stays 6 and so does the caret.
    QTest::newRow("regrouped") << "1,2345" << 6 << "12,345" << 6;
}

void TestThousandsSeparator::format()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    // The first argument, the previous value, is empty in every row, so results depend on the new
    // text and caret alone.
    const TextEditValue got = ThousandsSeparatorInputFormatter::formatEditUpdate({}, {text, caret});
    QCOMPARE(got.text, expected);
    QCOMPARE(got.caret, expectedCaret);
}

void TestThousandsSeparator::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::newRow("pasted 1,2a3") << "1,2a3" << 5 << "123" << 3;
    // Of the three characters before the caret only the 1 is kept, so the caret becomes 1; here it
    // counts kept characters, unlike in format().
    QTest::newRow("caret stays on its character") << "a1b2" << 3 << "12" << 1;
    QTest::newRow("arabic digits dropped") << QString::fromUtf8("١٢3") << 3 << "3" << 1;
    QTest::newRow("minus and spaces dropped") << "-1 000.5" << 8 << "1000.5" << 6;
    QTest::newRow("nothing left") << "abc" << 2 << "" << 0;
    // Surplus points pass through this step; format() covers their removal.
    QTest::newRow("points kept") << "1.2.3" << 5 << "1.2.3" << 5;
}

void TestThousandsSeparator::filter()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    const TextEditValue got = ThousandsSeparatorInputFormatter::filterDigitsAndPoint({text, caret});
    QCOMPARE(got.text, expected);
    QCOMPARE(got.caret, expectedCaret);
}

void TestThousandsSeparator::typingIntoAField()
{
    QLineEdit field;
    ThousandsSeparatorInputFormatter::attach(&field);
    // Keys arrive one by one, so each digit after the fourth lands in a text that already has
    // commas.
    QTest::keyClicks(&field, QStringLiteral("1234567"));
    QCOMPARE(field.text(), QStringLiteral("1,234,567"));
    QCOMPARE(field.cursorPosition(), 9);
    // The x and the second point leave no trace, so the 5 and the 2 end up side by side.
    QTest::keyClicks(&field, QStringLiteral(".5x.2"));
    QCOMPARE(field.text(), QStringLiteral("1,234,567.52"));
    // clearing leaves it empty
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QString());
}

void TestThousandsSeparator::deletingOnlyASeparatorKeepsTheText()
{
    QLineEdit field;
    ThousandsSeparatorInputFormatter::attach(&field);
    QTest::keyClicks(&field, QStringLiteral("1234"));
    QCOMPARE(field.text(), QStringLiteral("1,234"));
    // Position 2 is just after the comma, so Backspace takes only the comma; regrouping restores
    // it and puts the caret back at 2.
    field.setCursorPosition(2);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QStringLiteral("1,234"));
    QCOMPARE(field.cursorPosition(), 2);
    // typing the 5 at the end
    field.setCursorPosition(5);
    QTest::keyClick(&field, Qt::Key_5);
    QCOMPARE(field.text(), QStringLiteral("12,345"));
    QCOMPARE(field.cursorPosition(), 6);
}

void TestThousandsSeparator::pastingIntoAField()
{
    QLineEdit field;
    ThousandsSeparatorInputFormatter::attach(&field);
    QApplication::clipboard()->setText(QStringLiteral("1,2a3"));
    // Reads the text back first, since a platform without a working clipboard would fail the paste
    // for reasons unrelated to the formatter.
    if (QApplication::clipboard()->text() != QLatin1String("1,2a3"))
        QSKIP("no clipboard on this platform");
    field.paste();
    QCOMPARE(field.text(), QStringLiteral("123"));
    QCOMPARE(field.cursorPosition(), 3);
}

void TestThousandsSeparator::programTextIsLeftAlone()
{
    QLineEdit field;
    ThousandsSeparatorInputFormatter::attach(&field);
    // setText() is a change by the program, not an edit by the user, so 5000 must not gain a
    // comma.
    field.setText(QStringLiteral("5000"));
    QCOMPARE(field.text(), QStringLiteral("5000"));
}

QTEST_MAIN(TestThousandsSeparator)
#include "tst_thousands_separator_input_formatter.moc"
