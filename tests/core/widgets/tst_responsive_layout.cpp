/*
 * Checks how the width of a window picks one of three ScreenType values and when the widgets built
 * on that choice react. The limits are tested as plain numbers and through a widget inside a
 * window, then shown windows are resized and the reactions counted. LayoutClassSwitch follows a
 * coarser rule: it passes on a desktop flag alone, so a resize between the two narrower types must
 * not reach its callback.
 */
#include "core/widgets/layout_class_switch.h"
#include "core/widgets/responsive_layout.h"

#include <QVBoxLayout>

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Lets a QVariant hold a ScreenType, as the "type" data column and the value read back from the
// signal spy need.
Q_DECLARE_METATYPE(ScreenType)

class TestResponsiveLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundaries_data();
    void boundaries();
    void followsTheWindow();
    void dialogsMeasureTheirWindow();
    void nullContextIsNarrow();
    void aScreenSwitchesAtTheDesktopWidth();
};

void TestResponsiveLayout::boundaries_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<ScreenType>("type");
    QTest::newRow("599") << 599 << ScreenType::mobile;
    QTest::newRow("600") << 600 << ScreenType::tablet;
    QTest::newRow("1099") << 1099 << ScreenType::tablet;
    QTest::newRow("1100") << 1100 << ScreenType::desktop;
    QTest::newRow("1920") << 1920 << ScreenType::desktop;
}

void TestResponsiveLayout::boundaries()
{
    QFETCH(int, width);
    QFETCH(ScreenType, type);
    QCOMPARE(ResponsiveLayout::typeForWidth(width), type);

    QWidget window;
    auto *page = new QLabel(QStringLiteral("page"));
    auto *layout = new ResponsiveLayout(page, &window);
    window.resize(width, 700);
    QCOMPARE(ResponsiveLayout::of(page), type);
    QCOMPARE(layout->screenType(), type);
    QCOMPARE(ResponsiveLayout::isDesktop(page), type == ScreenType::desktop);
}

void TestResponsiveLayout::followsTheWindow()
{
    QWidget window;
    window.resize(1280, 800);
    auto *page = new QLabel(QStringLiteral("page"));
    auto *layout = new ResponsiveLayout(page, &window);
    window.show();  // a hidden window gets its resize events only when shown
    QCOMPARE(layout->child(), page);
    QCOMPARE(page->parentWidget(), layout);
    QCOMPARE(layout->screenType(), ScreenType::desktop);

    // Attached after the show, so the first settling is not counted. 1280 to 1200 stays desktop
    // and emits nothing; 1099 and then 1100 cross the limit once each way.
    QSignalSpy spy(layout, &ResponsiveLayout::screenTypeChanged);
    window.resize(1200, 800);
    QCOMPARE(spy.count(), 0);
    window.resize(1099, 800);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ScreenType>(), ScreenType::tablet);
    window.resize(1100, 800);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(layout->screenType(), ScreenType::desktop);
}

void TestResponsiveLayout::dialogsMeasureTheirWindow()
{
    // a form in a dialog over a desktop-wide window takes the desktop layout
    QWidget window;
    window.resize(1280, 800);
    // Measured by its own 640 the dialog would be a tablet, so the desktop answer can come only
    // from the 1280 of its parent.
    QDialog dialog(&window);
    dialog.resize(640, 500);
    auto *field = new QLabel(QStringLiteral("field"), &dialog);
    QCOMPARE(ResponsiveLayout::rootWindow(field), &window);
    QCOMPARE(ResponsiveLayout::of(field), ScreenType::desktop);
}

void TestResponsiveLayout::nullContextIsNarrow()
{
    QCOMPARE(ResponsiveLayout::of(nullptr), ScreenType::mobile);
    QCOMPARE(ResponsiveLayout::rootWindow(nullptr), nullptr);
}

// A screen that fills its window: its layout is applied at the first show, then only when the
// window crosses the desktop width (a tablet and a phone share the narrow layout).
void TestResponsiveLayout::aScreenSwitchesAtTheDesktopWidth()
{
    QWidget window;
    window.resize(1280, 800);
    auto *screen = new QWidget;
    auto *fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(screen);
    QList<bool> applied;
    auto *layoutClass = new LayoutClassSwitch(screen, [&applied](bool desktop) { applied << desktop; });
    QVERIFY(!layoutClass->isDesktop());
    QVERIFY(applied.isEmpty());
    window.show();
    QTRY_COMPARE(applied, QList<bool>{true});
    QVERIFY(layoutClass->isDesktop());
    // 1150 is still desktop. Waiting for the screen to reach that width proves the resize arrived,
    // so the exact list compared after the next step would show a needless call.
    window.resize(1150, 800);
    QTRY_COMPARE(screen->width(), 1150);
    window.resize(900, 800);
    QTRY_COMPARE(applied, (QList<bool>{true, false}));
    // 900 is tablet and 500 mobile, yet the flag stays false and nothing is added.
    window.resize(500, 800);
    QTRY_COMPARE(screen->width(), 500);
    window.resize(1100, 800);
    QTRY_COMPARE(applied, (QList<bool>{true, false, true}));
    // An update by hand with the class unchanged must not apply the layout a fourth time.
    layoutClass->update();
    QCOMPARE(applied.size(), 3);
}

QTEST_MAIN(TestResponsiveLayout)
#include "tst_responsive_layout.moc"
