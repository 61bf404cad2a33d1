#include "core/widgets/responsive_layout.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/pull_to_refresh.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace {
// A list of labelled rows over a vector of texts, counting how often each row was bound.
struct Fixture
{
    QWidget window;
    LazyListView *list = new LazyListView;
    QStringList items;
    QHash<int, int> binds;

    explicit Fixture(int count, int rowHeight = 40, QSize size = {400, 400})
    {
        for (int i = 0; i < count; ++i)
            items << QStringLiteral("item %1").arg(i);
        list->setRowFactory(
            [] {
                auto *row = new QLabel;
                row->setFocusPolicy(Qt::StrongFocus);
                return row;
            },
            [this](QWidget *row, int index) {
                static_cast<QLabel *>(row)->setText(items.at(index));
                ++binds[index];
            });
        list->setKeyFunction([this](int index) { return QStringLiteral("row_") + items.at(index); });
        list->setListMode(rowHeight);
        list->setCount(int(items.size()));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        window.resize(size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }

    QString textAt(int index) const
    {
        auto *row = qobject_cast<QLabel *>(list->widgetForIndex(index));
        return row ? row->text() : QString();
    }
    void scrollTo(int value) { list->verticalScrollBar()->setValue(value); }
    int maximum() const { return list->verticalScrollBar()->maximum(); }
};
} // namespace

class TestLazyListView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makesWidgetsOnlyForRowsInView_data();
    void makesWidgetsOnlyForRowsInView();
    void appendingBindsOnlyTheNewRows();
    void resetRebindsAndKeepsWidgetsByKey();
    void nearEndFiresWithinTheThreshold_data();
    void nearEndFiresWithinTheThreshold();
    void nearEndFiresWhenAShortListGrows();
    void nearEndFiresWhenAResetLeavesFewerRows();
    void aTurnDownAtTheEndAsksAgain_data();
    void aTurnDownAtTheEndAsksAgain();
    void footerIsTheLastRowOrCell();
    void gridColumnsFollowTheListWidth_data();
    void gridColumnsFollowTheListWidth();
    void gridRunsRightToLeft();
    void arrowKeysMoveTheFocusAndScroll();
    void pullToRefreshWrapsIt();
    void aHeaderScrollsAboveTheRows();
    void aHeaderControlReachedByKeyComesIntoView();
};

void TestLazyListView::makesWidgetsOnlyForRowsInView_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("10 rows") << 10;
    QTest::newRow("10000 rows") << 10000;
}

void TestLazyListView::makesWidgetsOnlyForRowsInView()
{
    QFETCH(int, count);
    Fixture f(count);
    // 400 px of 40 px rows: at most 11 rows can be in view at once
    const int perScreen = 400 / 40 + 1;
    QVERIFY(f.list->visibleRowWidgets().size() <= perScreen);
    // (the window's first layout may pass through a larger size)
    const int created = f.list->createdRowWidgetCount();
    QVERIFY(created <= std::min(count, perScreen + 2));
    QCOMPARE(f.textAt(0), QStringLiteral("item 0"));
    QCOMPARE(f.list->widgetForIndex(0)->objectName(), QStringLiteral("row_item 0"));

    // scrolling through the whole list reuses the same few widgets
    for (int value = 0; value <= f.maximum(); value += 137)
        f.scrollTo(value);
    f.scrollTo(f.maximum());
    QVERIFY(f.list->createdRowWidgetCount() <= std::max(created, std::min(count, perScreen)));
    QCOMPARE(f.textAt(count - 1), QStringLiteral("item %1").arg(count - 1));
    if (count > perScreen)
        QCOMPARE(f.list->widgetForIndex(0), nullptr);
    // the last row ends exactly at the bottom
    const QWidget *last = f.list->widgetForIndex(count - 1);
    QCOMPARE(last->geometry().bottom() + 1, count > perScreen ? f.list->viewport()->height() : count * 40);
}

