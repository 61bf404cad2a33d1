/*
 * Opens and shuts a SidePanel beside a stretching label and checks the widths, the signals and the
 * edge it stands at. The panel's own width is what animates; its content keeps the full 380 px
 * throughout, so it is uncovered and not squeezed. The label takes whatever width the panel
 * leaves.
 */
#include "kit/ui/side_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
struct Fixture
{
    QWidget window;
    QLabel *main = new QLabel(QStringLiteral("list"));
    SidePanel *panel = new SidePanel;
    QLabel *content = new QLabel(QStringLiteral("details"));

    explicit Fixture(Qt::LayoutDirection direction = Qt::RightToLeft)
    {
        window.setLayoutDirection(direction);
        auto *row = new QHBoxLayout(&window);
        // With no margins and no spacing, the widths of label and panel add up to the window's
        // 1000 px.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(main, 1);
        row->addWidget(panel);
        panel->setContent(content);
        // Short, to keep the tests quick; reversesMidway() sets a longer one.
        panel->setDuration(80);
        window.resize(1000, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
};
} // namespace

class TestSidePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensAndShutsWithTheContentAtFullWidth_data();
    void opensAndShutsWithTheContentAtFullWidth();
    void reversesMidway();
    void theCurveEasesInAndOut();
};

void TestSidePanel::opensAndShutsWithTheContentAtFullWidth_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

void TestSidePanel::opensAndShutsWithTheContentAtFullWidth()
{
    QFETCH(Qt::LayoutDirection, direction);
    Fixture f(direction);
    QCOMPARE(f.panel->currentWidth(), 0);
    QVERIFY(!f.content->isVisible());
    QCOMPARE(f.main->width(), 1000);

    QSignalSpy opened(f.panel, &SidePanel::opened);
    f.panel->open();
    // while it slides the content is never squeezed
    QTRY_VERIFY(f.panel->currentWidth() > 0);
    QCOMPARE(f.content->width(), 380);
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(f.panel->width(), 380);
    // The layout may follow the panel a little later than opened() is emitted, so this one waits
    // for 620.
    QTRY_COMPARE(f.main->width(), 1000 - 380);
    QVERIFY(f.content->isVisible());
    QCOMPARE(f.content->geometry(), QRect(0, 0, 380, 600));
    // in a right-to-left window the strip stands at the left edge
    const int panelX = f.panel->mapTo(&f.window, QPoint(0, 0)).x();
    // The row is mirrored in a right-to-left window, so the panel, added last, stands at x 0 there
    // and at x 620 otherwise.
    QCOMPARE(panelX, direction == Qt::RightToLeft ? 0 : 1000 - 380);

    QSignalSpy closed(f.panel, &SidePanel::closed);
    f.panel->close();
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(f.panel->currentWidth(), 0);
    QVERIFY(!f.content->isVisible());
    QTRY_COMPARE(f.main->width(), 1000);
}

void TestSidePanel::reversesMidway()
{
    Fixture f;
    // Long enough for close() to arrive while the panel is still opening.
    f.panel->setDuration(2000);
    f.panel->open();
    QTRY_VERIFY(f.panel->currentWidth() > 0);
    f.panel->close();
    QSignalSpy opened(f.panel, &SidePanel::opened);
    QTRY_COMPARE(f.panel->currentWidth(), 0);
    QVERIFY(!f.panel->isOpen());
    // The opening that was turned back must not report itself as completed.
    QCOMPARE(opened.count(), 0);
    // without animation it jumps
    f.panel->setOpen(true, false);
    QCOMPARE(f.panel->currentWidth(), 380);
}

void TestSidePanel::theCurveEasesInAndOut()
{
    // slow at both ends, symmetric about the middle
    const QEasingCurve curve = SidePanel::easeInOut();
    QCOMPARE(curve.valueForProgress(0.0), 0.0);
    QCOMPARE(curve.valueForProgress(1.0), 1.0);
    QVERIFY(qAbs(curve.valueForProgress(0.5) - 0.5) < 0.01);
    // A straight line would give 0.1 and 0.9 here and fail both checks.
    QVERIFY(curve.valueForProgress(0.1) < 0.05);
    QVERIFY(curve.valueForProgress(0.9) > 0.95);
}

QTEST_MAIN(TestSidePanel)
#include "tst_side_panel.moc"
