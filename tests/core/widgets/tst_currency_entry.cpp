/*
 * Drives the two-way currency choice and the pair of amount fields as a user would, with clicks
 * and key strokes, and reads the result back from the widgets. One set-up installs the theme and
 * the screen scale for the whole run; after it the tests share nothing, as each builds its own
 * widget on the stack. The toggle tests separate reporting a tap from changing the choice, and the
 * row tests cover grouping of digits and right-to-left placement.
 */
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/syp_input_row.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestCurrencyEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void toggleCallsBackForEitherChoice();
    void toggleChangesOnlyWhenTheCallerSaysSo();
    void dollarsFirstInReadingOrder();
    void theFontDrawsTheLabelsEmoji();
    void sypRowGroupsBothFields();
    void sypRowOrderAndLabels();
};

void TestCurrencyEntry::initTestCase()
{
    QVERIFY(AppTheme::install(*qApp));
    // The scale is one shared instance, so this single call before the first test holds for the
    // widgets of the tests that follow.
    ScreenScale::instance().setWindowSize({1280, 800});
}

void TestCurrencyEntry::toggleCallsBackForEitherChoice()
{
    QList<bool> calls;
    // The toggle starts on dollars, and the callback and the signal are watched side by side:
    // three taps (dollars, pounds, pounds) must give true, false, false and three signals. A
    // toggle that dropped taps on the current choice would give a shorter list.
    CurrencyToggle toggle(true, [&](bool usd) { calls << usd; }, AppColors::amber);
    QSignalSpy spy(&toggle, &CurrencyToggle::changed);
    toggle.resize(400, 50);
    toggle.show();
    QCOMPARE(toggle.usdButton()->text(), QStringLiteral("دفع بالدولار 💵"));
    QCOMPARE(toggle.sypButton()->text(), QStringLiteral("دفع بالسوري 💷"));
    // tapping the selected choice still calls back, with the same value
    QTest::mouseClick(toggle.usdButton(), Qt::LeftButton);
    QTest::mouseClick(toggle.sypButton(), Qt::LeftButton);
    QTest::mouseClick(toggle.sypButton(), Qt::LeftButton);
    QCOMPARE(calls, (QList<bool>{true, false, false}));
    QCOMPARE(spy.count(), 3);
}

void TestCurrencyEntry::toggleChangesOnlyWhenTheCallerSaysSo()
{
    // With an empty callback nobody answers the tap, so the click on pounds must leave isUsd()
    // true. The selection moves when setIsUsd() is called, which keeps the caller's value and the
    // highlighted button from drifting apart.
    CurrencyToggle toggle(true, {}, AppColors::blue);
    QTest::mouseClick(toggle.sypButton(), Qt::LeftButton);
    QCOMPARE(toggle.isUsd(), true);
    QCOMPARE(toggle.usdButton()->property("selected").toBool(), true);
    toggle.setIsUsd(false);
    QCOMPARE(toggle.usdButton()->property("selected").toBool(), false);
    QCOMPARE(toggle.sypButton()->property("selected").toBool(), true);
}

void TestCurrencyEntry::dollarsFirstInReadingOrder()
{
    CurrencyToggle toggle(true, {}, AppColors::amber);
    toggle.resize(400, 50);
    toggle.show();
    // right to left: dollars on the right, both of equal width
    QVERIFY(toggle.usdButton()->x() > toggle.sypButton()->x());
    // One pixel of difference is allowed because a width that is odd after spacing cannot be
    // halved evenly.
    QVERIFY(qAbs(toggle.usdButton()->width() - toggle.sypButton()->width()) <= 1);
}

// The labels keep their emoji, and the emoji is drawn by the font in colour (the set-up installs
// a colour emoji font), not replaced by a picture of its own.
void TestCurrencyEntry::theFontDrawsTheLabelsEmoji()
{
    CurrencyToggle toggle(true, {}, AppColors::amber);
    toggle.resize(400, 50);
    toggle.show();
    QAbstractButton *syp = toggle.sypButton();  // not selected: its words are grey
    const QImage withPound = syp->grab().toImage();
    syp->setText(QStringLiteral("دفع بالسوري 💵"));
    const QImage withDollar = syp->grab().toImage();
    QVERIFY2(withPound != withDollar, "the choice does not draw the emoji of its label");

    // Some pixel has a colour of its own: the glyph is a colour one, not a grey outline.
    bool coloured = false;
    for (int y = 0; y < withPound.height() && !coloured; ++y) {
        for (int x = 0; x < withPound.width() && !coloured; ++x) {
            const QColor c = withPound.pixelColor(x, y);
            // Greys have saturation 0, so they fail the first test. The second is needed because
            // saturation means little near black: a pixel of (2, 0, 0) is fully saturated yet
            // looks black, and its value of 2 keeps it out.
            coloured = c.hsvSaturation() > 90 && c.value() > 60;
        }
    }
    QVERIFY2(coloured, "no colour emoji drawn (is fonts-noto-color-emoji installed?)");
}

void TestCurrencyEntry::sypRowGroupsBothFields()
{
    auto *syp = new QLineEdit;
    auto *rate = new QLineEdit;
    SypInputRow row(syp, rate, AppColors::amber);
    QCOMPARE(row.sypField(), syp);
    QCOMPARE(row.rateField(), rate);
    QTest::keyClicks(syp, QStringLiteral("1500000"));
    // The typed comma and the letter are both dropped and the digits regrouped, so 14,5a00 becomes
    // 14500 and then 14,500.
    QTest::keyClicks(rate, QStringLiteral("14,5a00"));
    QCOMPARE(syp->text(), QStringLiteral("1,500,000"));
    QCOMPARE(rate->text(), QStringLiteral("14,500"));
    // These keys go in at the cursor, so regrouping has to leave it at the end of the text;
    // anywhere else, .25 would land among the digits.
    QTest::keyClicks(rate, QStringLiteral(".25"));
    QCOMPARE(rate->text(), QStringLiteral("14,500.25"));
}

void TestCurrencyEntry::sypRowOrderAndLabels()
{
    auto *syp = new QLineEdit;
    auto *rate = new QLineEdit;
    SypInputRow row(syp, rate, AppColors::amber);
    row.resize(500, 90);
    row.show();
    QStringList labels;
    for (QLabel *l : row.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("المدفوع سوري")));
    QVERIFY(labels.contains(QStringLiteral("سعر الصرف")));
    // the pounds field comes first, on the right
    const QPoint sypAt = syp->mapTo(&row, QPoint(0, 0));
    const QPoint rateAt = rate->mapTo(&row, QPoint(0, 0));
    QVERIFY(sypAt.x() > rateAt.x());
    QVERIFY(qAbs(syp->width() - rate->width()) <= 1);
}

QTEST_MAIN(TestCurrencyEntry)
#include "tst_currency_entry.moc"
