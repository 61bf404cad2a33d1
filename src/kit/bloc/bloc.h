#pragma once

#include "kit/bloc/bloc_observer.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <typeinfo>
#include <utility>
#include <variant>

// The non-template part of every state holder: its signals and its open/closed flag.
class BlocBase : public QObject
{
    Q_OBJECT
public:
    explicit BlocBase(QObject *parent = nullptr);
    ~BlocBase() override;

    bool isClosed() const { return m_closed; }

    // Handlers of all state holders that have started and not finished yet (also those of closed
    // or deleted holders, which still run to their end). Tests wait for 0 before they tear down.
    static int runningHandlers();
    // Stops publishing for good; later events are ignored. Idempotent.
    void close();

Q_SIGNALS:
    // Published after the state changed to a value different from the previous one.
    void stateChanged();

protected:
    void notifyCreated();
    void notifyEvent(const char *eventType);
    void notifyChanged();
    static QCoro::Task<> guard(QCoro::Task<> handler, QPointer<BlocBase> bloc);

private:
    bool m_closed = false;
};

// A state holder driven by typed events. `add` starts the event's handler at once (handlers of
// one holder are not serialised: each runs as its own coroutine); `emit` publishes a state only
// when it differs from the current one, and nothing after close().
//
// A handler that awaits must check, after every co_await, that its holder still lives (keep a
// QPointer to `this`, or use `alive()` on one), because the holder's screen may be gone.
template<typename Event, typename State>
class Bloc : public BlocBase
{
public:
    using EventType = Event;
    using StateType = State;

    explicit Bloc(State initial, QObject *parent = nullptr)
        : BlocBase(parent), m_state(std::move(initial))
    {}

    const State &state() const { return m_state; }

    void add(Event event)
    {
        if (isClosed())
            return;
        notifyEvent(eventName(event));
        guard(mapEvent(std::move(event)), QPointer<BlocBase>(this));
    }

protected:
    // Starts the handler of one event. Usually a std::visit onto member coroutines.
    virtual QCoro::Task<> mapEvent(Event event) = 0;

    void emit(State state)
    {
        if (isClosed() || state == m_state)
            return;
        m_state = std::move(state);
        notifyChanged();
        Q_EMIT stateChanged();
    }

private:
    template<typename E>
    static const char *eventName(const E &event)
    {
        if constexpr (requires { std::visit([](const auto &) {}, event); })
            return std::visit([](const auto &e) { return typeid(e).name(); }, event);
        else
            return typeid(event).name();
    }

    State m_state;
};

// Calls `fn(state)` on `context`'s behalf for every state published after this call (the current
// state is not replayed): the one-shot reactions of a view (notices, closing, navigation).
template<typename B, typename Fn>
QMetaObject::Connection listenTo(B *bloc, QObject *context, Fn fn)
{
    return QObject::connect(bloc, &BlocBase::stateChanged, context,
                            [bloc, fn = std::move(fn)]() { fn(bloc->state()); });
}