void TestLazyListView::appendingBindsOnlyTheNewRows()
{
    Fixture f(5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f.binds.value(i), 1);
    QWidget *first = f.list->widgetForIndex(0);
    for (int i = 5; i < 15; ++i)
        f.items << QStringLiteral("item %1").arg(i);
    f.list->setCount(15);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f.binds.value(i), 1);
    QCOMPARE(f.list->widgetForIndex(0), first);
    QCOMPARE(f.textAt(9), QStringLiteral("item 9"));
    QCOMPARE(f.list->widgetForIndex(12), nullptr);  // below the fold
}

void TestLazyListView::resetRebindsAndKeepsWidgetsByKey()
{
    Fixture f(20);
    QWidget *third = f.list->widgetForIndex(3);
    QCOMPARE(third->objectName(), QStringLiteral("row_item 3"));
    // a reload where an earlier row went away: item 3 is now row 2, in the same widget
    f.items.removeAt(1);
    f.items[0] = QStringLiteral("changed");
    f.list->reset(int(f.items.size()));
    QCOMPARE(f.textAt(0), QStringLiteral("changed"));
    QCOMPARE(f.list->widgetForIndex(2), third);
    QCOMPARE(f.textAt(2), QStringLiteral("item 3"));
    QCOMPARE(f.binds.value(0), 2);

    f.list->reset(0);
    QVERIFY(f.list->visibleRowWidgets().isEmpty());
    QCOMPARE(f.list->verticalScrollBar()->maximum(), 0);
}

void TestLazyListView::nearEndFiresWithinTheThreshold_data()
{
    QTest::addColumn<int>("fromEnd");
    QTest::addColumn<bool>("fires");
    QTest::newRow("201 px from the end") << 201 << false;
    QTest::newRow("200 px from the end") << 200 << true;
    QTest::newRow("at the end") << 0 << true;
}

void TestLazyListView::nearEndFiresWithinTheThreshold()
{
    QFETCH(int, fromEnd);
    QFETCH(bool, fires);
    Fixture f(100);
    QTest::qWait(0);  // the check after the first layout
    QSignalSpy nearEnd(f.list, &LazyListView::nearEnd);
    f.scrollTo(f.maximum() - fromEnd);
    QCOMPARE(nearEnd.count() > 0, fires);
}

void TestLazyListView::nearEndFiresWhenAShortListGrows()
{
    // a first page shorter than the window cannot be scrolled, so its growth itself asks for more
    Fixture f(0);
    QSignalSpy nearEnd(f.list, &LazyListView::nearEnd);
    for (int i = 0; i < 3; ++i)
        f.items << QStringLiteral("item %1").arg(i);
    f.list->setCount(3);
    QTRY_COMPARE(nearEnd.count(), 1);
    // a reload with as many rows as before asks nothing (a failed next page is shown again)
    f.list->reset(3);
    QTest::qWait(20);
    QCOMPARE(nearEnd.count(), 1);
}

void TestLazyListView::nearEndFiresWhenAResetLeavesFewerRows()
{
    // a long list at its top reloaded with a page shorter than the window: it cannot be scrolled,
    // so the reset itself asks for more
    Fixture f(100);
    // the viewport keeps its size (a scroll bar that hid itself would resize it and check anyway)
    f.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QSignalSpy nearEnd(f.list, &LazyListView::nearEnd);
    // the checks after the first layouts have run, and asked nothing: the list is at its top
    QTRY_VERIFY(f.list->verticalScrollBar()->maximum() > 1000);
    QTest::qWait(50);
    QCOMPARE(nearEnd.count(), 0);
    QCOMPARE(f.list->verticalScrollBar()->value(), 0);
    f.items = f.items.mid(0, 3);
    f.list->reset(3);
    QTRY_COMPARE(nearEnd.count(), 1);
}

