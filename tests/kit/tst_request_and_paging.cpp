#include "kit/bloc/paged_list.h"
#include "kit/bloc/request.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<int> failureAfter(std::chrono::milliseconds delay, const char *text)
{
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error(text);
}

QCoro::Task<void> nothingAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

// The shape of a state holder's handler: after the request it touches `this` only when alive.
struct Owner : QObject
{
    int touched = 0;
    QString seenFailure;
    std::optional<int> seenValue;
    bool sawVoid = false;

    QCoro::Task<> fetch(QCoro::Task<int> task)
    {
        auto reply = co_await request(this, std::move(task));
        if (reply.gone())
            co_return;
        ++touched;
        if (reply.failed())
            seenFailure = reply.failure();
        else
            seenValue = reply.take();
    }

    QCoro::Task<> save(QCoro::Task<void> task)
    {
        auto reply = co_await request(this, std::move(task));
        if (reply.gone())
            co_return;
        ++touched;
        sawVoid = reply.succeeded();
    }
};

} // namespace

class TestRequestAndPaging : public QObject
{
    Q_OBJECT

private slots:
    void aRequestGivesItsValueOrItsFailureText()
    {
        Owner owner;
        owner.fetch(valueAfter(1ms, 42));
        QTRY_COMPARE(owner.touched, 1);
        QCOMPARE(owner.seenValue, std::optional<int>(42));
        owner.fetch(failureAfter(1ms, "Exception: timeout"));
        QTRY_COMPARE(owner.touched, 2);
        QCOMPARE(owner.seenFailure, QStringLiteral("Exception: timeout"));
        owner.save(nothingAfter(1ms));
        QTRY_COMPARE(owner.touched, 3);
        QVERIFY(owner.sawVoid);
    }

    // The owner destroyed while its request runs: the handler learns it and touches nothing
    // (AddressSanitizer would see a touch of the freed owner).
    void anOwnerDestroyedMidRequestIsNeverTouched()
    {
        auto owner = std::make_unique<Owner>();
        bool ended = false;
        auto watch = [](Owner *o, bool *ended) -> QCoro::Task<> {
            auto reply = co_await request(o, valueAfter(20ms, 1));
            *ended = reply.gone();
        };
        watch(owner.get(), &ended);
        owner->fetch(failureAfter(20ms, "late"));
        owner.reset();
        QTRY_VERIFY(ended);
    }

    void aFullPageMeansMoreAndOneNextPageRunsAtATime()
    {
        PagedList pages;
        QVERIFY(!pages.startNextPage());  // nothing loaded yet
        const PagedList::Ticket first = pages.startFirstPage();
        QCOMPARE(first.page, 1);
        QVERIFY(pages.land(first));
        pages.accept(first, 10);
        QCOMPARE(pages.page(), 1);
        QVERIFY(pages.hasMore());

        const auto next = pages.startNextPage();
        QVERIFY(next);
        QCOMPARE(next->page, 2);
        QVERIFY(pages.loadingMore());
        QVERIFY(!pages.startNextPage());  // one at a time
        QVERIFY(pages.land(*next));
        QVERIFY(!pages.loadingMore());
        pages.accept(*next, 9);           // a short page is the last
        QCOMPARE(pages.page(), 2);
        QVERIFY(!pages.hasMore());
        QVERIFY(!pages.startNextPage());
    }

    void aFailedNextPageIsAskedForAgain()
    {
        PagedList pages;
        const auto first = pages.startFirstPage();
        pages.land(first);
        pages.accept(first, 10);
        const auto failed = pages.startNextPage();
        QVERIFY(pages.land(*failed));     // failed: nothing accepted
        const auto again = pages.startNextPage();
        QVERIFY(again);
        QCOMPARE(again->page, 2);
    }

    // A reload while page 2 is in flight: page 2 lands without effect, its flag is cleared, and
    // the new list's own next page is not held back by it.
    void aNextPageStartedBeforeAReloadIsDropped()
    {
        PagedList pages;
        const auto first = pages.startFirstPage();
        pages.land(first);
        pages.accept(first, 10);
        const auto stale = pages.startNextPage();
        const auto reload = pages.startFirstPage();
        QVERIFY(!pages.loadingMore());
        QVERIFY(pages.land(reload));
        pages.accept(reload, 10);
        const auto fresh = pages.startNextPage();
        QVERIFY(fresh);
        QVERIFY(!pages.land(*stale));     // dropped, and leaves the fresh one's flag alone
        QVERIFY(pages.loadingMore());
        QCOMPARE(pages.page(), 1);
        QVERIFY(pages.land(*fresh));
        QVERIFY(!pages.loadingMore());
    }

