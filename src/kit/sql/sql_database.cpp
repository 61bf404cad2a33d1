/*
 * Turns each call into a job that runs on a worker thread and lets the calling coroutine await its
 * outcome. The named calls move their arguments into a closure, so the job owns what it needs once
 * the caller is suspended; run() wraps it in an awaiter, which hands it to post() for queuing. The
 * connection lives inside the worker object and is used only by such jobs.
 */
#include "kit/sql/sql_database.h"

class SqlDatabase::Worker : public QObject
{
public:
    SqlConnection connection;
};

SqlDatabase::SqlDatabase(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_worker(new Worker)
{
    m_thread->setObjectName(QStringLiteral("sql-worker"));
    // The worker is created without a parent because Qt does not move an object that has one to
    // another thread.
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

// Must not run on the worker thread: a blocking queued call to the current thread would deadlock.
SqlDatabase::~SqlDatabase()
{
    // Blocking: runs after every job queued before it, and closes the connection on its thread.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->connection.close(); },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Deleted only after wait() has returned, when no event can still be running on the worker.
    delete m_worker;
    delete m_thread;
}

void SqlDatabase::post(std::function<void(SqlConnection &)> job)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "SqlDatabase",
               "jobs are issued from the thread that owns the database");
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, job = std::move(job)] { job(worker->connection); },
        Qt::QueuedConnection);
}

QCoro::Task<void> SqlDatabase::open(QString path, SqlOpenOptions options)
{
    auto job = [path = std::move(path), options = std::move(options)](SqlConnection &c) {
        c.open(path, options);
    };
    co_await run(std::move(job));
}

QCoro::Task<void> SqlDatabase::close()
{
    auto job = [](SqlConnection &c) { c.close(); };
    co_await run(std::move(job));
}

QCoro::Task<void> SqlDatabase::execute(std::string sql, std::vector<SqlValue> arguments)
{
    auto job = [sql = std::move(sql), arguments = std::move(arguments)](SqlConnection &c) {
        c.execute(sql, arguments);
    };
    co_await run(std::move(job));
}

QCoro::Task<SqlResult> SqlDatabase::query(std::string sql, std::vector<SqlValue> arguments)
{
    auto job = [sql = std::move(sql), arguments = std::move(arguments)](SqlConnection &c) {
        return c.query(sql, arguments);
    };
    co_return co_await run(std::move(job));
}

QCoro::Task<void> SqlDatabase::executeBatch(SqlBatch batch)
{
    auto job = [batch = std::move(batch)](SqlConnection &c) { c.executeBatch(batch); };
    co_await run(std::move(job));
}