void TestLazyListView::aTurnDownAtTheEndAsksAgain_data()
{
    // a page that could not be had is asked for again by the user's next turn of the wheel; at
    // the end (or in a list too short to scroll) that turn moves nothing
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("atTheEnd");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("fires");
    QTest::newRow("down at the end") << 100 << true << -120 << true;
    QTest::newRow("down in a list too short to scroll") << 3 << false << -120 << true;
    QTest::newRow("up in a list too short to scroll") << 3 << false << 120 << false;
    QTest::newRow("down far from the end") << 100 << false << -120 << false;
}

void TestLazyListView::aTurnDownAtTheEndAsksAgain()
{
    QFETCH(int, rows);
    QFETCH(bool, atTheEnd);
    QFETCH(int, delta);
    QFETCH(bool, fires);
    Fixture f(rows);
    if (atTheEnd)
        f.scrollTo(f.maximum());
    // what the layouts and the scroll asked for themselves is over
    QTest::qWait(50);
    QSignalSpy nearEnd(f.list, &LazyListView::nearEnd);
    const QPointF at(f.list->viewport()->rect().center());
    QWheelEvent wheel(at, f.list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.list->viewport(), &wheel);
    QTest::qWait(20);
    QCOMPARE(nearEnd.count() > 0, fires);
    if (!atTheEnd && rows > 10)
        QVERIFY(f.list->verticalScrollBar()->value() < f.maximum() - 200);  // still far from the end
}

void TestLazyListView::footerIsTheLastRowOrCell()
{
    Fixture f(3);
    auto *footer = new QLabel(QStringLiteral("more"));
    f.list->setFooter(footer);
    QVERIFY(!footer->isVisible());
    f.list->setFooterVisible(true);
    QVERIFY(footer->isVisible());
    QCOMPARE(footer->geometry().top(), 3 * 40);
    QCOMPARE(footer->height(), footer->sizeHint().height());

    f.list->setGridMode([](int) { return 2; }, 2.0);
    // four cells of 200 x 100: the footer is the fourth cell, the second of row two
    QCOMPARE(footer->geometry().top(), 100);
    QCOMPARE(footer->size(), QSize(200, 100));
    f.list->setFooterVisible(false);
    QVERIFY(!footer->isVisible());
}

void TestLazyListView::gridColumnsFollowTheListWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("1201") << 1201 << 4;
    QTest::newRow("1200") << 1200 << 3;
    QTest::newRow("801") << 801 << 3;
    QTest::newRow("800") << 800 << 2;
}

void TestLazyListView::gridColumnsFollowTheListWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    Fixture f(200, 40, QSize(width, 600));
    f.list->setGridMode([](int w) { return ResponsiveLayout::gridColumnsForWidth(w); }, 1.1);
    QCOMPARE(f.list->columnCount(), columns);
    // a scroll bar takes part of the viewport but no column away
    QVERIFY(f.list->verticalScrollBar()->isVisible());
}

void TestLazyListView::gridRunsRightToLeft()
{
    Fixture f(10, 40, QSize(400, 400));
    f.window.setLayoutDirection(Qt::RightToLeft);
    f.list->setSpacing(10);
    f.list->setGridMode([](int) { return 3; }, 1.0);
    const QRect first = f.list->widgetForIndex(0)->geometry();
    const QRect second = f.list->widgetForIndex(1)->geometry();
    const QRect fourth = f.list->widgetForIndex(3)->geometry();
    QVERIFY(first.left() > second.left());          // the first cell is at the right
    QCOMPARE(first.right() + 1, f.list->viewport()->width());
    QCOMPARE(first.left() - second.right() - 1, 10);  // the spacing between cells
    QCOMPARE(fourth.left(), first.left());           // row two starts at the right again
    QCOMPARE(fourth.top(), first.bottom() + 1 + 10);
}