    // While a first page is on its way the page a next one would follow is not known: none
    // starts, even when the list it replaces had more.
    void noNextPageStartsBeforeTheFirstPageLands()
    {
        PagedList pages;
        const auto first = pages.startFirstPage();
        QVERIFY(pages.loading());
        pages.land(first);
        QVERIFY(!pages.loading());
        pages.accept(first, 10);
        const auto reload = pages.startFirstPage();
        QVERIFY(pages.loadingFirstPage());
        QVERIFY(!pages.startNextPage());
        QVERIFY(!pages.land(first));      // an older first page does not end the newer one's wait
        QVERIFY(pages.loadingFirstPage());
        QVERIFY(pages.land(reload));      // landed, well or not: the wait is over
        QVERIFY(!pages.loadingFirstPage());
        const auto next = pages.startNextPage();
        QVERIFY(next);
        QCOMPARE(next->page, 2);
        QVERIFY(pages.loading());
        pages.reset();
        QVERIFY(!pages.loading());
        QVERIFY(!pages.startNextPage());
    }

    // take(): a first page replaces the items, a next page is appended, an empty next page ends
    // the list where it is; the items can be made from what the page holds.
    void takeKeepsTheItems()
    {
        struct Item
        {
            explicit Item(int v) : value(v) {}
            int value;
        };
        PagedList pages(3);
        std::vector<Item> items{Item(99)};
        const auto first = pages.startFirstPage();
        QVERIFY(pages.land(first));
        pages.take(first, items, std::vector<int>{1, 2, 3});
        QCOMPARE(items.size(), 3u);
        QCOMPARE(items.front().value, 1);
        QVERIFY(pages.hasMore());
        const auto second = pages.startNextPage();
        QVERIFY(pages.land(*second));
        pages.take(*second, items, std::vector<int>{4, 5, 6});
        QCOMPARE(items.size(), 6u);
        QCOMPARE(items.back().value, 6);
        QCOMPARE(pages.page(), 2);
        const auto third = pages.startNextPage();
        QVERIFY(pages.land(*third));
        pages.take(*third, items, std::vector<int>{});
        QCOMPARE(items.size(), 6u);
        QCOMPARE(pages.page(), 2);
        QVERIFY(!pages.hasMore());
        // a short first page of a reload
        const auto reload = pages.startFirstPage();
        QVERIFY(pages.land(reload));
        pages.take(reload, items, std::vector<int>{7});
        QCOMPARE(items.size(), 1u);
        QCOMPARE(items.front().value, 7);
        QCOMPARE(pages.page(), 1);
        QVERIFY(!pages.hasMore());
    }

    // A list published before a page was appended keeps the rows it had; a copy that fell behind
    // and is appended to gets rows of its own, and neither sees the other's.
    void pagedItemsCopiesKeepWhatTheyHeld()
    {
        PagedList pages(3);
        PagedItems<int> all;
        const auto first = pages.startFirstPage();
        QVERIFY(pages.land(first));
        pages.take(first, all, std::vector<int>{1, 2, 3});
        const PagedItems<int> published = all;
        QVERIFY(published == all);
        const auto second = pages.startNextPage();
        QVERIFY(second && pages.land(*second));
        pages.take(*second, all, std::vector<int>{4, 5, 6});
        QCOMPARE(published.toVector(), (std::vector<int>{1, 2, 3}));
        QCOMPARE(all.toVector(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        QVERIFY(!(published == all));
        QVERIFY(all.startsWith(published));
        QVERIFY(!published.startsWith(all));

        PagedItems<int> behind = published;
        behind.push_back(9);
        QCOMPARE(behind.toVector(), (std::vector<int>{1, 2, 3, 9}));
        QCOMPARE(all.toVector(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(published.toVector(), (std::vector<int>{1, 2, 3}));
        QVERIFY(!all.startsWith(behind));
        // rows of lists of their own compare by value
        QVERIFY((PagedItems<int>{1, 2, 3}) == published);
        QVERIFY(!((PagedItems<int>{1, 2, 4}) == published));
        QVERIFY((PagedItems<int>{1, 2, 3, 9, 10}).startsWith(behind));

        // a row read stays good while the list grows
        const int &firstRow = all[0];
        for (int i = 0; i < 1000; ++i)
            all.push_back(i);
        QCOMPARE(firstRow, 1);
        QCOMPARE(all.size(), std::size_t(1006));
        // a reload starts a list of its own
        const auto reload = pages.startFirstPage();
        QVERIFY(pages.land(reload));
        pages.take(reload, all, std::vector<int>{7});
        QCOMPARE(all.toVector(), (std::vector<int>{7}));
        QCOMPARE(behind.toVector(), (std::vector<int>{1, 2, 3, 9}));
    }

    void aFirstPageOvertakenByANewerOneIsDropped()
    {
        PagedList pages;
        const auto older = pages.startFirstPage();
        const auto newer = pages.startFirstPage();
        QVERIFY(pages.land(newer));
        pages.accept(newer, 3);
        QVERIFY(!pages.land(older));
        QVERIFY(!pages.hasMore());
    }
};

QTEST_GUILESS_MAIN(TestRequestAndPaging)
#include "tst_request_and_paging.moc"
