#pragma once

#include "kit/sql/sql_batch.h"
#include "kit/sql/sql_connection.h"
#include "kit/sql/sql_open_options.h"
#include "kit/sql/sql_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The asynchronous SQL layer: one SQLite connection owned by one dedicated worker thread. Jobs
// run on that thread in the order in which they were issued; the issuing coroutine awaits the
// result and resumes on the thread that owns this object (the user-interface thread), with the
// job's exception rethrown there.
//
// With g++ 12, never write a lambda or a braced temporary inside a co_await expression (such
// temporaries are destroyed twice): bind the job to a local and pass it with std::move.
//
// Destroying the object finishes every queued job, closes the connection and stops the thread;
// coroutines still awaiting a job at that moment are never resumed, so owners destroy it only
// when idle (at the end of the process or between tests).
class SqlDatabase : public QObject
{
    Q_OBJECT

public:
    explicit SqlDatabase(QObject *parent = nullptr);
    ~SqlDatabase() override;

    // Runs job(connection) on the worker and yields its result.
    template <typename Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job &, SqlConnection &>>
    {
        using Result = std::invoke_result_t<Job &, SqlConnection &>;
        // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
        JobAwaiter<Result> awaiter(this, std::function<Result(SqlConnection &)>(std::move(job)));
        if constexpr (std::is_void_v<Result>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }

    QCoro::Task<void> open(QString path, SqlOpenOptions options);
    QCoro::Task<void> close();
    QCoro::Task<void> execute(std::string sql, std::vector<SqlValue> arguments = {});
    QCoro::Task<SqlResult> query(std::string sql, std::vector<SqlValue> arguments = {});
    QCoro::Task<void> executeBatch(SqlBatch batch);

    QThread *workerThread() const { return m_thread; }

private:
    class Worker;

    template <typename Result>
    struct JobState
    {
        std::function<Result(SqlConnection &)> job;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
        std::coroutine_handle<> awaiting;
    };

    template <typename Result>
    class JobAwaiter
    {
    public:
        JobAwaiter(SqlDatabase *database, std::function<Result(SqlConnection &)> job)
            : m_database(database), m_state(std::make_shared<JobState<Result>>())
        {
            m_state->job = std::move(job);
        }

        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> awaiting)
        {
            m_state->awaiting = awaiting;
            auto state = m_state;
            QObject *resumeContext = m_database;
            m_database->post([state, resumeContext](SqlConnection &connection) {
                try {
                    if constexpr (std::is_void_v<Result>)
                        state->job(connection);
                    else
                        state->value.emplace(state->job(connection));
                } catch (...) {
                    state->error = std::current_exception();
                }
                state->job = nullptr;  // release what the job captured on the worker
                QMetaObject::invokeMethod(
                    resumeContext, [state] { state->awaiting.resume(); }, Qt::QueuedConnection);
            });
        }

        Result await_resume()
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<Result>)
                return std::move(*m_state->value);
        }

    private:
        SqlDatabase *m_database;
        std::shared_ptr<JobState<Result>> m_state;
    };

    void post(std::function<void(SqlConnection &)> job);

    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
};
