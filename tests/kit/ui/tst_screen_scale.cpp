/*
 * Checks how ScreenScale turns a window size into a design size and scale factors, and when it
 * runs the functions bound to it. The instance is shared by the tests, so those that use it first
 * set a window size of their own instead of relying on what an earlier one left. setWindowSize()
 * takes effect at once, while resizeTo() merges the later resizes of one event loop pass. Bound
 * functions run at once when bound and again when the factors change, but for a hidden widget they
 * wait until it is shown.
 */
#include "kit/ui/screen_scale.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

class TestScreenScale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void designSize_data();
    void designSize();
    void factors_data();
    void factors();
    void changedOnlyOnChange();
    void bindAppliesNowAndOnChange();
    void aHiddenPartCatchesUpWhenShown();
    void resizesOfOnePassApplyOnceWithTheLast_data();
    void resizesOfOnePassApplyOnceWithTheLast();
    void ignoresDegenerateSizes();
    void followsAWindow();
};

void TestScreenScale::designSize_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QSizeF>("design");
    // From a width of 1024 up, both sides are 0.95 of the window: 1280 gives 1216 and 800 gives
    // 760. The narrow rows fit half the side plus a constant: 960 / 2 + 187.5 = 667.5 and 700 / 2
    // + 406 = 756.
    QTest::newRow("1280x800") << QSizeF(1280, 800) << QSizeF(1216, 760);
    QTest::newRow("1024 is wide") << QSizeF(1024, 768) << QSizeF(972.8, 729.6);
    QTest::newRow("1023 is narrow") << QSizeF(1023, 768) << QSizeF(699, 790);
    QTest::newRow("960x700") << QSizeF(960, 700) << QSizeF(667.5, 756);
    QTest::newRow("960x640") << QSizeF(960, 640) << QSizeF(667.5, 726);
}

void TestScreenScale::designSize()
{
    QFETCH(QSizeF, window);
    QFETCH(QSizeF, design);
    const QSizeF got = ScreenScale::designSizeFor(window);
    // Products such as 1024 * 0.95 are not exact in binary, hence the tolerance; the message
    // prints the value that was off.
    QVERIFY2(qAbs(got.width() - design.width()) < 1e-9, qPrintable(QString::number(got.width())));
    QVERIFY2(qAbs(got.height() - design.height()) < 1e-9, qPrintable(QString::number(got.height())));
}

void TestScreenScale::factors_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<double>("width16");   // a 16-unit width
    QTest::addColumn<double>("widthFactor");
    QTest::addColumn<double>("heightFactor");
    QTest::newRow("1280x800") << QSizeF(1280, 800) << 16.0 * 1280 / 1216 << 1280.0 / 1216 << 800.0 / 760;
    QTest::newRow("960x700") << QSizeF(960, 700) << 16.0 * 960 / 667.5 << 960 / 667.5 << 700.0 / 756;
    // heights never scale as if the window were lower than 700
    QTest::newRow("960x640") << QSizeF(960, 640) << 16.0 * 960 / 667.5 << 960 / 667.5 << 700.0 / 726;
}

void TestScreenScale::factors()
{
    QFETCH(QSizeF, window);
    QFETCH(double, width16);
    QFETCH(double, widthFactor);
    QFETCH(double, heightFactor);
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize(window);
    QCOMPARE(s.designSize(), ScreenScale::designSizeFor(window));
    QVERIFY(qAbs(s.w(16) - width16) < 1e-9);
    QVERIFY(qAbs(s.widthFactor() - widthFactor) < 1e-9);
    QVERIFY(qAbs(s.heightFactor() - heightFactor) < 1e-9);
    QVERIFY(qAbs(s.sp(10) - 10 * widthFactor) < 1e-9);
    // Text scales with the width alone, r() with the smaller factor. At 960x700 the factors are
    // about 1.438 and 0.926, so sp(10) is about 14.38 and r(10) about 9.26.
    QVERIFY(qAbs(s.r(10) - 10 * std::min(widthFactor, heightFactor)) < 1e-9);
    if (window == QSizeF(1280, 800)) {
        // 16 * 1280 / 1216 is about 16.842; wi() gives it as the whole number 17.
        QCOMPARE(QString::number(s.w(16), 'f', 2), QStringLiteral("16.84"));
        QCOMPARE(s.wi(16), 17);
    }
    if (window == QSizeF(960, 700))
        QCOMPARE(QString::number(s.widthFactor(), 'f', 3), QStringLiteral("1.438"));
}

void TestScreenScale::changedOnlyOnChange()
{
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    QSignalSpy spy(&s, &ScreenScale::changed);
    s.setWindowSize({1280, 800});
    QCOMPARE(spy.count(), 0);
    // every wide window has the same factors (1 / 0.95): nothing to re-apply
    s.setWindowSize({1500, 950});
    QCOMPARE(spy.count(), 0);
    // Both sizes are updated although changed() was not emitted: the signal reports new factors,
    // not new sizes.
    QCOMPARE(s.windowSize(), QSizeF(1500, 950));
    QCOMPARE(s.designSize(), QSizeF(1425, 902.5));
    s.setWindowSize({960, 700});
    QCOMPARE(spy.count(), 1);
    // The height factor stays 700 / 756, but the width factor goes from 960 / 667.5, about 1.438,
    // to 1000 / 687.5, about 1.455; one changed factor is enough for the signal.
    s.setWindowSize({1000, 700});
    QCOMPARE(spy.count(), 2);
}