void TestLazyListView::arrowKeysMoveTheFocusAndScroll()
{
    Fixture f(100);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.list->widgetForIndex(0)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.list->indexOfWidget(QApplication::focusWidget()), 1);
    // down past the bottom of the view scrolls the focused row into view
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.list->indexOfWidget(QApplication::focusWidget()), 15);
    const QRect row = QApplication::focusWidget()->geometry();
    QVERIFY(row.top() >= 0 && row.bottom() < f.list->viewport()->height());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(f.list->indexOfWidget(QApplication::focusWidget()), 99);
    QCOMPARE(f.list->verticalScrollBar()->value(), f.maximum());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(f.list->indexOfWidget(QApplication::focusWidget()), 0);
    QCOMPARE(f.list->verticalScrollBar()->value(), 0);
}

void TestLazyListView::pullToRefreshWrapsIt()
{
    QWidget window;
    auto *list = new LazyListView;
    list->setRowFactory([] { return new QLabel; }, [](QWidget *row, int index) {
        static_cast<QLabel *>(row)->setText(QString::number(index));
    });
    list->setListMode(40);
    list->setCount(2);  // far fewer than fill the view: it can still be pulled
    auto *pull = new PullToRefresh(list);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(pull);
    window.resize(300, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy requested(pull, &PullToRefresh::refreshRequested);
    QWidget *target = list->widgetForIndex(0);
    auto send = [](QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(target, QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton, Qt::LeftButton);
    for (int dy = 20; dy <= 220; dy += 20)
        send(target, QEvent::MouseMove, {20, 10 + dy}, Qt::NoButton, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, {20, 230}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(requested.count(), 1);
}

// A header stands above the first row, as high as its layout asks, scrolls with the rows and
// moves them when it grows.
void TestLazyListView::aHeaderScrollsAboveTheRows()
{
    Fixture f(50, 40, {400, 400});
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    auto *first = new QLabel(QStringLiteral("summary"));
    first->setFixedHeight(100);
    column->addWidget(first);
    auto *second = new QLabel(QStringLiteral("more"));
    second->setFixedHeight(60);
    second->hide();
    column->addWidget(second);
    f.list->setHeader(header);
    QCOMPARE(f.list->header(), header);
    QTRY_COMPARE(f.list->itemRect(0).top(), 100);
    QCOMPARE(header->geometry().top(), 0);
    QCOMPARE(f.list->contentHeight(), 100 + 50 * 40);
    QVERIFY(f.list->widgetForIndex(0));
    QCOMPARE(f.list->widgetForIndex(0)->geometry().top(), 100);

    second->show();
    QTRY_COMPARE(f.list->itemRect(0).top(), 100 + column->spacing() + 60);
    QTRY_COMPARE(f.list->widgetForIndex(0)->geometry().top(), 160 + column->spacing());

    f.scrollTo(f.maximum());
    QVERIFY(header->geometry().bottom() < 0);
    QCOMPARE(f.textAt(49), QStringLiteral("item 49"));
    QVERIFY(!f.list->widgetForIndex(0));
}

// Shift+Tab from a row far down the list to a button of the header shows the button, as a scroll
// area shows a focused child; a press with the mouse scrolls nothing (the click would be lost).
void TestLazyListView::aHeaderControlReachedByKeyComesIntoView()
{
    Fixture f(50, 40, {400, 400});
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(QStringLiteral("pay"));
    button->setFixedHeight(30);
    column->addWidget(button);
    f.list->setHeader(header);
    QWidget::setTabOrder(button, f.list);
    QTRY_COMPARE(f.list->itemRect(0).top(), 30);
    const auto buttonShown = [&] {
        const QRect shown(button->mapTo(f.list->viewport(), QPoint(0, 0)), button->size());
        return f.list->viewport()->rect().contains(shown);
    };

    f.scrollTo(f.maximum());
    QVERIFY(!buttonShown());
    f.list->widgetForIndex(49)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), button);
    QVERIFY(buttonShown());

    // half of the button shown: pressing it leaves the list where it is
    f.scrollTo(15);
    f.list->widgetForIndex(3)->setFocus(Qt::MouseFocusReason);
    button->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(f.list->verticalScrollBar()->value(), 15);
}

QTEST_MAIN(TestLazyListView)
#include "tst_lazy_list_view.moc"
