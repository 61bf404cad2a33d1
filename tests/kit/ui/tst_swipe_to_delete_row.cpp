#include "kit/ui/swipe_to_delete_row.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroSignal>

namespace {
// Answers the row's question when the test says so.
class Answer : public QObject
{
    Q_OBJECT
public:
    int asked = 0;
    void give(bool yes) { Q_EMIT answered(yes); }
Q_SIGNALS:
    void answered(bool yes);
};

struct Fixture
{
    QWidget window;
    QLabel *label = new QLabel(QStringLiteral("row"));
    QPushButton *button = new QPushButton(QStringLiteral("edit"));
    SwipeToDeleteRow *row = nullptr;
    Answer answer;
    int dismissedRuns = 0;

    explicit Fixture(Qt::LayoutDirection direction = Qt::RightToLeft)
    {
        window.setLayoutDirection(direction);
        auto *content = new QWidget;
        auto *layout = new QHBoxLayout(content);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        row = new SwipeToDeleteRow(content, &window);
        row->setAnimationDuration(0);
        row->setGeometry(0, 0, 400, 56);
        row->setConfirmDismiss([this]() -> QCoro::Task<bool> {
            ++answer.asked;
            const bool yes = co_await qCoro(&answer, &Answer::answered);
            co_return yes;
        });
        row->setOnDismissed([this] { ++dismissedRuns; });
        window.resize(400, 56);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }

    // A drag from x0 to x1 in small steps on `target` (the label unless told), in row coordinates.
    void drag(int x0, int x1, QWidget *target = nullptr)
    {
        target = target ? target : label;
        const int y = 28;
        // the pointer moves over the screen while the content moves under it: positions are the
        // row's (which stays), delivered to the widget that took the press
        auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPointF global = row->mapToGlobal(QPointF(x, y));
            QMouseEvent e(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        send(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, x0 + (x1 - x0) * i / steps, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, x1, Qt::LeftButton, Qt::NoButton);
    }
};
} // namespace

class TestSwipeToDeleteRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void swipeFromEndTowardsStart_data();
    void swipeFromEndTowardsStart();
    void confirmationDecides_data();
    void confirmationDecides();
    void tapClicksAndDragDoesNot();
    void swipeStartingOnAButtonDoesNotClickIt();
    void deleteKeyAsksToo();
    void resetDropsAPendingAnswer();
};

void TestSwipeToDeleteRow::swipeFromEndTowardsStart_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("asks");
    // 40 % of 400 is 160, plus the 8 px a press needs before it is a drag
    QTest::newRow("rtl, left to right past the threshold") << Qt::RightToLeft << 20 << 200 << true;
    QTest::newRow("rtl, left to right short of it") << Qt::RightToLeft << 20 << 160 << false;
    QTest::newRow("rtl, right to left") << Qt::RightToLeft << 380 << 100 << false;
    QTest::newRow("ltr, right to left past the threshold") << Qt::LeftToRight << 380 << 200 << true;
    QTest::newRow("ltr, left to right") << Qt::LeftToRight << 20 << 300 << false;
}

void TestSwipeToDeleteRow::swipeFromEndTowardsStart()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, asks);
    Fixture f(direction);
    f.drag(from, to);
    QCOMPARE(f.answer.asked, asks ? 1 : 0);
    if (asks) {
        // slid out while the question is open
        QVERIFY(f.row->isAwaitingConfirmation());
        QCOMPARE(f.row->dragExtent(), 400.0);
        f.answer.give(false);
        QTRY_COMPARE(f.row->dragExtent(), 0.0);
    } else {
        QTRY_COMPARE(f.row->dragExtent(), 0.0);
        QCOMPARE(f.row->content()->x(), 0);
    }
}

void TestSwipeToDeleteRow::confirmationDecides_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSwipeToDeleteRow::confirmationDecides()
{
    QFETCH(bool, yes);
    Fixture f;
    f.row->setAnimationDuration(120);  // the snap back animates
    QSignalSpy dismissed(f.row, &SwipeToDeleteRow::dismissed);
    f.drag(20, 300);
    QTRY_VERIFY(f.row->isAwaitingConfirmation());
    f.answer.give(yes);
    if (yes) {
        QTRY_VERIFY(f.row->isDismissed());
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(f.dismissedRuns, 1);
    } else {
        QTRY_COMPARE(f.row->dragExtent(), 0.0);
        QVERIFY(!f.row->isDismissed());
        QCOMPARE(dismissed.count(), 0);
        QCOMPARE(f.dismissedRuns, 0);
        // and it can be swiped again
        f.drag(20, 300);
        QTRY_COMPARE(f.answer.asked, 2);
        f.answer.give(false);
        QTRY_COMPARE(f.row->dragExtent(), 0.0);
    }
}

void TestSwipeToDeleteRow::tapClicksAndDragDoesNot()
{
    Fixture f;
    QSignalSpy clicked(f.row, &SwipeToDeleteRow::clicked);
    QTest::mouseClick(f.label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    f.drag(20, 100);
    QCOMPARE(clicked.count(), 1);
    // a screen reader's press is a tap too
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(f.row);
    QVERIFY(row && row->actionInterface());
    QVERIFY(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.count(), 2);
}

void TestSwipeToDeleteRow::swipeStartingOnAButtonDoesNotClickIt()
{
    Fixture f;
    QSignalSpy buttonClicked(f.button, &QPushButton::clicked);
    QSignalSpy rowClicked(f.row, &SwipeToDeleteRow::clicked);
    // the button is at the row's start (its right in right to left); a rightwards swipe from it
    // cannot reach past the threshold, but a plain click on it still works
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(buttonClicked.count(), 1);
    f.window.setLayoutDirection(Qt::LeftToRight);
    QTest::qWait(0);
    const int start = f.button->mapTo(f.row, f.button->rect().center()).x();
    f.drag(start, start - 250, f.button);
    QCOMPARE(buttonClicked.count(), 1);
    QCOMPARE(rowClicked.count(), 0);
    QCOMPARE(f.answer.asked, 1);
    f.answer.give(false);
    QTRY_COMPARE(f.row->dragExtent(), 0.0);
}

void TestSwipeToDeleteRow::deleteKeyAsksToo()
{
    Fixture f;
    f.row->setFocus();
    QTest::keyClick(f.row, Qt::Key_Delete);
    QTRY_COMPARE(f.answer.asked, 1);
    f.answer.give(true);
    QTRY_VERIFY(f.row->isDismissed());
}

void TestSwipeToDeleteRow::resetDropsAPendingAnswer()
{
    // a row reused for another record while its question is open keeps the new record
    Fixture f;
    f.drag(20, 300);
    QTRY_VERIFY(f.row->isAwaitingConfirmation());
    f.row->reset();
    QCOMPARE(f.row->dragExtent(), 0.0);
    f.answer.give(true);
    QTest::qWait(10);
    QVERIFY(!f.row->isDismissed());
    QCOMPARE(f.dismissedRuns, 0);
}

QTEST_MAIN(TestSwipeToDeleteRow)
#include "tst_swipe_to_delete_row.moc"
