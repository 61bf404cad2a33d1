#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

// What an awaited request gave its handler: its value or its failure's text, or word that the
// object that awaited it is gone (then the handler returns at once and touches nothing).
//
//     auto reply = co_await request(this, m_repository.getCustomers(1, search));
//     if (reply.gone())
//         co_return;
//     if (reply.failed()) {
//         emit(CustomersError{_handleErrorMessage(reply.failure())});
//         co_return;
//     }
//     m_customers = reply.take();
//
// Two requests started together and then awaited one after the other: the owner can go while
// the first is awaited though the second has already ended, so a handler checks gone() of both.
//
// A failure's text is its what(): "Exception: " and the message for the client's failures,
// which is what the holders' message tables read.
template<typename T>
class Reply
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Reply ofValue(Value value) { Reply r; r.m_value = std::move(value); return r; }
    static Reply ofFailure(QString text, std::exception_ptr error = nullptr)
    {
        Reply r;
        r.m_failure = std::move(text);
        r.m_error = std::move(error);
        return r;
    }
    static Reply ofGone() { Reply r; r.m_gone = true; return r; }

    // The awaiting object was destroyed while the request ran.
    bool gone() const { return m_gone; }
    bool failed() const { return !m_gone && !m_value.has_value(); }
    bool succeeded() const { return m_value.has_value(); }
    const QString &failure() const { return m_failure; }
    // The failure itself, for a holder that tells failures apart by more than their text.
    const std::exception_ptr &error() const { return m_error; }
    const Value &value() const { return *m_value; }
    Value take() { return std::move(*m_value); }

private:
    Reply() = default;
    std::optional<Value> m_value;
    QString m_failure;
    std::exception_ptr m_error;
    bool m_gone = false;
};

namespace detail {
inline QString failureTextOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown failure");
    }
}
} // namespace detail

// Awaits `task` for `owner` (a QObject: a state holder, a view). A failure does not throw; it
// comes back as its text. The task is taken by value, so it lives in this coroutine's frame.
template<typename Owner, typename T>
QCoro::Task<Reply<T>> request(Owner *owner, QCoro::Task<T> task)
{
    const QPointer<Owner> self(owner);
    std::exception_ptr error;
    std::optional<typename Reply<T>::Value> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace();
        } else {
            T result = co_await std::move(task);
            value.emplace(std::move(result));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        Reply<T> gone = Reply<T>::ofGone();
        co_return gone;
    }
    if (error) {
        Reply<T> failed = Reply<T>::ofFailure(detail::failureTextOf(error), error);
        co_return failed;
    }
    Reply<T> done = Reply<T>::ofValue(std::move(*value));
    co_return done;
}
