/*
 * Drives a PullToRefresh around a scroll area with hand-made mouse events and F5 key clicks, and
 * checks when it asks for a refresh and when that refresh ends. While a refresh runs, further
 * pulls and keys start nothing. Tests without a handler end it with finishRefresh(); with a
 * coroutine handler, the end of the coroutine ends it. Sent events are handled before the call
 * returns, so their results are compared directly, while the QTRY_ macros wait where a timer or a
 * coroutine takes part.
 */
#include "kit/ui/pull_to_refresh.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {
// A window with a line edit above a pull-to-refresh list. The pull takes the list as its child,
// and the layout gives the line edit and the pull to the window, so the window's destructor frees
// them all and a test may still delete the pull early.
struct Fixture
{
    QWidget window;
    QListWidget *list = new QListWidget;
    PullToRefresh *pull = nullptr;
    QLineEdit *other = new QLineEdit;

    explicit Fixture(int rows = 40)
    {
        for (int i = 0; i < rows; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        pull = new PullToRefresh(list);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(pull);
        window.resize(400, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // A left-button drag on the list's viewport, from `from` down by `dy`, in small steps.
    void drag(QPoint from, int dy, int steps = 10)
    {
        QWidget *vp = list->viewport();
        send(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Multiplying before the integer division makes the last move land exactly on dy: 60 over
        // 10 steps moves 6 px at a time, -250 moves 25 px up at a time.
        for (int i = 1; i <= steps; ++i)
            send(vp, QEvent::MouseMove, from + QPoint(0, dy * i / steps), Qt::NoButton, Qt::LeftButton);
        send(vp, QEvent::MouseButtonRelease, from + QPoint(0, dy), Qt::LeftButton, Qt::NoButton);
    }

    static void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // A move names no button of its own, only the held ones in buttons, as Qt reports a real
        // drag. The global position is derived from the local one, so the two agree.
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};
} // namespace

class TestPullToRefresh : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrapsTheArea();
    void dragDownAtTheTopRefreshes();
    void shortDragDoesNothing();
    void dragWhenScrolledDoesNothing();
    void upwardDragIsNotAPull();
    void f5RefreshesTheFocusedList();
    void f5ElsewhereInTheWindowRefreshesShownLists();
    void handlerEndsTheRefresh();
    void handlerOutlivesItsListAndItsReplacement_data();
    void handlerOutlivesItsListAndItsReplacement();
    void pullStartingOnACardButtonDoesNotClickIt();
};

void TestPullToRefresh::wrapsTheArea()
{
    Fixture f;
    QCOMPARE(f.pull->scrollArea(), f.list);
    QCOMPARE(f.list->parentWidget(), f.pull);
    QVERIFY(!f.pull->isRefreshing());
}

void TestPullToRefresh::dragDownAtTheTopRefreshes()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    QSignalSpy finished(f.pull, &PullToRefresh::refreshFinished);
    QSignalSpy clicked(f.list, &QListWidget::itemClicked);
    auto *indicator = f.pull->findChild<QWidget *>(QStringLiteral("pullToRefreshIndicator"));
    QVERIFY(indicator);

    // mid-drag the indicator follows the pull
    QWidget *vp = f.list->viewport();
    // From y 20 to 60 is 40 px down, enough to show the indicator but not yet let go; going on to
    // 220 makes it 200 px, which triggers on release.
    Fixture::send(vp, QEvent::MouseButtonPress, {60, 20}, Qt::LeftButton, Qt::LeftButton);
    Fixture::send(vp, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::LeftButton);
    QVERIFY(f.pull->pullOffset() > 0);
    QVERIFY(indicator->isVisible());
    Fixture::send(vp, QEvent::MouseMove, {60, 220}, Qt::NoButton, Qt::LeftButton);
    Fixture::send(vp, QEvent::MouseButtonRelease, {60, 220}, Qt::LeftButton, Qt::NoButton);

    QCOMPARE(requested.count(), 1);
    QVERIFY(f.pull->isRefreshing());
    QVERIFY(indicator->isVisible());
    // the row under the press was not clicked by the pull, and the list did not scroll
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(f.list->verticalScrollBar()->value(), 0);

    // a second pull while refreshing starts nothing
    f.drag({60, 20}, 200);
    QCOMPARE(requested.count(), 1);

    f.pull->finishRefresh();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.pull->isRefreshing());
    QVERIFY(!indicator->isVisible());

    // and afterwards a plain click still clicks a row
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, {60, 20});
    QCOMPARE(clicked.count(), 1);
}

void TestPullToRefresh::shortDragDoesNothing()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    f.drag({60, 20}, 60);   // well short of twice the trigger offset
    QCOMPARE(requested.count(), 0);
    QVERIFY(!f.pull->isRefreshing());
    // The offset is back at 0 as soon as the release has been handled, so nothing is waited for.
    QCOMPARE(f.pull->pullOffset(), 0.0);
}

void TestPullToRefresh::dragWhenScrolledDoesNothing()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    // setValue() clamps to the bar's range, so this needs more rows than fit in the window;
    // otherwise the list would stay at its top and the drag would be a real pull.
    f.list->verticalScrollBar()->setValue(5);
    f.drag({60, 20}, 250);
    QCOMPARE(requested.count(), 0);
}

void TestPullToRefresh::upwardDragIsNotAPull()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    // From y 300 up to 50 with the list at its top, so only the direction keeps this from being a
    // pull.
    f.drag({60, 300}, -250);
    QCOMPARE(requested.count(), 0);
}

