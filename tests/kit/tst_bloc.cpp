/*
 * Drives a small counter holder through the Bloc base to pin down when states are published and
 * what happens to handlers that are still waiting. An event given to add() reaches mapEvent, which
 * picks an on() coroutine by the event's type; that coroutine updates current and emits a
 * CounterValue. Delays in Increment and Fail keep a handler suspended long enough to overlap,
 * close or delete the holder, or to fail later.
 */
#include "kit/bloc/bloc.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <chrono>
#include <variant>

using namespace std::chrono_literals;

namespace {

struct Increment { int by = 1; std::chrono::milliseconds delay{0}; bool operator==(const Increment &) const = default; };
struct SetTo { int value = 0; bool operator==(const SetTo &) const = default; };
struct Fail { bool operator==(const Fail &) const = default; };
using CounterEvent = std::variant<Increment, SetTo, Fail>;

struct CounterIdle { bool operator==(const CounterIdle &) const = default; };
struct CounterValue { int value = 0; bool operator==(const CounterValue &) const = default; };
using CounterState = std::variant<CounterIdle, CounterValue>;

class CounterBloc : public Bloc<CounterEvent, CounterState>
{
public:
    CounterBloc() : Bloc(CounterIdle{}) {}
    int current = 0;

protected:
    QCoro::Task<> mapEvent(CounterEvent event) override
    {
        // The visitor needs one return type, so each on() overload returns QCoro::Task<>; a new
        // event type without an overload does not compile. Events go by value, so a suspended
        // handler keeps its own copy.
        return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
    }

private:
    QCoro::Task<> on(Increment e)
    {
        // Taken before the first suspension: the holder may be deleted during the sleep, and after
        // it no member may be touched until this pointer is checked.
        QPointer self(this);
        if (e.delay.count() > 0)
            co_await QCoro::sleepFor(e.delay);
        if (!self)
            co_return;
        current += e.by;
        emit(CounterValue{current});
    }
    QCoro::Task<> on(SetTo e)
    {
        current = e.value;
        emit(CounterValue{e.value});
        // Nothing is awaited here; this statement is what makes the function a coroutine.
        co_return;
    }
    QCoro::Task<> on(Fail)
    {
        // Sleeping first makes the exception surface from the event loop, after add() has
        // returned.
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("handler failed");
    }
};

struct RecordingObserver : BlocObserver
{
    int created = 0, events = 0, changes = 0, errors = 0, closed = 0;
    void onCreate(const BlocBase &) override { ++created; }
    void onEvent(const BlocBase &, const char *) override { ++events; }
    void onChange(const BlocBase &) override { ++changes; }
    void onError(const BlocBase &, const std::exception_ptr &) override { ++errors; }
    void onClose(const BlocBase &) override { ++closed; }
};

} // namespace

class TestBloc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equalStatesAreNotPublishedAgain()
    {
        CounterBloc bloc;
        int published = 0;
        connect(&bloc, &BlocBase::stateChanged, this, [&] { ++published; });
        bloc.add(SetTo{3});
        bloc.add(SetTo{3});
        bloc.add(SetTo{4});
        // Values 3, 3, 4 give two publications. No event loop runs before this check, so undelayed
        // handlers must finish inside add().
        QCOMPARE(published, 2);
        QCOMPARE(bloc.state(), CounterState(CounterValue{4}));
    }

    void handlersRunConcurrentlyAndPublishInCompletionOrder()
    {
        CounterBloc bloc;
        QList<int> seen;
        listenTo(&bloc, this, [&](const CounterState &s) {
            if (auto *v = std::get_if<CounterValue>(&s))
                seen << v->value;
        });
        bloc.add(Increment{1, 60ms});  // starts first, finishes last
        bloc.add(Increment{10, 5ms});
        QTRY_COMPARE(seen.size(), 2);
        // The 5 ms handler makes 0 + 10 = 10, then the 60 ms one makes 10 + 1 = 11.
        QCOMPARE(seen, (QList<int>{10, 11}));
    }

    void nothingIsPublishedAfterClose()
    {
        CounterBloc bloc;
        int published = 0;
        connect(&bloc, &BlocBase::stateChanged, this, [&] { ++published; });
        bloc.add(Increment{1, 20ms});
        bloc.close();
        bloc.add(SetTo{9});  // ignored: the holder is closed
        // Outlasts the 20 ms delay, so the pending increment had its chance to publish.
        QTest::qWait(60);
        QCOMPARE(published, 0);
        QCOMPARE(bloc.state(), CounterState(CounterIdle{}));
    }

    void holderDestroyedWhileHandlerWaits()
    {
        auto *bloc = new CounterBloc;
        bloc->add(Increment{1, 20ms});
        delete bloc;  // the handler resumes, sees its holder gone and stops
        QTest::qWait(60);
    }

    void observerSeesLifecycleAndUncaughtFailures()
    {
        RecordingObserver observer;
        // Installed before the holder is built, so that its creation is counted.
        BlocObserver::setObserver(&observer);
        {
            CounterBloc bloc;
            bloc.add(SetTo{1});
            bloc.add(Fail{});
            QTest::ignoreMessage(QtWarningMsg, "state holder: unhandled failure in a handler: handler failed");
            QTRY_COMPARE(observer.errors, 1);
        }
        // Detached only after the inner block, so the holder's destruction still counts as a
        // close, and before the local observer dies.
        BlocObserver::setObserver(nullptr);
        QCOMPARE(observer.created, 1);
        QCOMPARE(observer.events, 2);
        // Only SetTo changes the state; Fail counts as an event but emits nothing.
        QCOMPARE(observer.changes, 1);
        QCOMPARE(observer.closed, 1);
    }
};

QTEST_GUILESS_MAIN(TestBloc)
#include "tst_bloc.moc"