void TestScreenScale::bindAppliesNowAndOnChange()
{
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    int applied = 0;
    {
        QObject context;
        // The context object limits the life of the binding. The function captures locals by
        // reference, so the context must not outlive them.
        s.bind(&context, [&] { ++applied; });
        QCOMPARE(applied, 1);
        s.setWindowSize({960, 700});
        QCOMPARE(applied, 2);
    }
    // the binding ends with its context
    s.setWindowSize({1280, 800});
    QCOMPARE(applied, 2);
}

void TestScreenScale::aHiddenPartCatchesUpWhenShown()
{
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    QWidget window;
    auto *shown = new QWidget(&window);
    auto *hidden = new QWidget(&window);
    double shownFactor = 0, hiddenFactor = 0;
    s.bind(shown, [&] { shownFactor = s.widthFactor(); });
    s.bind(hidden, [&] { hiddenFactor = s.widthFactor(); });
    // An explicit hide() before the window is shown; without it window.show() would show this
    // child too.
    hidden->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    s.setWindowSize({960, 700});
    QCOMPARE(shownFactor, s.widthFactor());
    // hidden in a shown window it waits, and has the factor that holds when it is shown
    s.setWindowSize({1000, 700});
    hidden->show();
    // Compared without waiting, so the catching up happens within show(). The value is that of
    // 1000x700, about 1.455, the last of the sizes set while the part was hidden.
    QCOMPARE(hiddenFactor, s.widthFactor());
    s.setWindowSize({1280, 800});
}

void TestScreenScale::resizesOfOnePassApplyOnceWithTheLast_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("a shown part") << false;
    // hidden through the changes, shown after the pass
    QTest::newRow("a hidden part") << true;
}

void TestScreenScale::resizesOfOnePassApplyOnceWithTheLast()
{
    QFETCH(bool, hidden);
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    QCoreApplication::processEvents();  // no pass of an earlier resize still open
    QWidget window;
    auto *part = new QWidget(&window);
    int applied = 0;
    double factor = 0;
    s.bind(part, [&] {
        ++applied;
        factor = s.widthFactor();
    });
    part->setVisible(!hidden);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Drops the runs made by bind() and by showing the window, so that only the resizes below are
    // counted.
    applied = 0;

    // the first resize of a pass is taken at once, the others of the pass once, the last of them
    s.resizeTo({960, 700});
    QCOMPARE(applied, hidden ? 0 : 1);
    s.resizeTo({1000, 700});
    s.resizeTo({1010, 700});
    QCOMPARE(applied, hidden ? 0 : 1);
    // 1000x700 and 1010x700 are only held back so far; the size in force is still the first one.
    QCOMPARE(s.windowSize(), QSizeF(960, 700));
    QCoreApplication::processEvents();
    QCOMPARE(s.windowSize(), QSizeF(1010, 700));
    const double last = s.widthFactor();
    // 1010 / 692.5, about 1.458. The 1000x700 in between is never applied.
    QCOMPARE(last, 1010 / ScreenScale::designSizeFor({1010, 700}).width());
    if (hidden) {
        QCOMPARE(applied, 0);
        part->show();
    }
    // The shown part ran for 960 and for 1010, the hidden one only when shown, with the final
    // factor.
    QCOMPARE(applied, hidden ? 1 : 2);
    QCOMPARE(factor, last);
    s.setWindowSize({1280, 800});
}

void TestScreenScale::ignoresDegenerateSizes()
{
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    const double before = s.widthFactor();
    s.setWindowSize({0, 0});
    s.setWindowSize({300, 400});  // design width would be 337.5: fine, still positive
    // The 300x400 window is in force here: 300 / 337.5, about 0.89.
    QVERIFY(s.widthFactor() > 0);
    s.setWindowSize({1280, 800});
    QCOMPARE(s.widthFactor(), before);
}

void TestScreenScale::followsAWindow()
{
    ScreenScale &s = ScreenScale::instance();
    // Starts from another size, so the 960x700 below can only have come from the followed window.
    s.setWindowSize({1280, 800});
    QWidget window;
    window.resize(960, 700);
    window.show();
    s.followWindow(&window);
    QCOMPARE(s.windowSize(), QSizeF(960, 700));
    QCOMPARE(s.designSize(), QSizeF(667.5, 756));
    // The new size is expected right after resize(), with no event loop pass in between.
    window.resize(1280, 800);
    QCOMPARE(s.designSize(), QSizeF(1216, 760));
}

QTEST_MAIN(TestScreenScale)
#include "tst_screen_scale.moc"