void TestPullToRefresh::f5RefreshesTheFocusedList()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    QTest::keyClick(f.list, Qt::Key_F5);
    QCOMPARE(requested.count(), 1);
    QVERIFY(f.pull->isRefreshing());
    // not again while the refresh runs
    QTest::keyClick(f.list, Qt::Key_F5);
    QCOMPARE(requested.count(), 1);
    f.pull->finishRefresh();
    QTest::keyClick(f.list, Qt::Key_F5);
    QCOMPARE(requested.count(), 2);
    // other keys are the list's own
    QTest::keyClick(f.list, Qt::Key_F4);
    QCOMPARE(requested.count(), 2);
}

void TestPullToRefresh::f5ElsewhereInTheWindowRefreshesShownLists()
{
    Fixture f;
    QSignalSpy requested(f.pull, &PullToRefresh::refreshRequested);
    // The line edit is a sibling of the pull, so the list has no focus and is not among the
    // parents an ignored key is passed on to.
    QTest::keyClick(f.other, Qt::Key_F5);
    QCOMPARE(requested.count(), 1);

    // a hidden list (a page below the top of a stack) is not refreshed
    f.pull->finishRefresh();
    f.pull->hide();
    QTest::keyClick(f.other, Qt::Key_F5);
    QCOMPARE(requested.count(), 1);
}

void TestPullToRefresh::handlerEndsTheRefresh()
{
    Fixture f;
    int runs = 0;
    // The coroutine resumes on the timer's timeout, so this refresh lasts about 20 ms and needs a
    // running event loop to end. The reference to runs holds because runs outlives the coroutine.
    f.pull->setOnRefresh([&runs]() -> QCoro::Task<> {
        ++runs;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await timer;
    });
    QSignalSpy finished(f.pull, &PullToRefresh::refreshFinished);
    QTest::keyClick(f.list, Qt::Key_F5);
    // The handler has already run up to its co_await when keyClick() returns.
    QCOMPARE(runs, 1);
    QVERIFY(f.pull->isRefreshing());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!f.pull->isRefreshing());

    // a handler that throws still ends the refresh
    f.pull->setOnRefresh([]() -> QCoro::Task<> {
        throw std::runtime_error("offline");
        // Never reached, but it makes the lambda a coroutine: the exception is kept in the task
        // and comes out where the task is awaited, not from the call itself.
        co_return;
    });
    f.pull->refresh();
    QTRY_COMPARE(finished.count(), 2);

    // the list going away mid-refresh is harmless
    f.pull->setOnRefresh([]() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await timer;
    });
    f.pull->refresh();
    // Takes the list with it while the handler is still suspended. The 50 ms wait outlasts the 20
    // ms timer, so the handler resumes inside this test, with the pull gone.
    delete f.pull;
    QTest::qWait(50);
}

void TestPullToRefresh::handlerOutlivesItsListAndItsReplacement_data()
{
    QTest::addColumn<bool>("deleteList");
    QTest::newRow("list closed mid-refresh") << true;
    QTest::newRow("handler replaced mid-refresh") << false;
}

// The running handler's captures must stay alive until it completes, whatever happens to the
// list or to the handler it was given.
void TestPullToRefresh::handlerOutlivesItsListAndItsReplacement()
{
    QFETCH(bool, deleteList);
    Fixture f;
    auto finishedRuns = std::make_shared<QStringList>();
    const QString label = QStringLiteral("products page %1").arg(42);
    // Captures live in the closure, not in the coroutine frame, so the code after co_await reads
    // them through the closure, and destroying it mid-run would leave those reads dangling. The
    // shared list lets the test see the result even when the pull is gone.
    f.pull->setOnRefresh([finishedRuns, label]() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await timer;
        finishedRuns->append(label);  // reads the captures after the suspension
    });
    QSignalSpy finished(f.pull, &PullToRefresh::refreshFinished);
    f.pull->refresh();
    QVERIFY(f.pull->isRefreshing());
    if (deleteList) {
        delete f.pull;
        f.pull = nullptr;
    } else {
        // The new handler is only stored here, not run; storing it must not destroy the one still
        // suspended.
        f.pull->setOnRefresh([]() -> QCoro::Task<> { co_return; });
    }
    QTRY_COMPARE(*finishedRuns, QStringList{label});
    // A deleted pull cannot emit any more. With the handler replaced, the old run still has to end
    // the refresh, and just once.
    if (!deleteList)
        QTRY_COMPARE(finished.count(), 1);
}

void TestPullToRefresh::pullStartingOnACardButtonDoesNotClickIt()
{
    // a grid of cards: the press lands on a button deep inside the scroll area's content
    QWidget window;
    auto *area = new QScrollArea;
    auto *content = new QWidget;
    auto *grid = new QVBoxLayout(content);
    auto *card = new QPushButton(QStringLiteral("card"));
    card->setMinimumSize(200, 120);
    grid->addWidget(card);
    grid->addStretch(1);
    area->setWidget(content);
    area->setWidgetResizable(true);
    auto *pull = new PullToRefresh(area);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(pull);
    window.resize(400, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy requested(pull, &PullToRefresh::refreshRequested);
    QSignalSpy clicked(card, &QPushButton::clicked);
    const QPoint at(40, 40);
    Fixture::send(card, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // The press must really have reached the button, or the check for no click further down would
    // pass for the wrong reason.
    QVERIFY(card->isDown());
    for (int dy = 20; dy <= 240; dy += 20)
        Fixture::send(card, QEvent::MouseMove, at + QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
    // The pull has released the button before the mouse release arrives, and a button that is not
    // down does not click on release.
    QVERIFY(!card->isDown());
    Fixture::send(card, QEvent::MouseButtonRelease, at + QPoint(0, 240), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(clicked.count(), 0);
    pull->finishRefresh();
    QTest::mouseClick(card, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestPullToRefresh)
#include "tst_pull_to_refresh.moc"
