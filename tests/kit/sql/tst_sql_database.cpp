/*
 * Checks an SQLite wrapper that runs its jobs on a worker thread and hands results or SqlError
 * exceptions back to the coroutine that awaits them. The tests block on each outcome with
 * awaitTask, and go to the raw sqlite3 API where a file must be prepared or inspected without the
 * wrapper. They share one temporary directory but use different file names, so no test sees
 * another's tables.
 */
#include "kit/sql/sql_database.h"
#include "kit/sql/sql_error.h"
#include "support/await_task.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Both at() and std::get throw, so a missing row or a value of another type fails the test instead
// of reading something wrong.
qint64 integerAt(const SqlResult &result, std::size_t row = 0, std::size_t column = 0)
{
    return std::get<qint64>(result.rows.at(row).at(column));
}

// Issues every job before awaiting the first, so several can be queued at once. Each job copies
// its i, because the loop may have moved on when it runs. A count of 3 gives 0, 1, 2.
QCoro::Task<std::vector<int>> runInOrder(SqlDatabase &db, int count)
{
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < count; ++i)
        tasks.push_back(db.run([i](SqlConnection &) { return i; }));
    std::vector<int> results;
    for (auto &task : tasks)
        results.push_back(co_await task);
    co_return results;
}

// The thread a coroutine runs on once its job is done.
QCoro::Task<void> recordResumingThread(SqlDatabase &db, QThread **resumedOn)
{
    auto job = [](SqlConnection &) {};
    co_await db.run(std::move(job));
    *resumedOn = QThread::currentThread();
}

} // namespace

class TestSqlDatabase : public QObject
{
    Q_OBJECT

private:
    // Removed together with the test object, not after each test, which is why every test needs
    // its own file name.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void jobsRunOnTheWorkerInOrderAndResumeOnTheCaller()
    {
        SqlDatabase db;
        QThread *jobThread = nullptr;
        // No file has been opened yet: run() needs only the worker. The local is written on that
        // thread and read after awaitTask returns, so the two accesses do not overlap.
        awaitTask(db.run([&jobThread](SqlConnection &) { jobThread = QThread::currentThread(); }));
        QCOMPARE(jobThread, db.workerThread());
        QVERIFY(jobThread != QThread::currentThread());
        QThread *resumedOn = nullptr;
        awaitTask(recordResumingThread(db, &resumedOn));
        QCOMPARE(resumedOn, QThread::currentThread());

        // Jobs issued one after another run in that order, each writing what the previous left.
        awaitTask(db.open(path("order.db"), {}));
        awaitTask(db.execute("CREATE TABLE t (v INTEGER)"));
        // The tasks are kept but not awaited. The query below is issued last, so it sees all 50
        // rows only if the jobs run in the order of issue.
        std::vector<QCoro::Task<void>> writes;
        for (int i = 0; i < 50; ++i)
            writes.push_back(db.execute("INSERT INTO t (v) VALUES (?)", {qint64(i)}));
        // With no deletions, rowid grows with each insert, so row i holding the value i shows that
        // the inserts ran in order.
        const SqlResult rows = awaitTask(db.query("SELECT v FROM t ORDER BY rowid"));
        QCOMPARE(rows.rows.size(), std::size_t(50));
        for (int i = 0; i < 50; ++i)
            QCOMPARE(integerAt(rows, std::size_t(i)), qint64(i));

        const std::vector<int> results = awaitTask(runInOrder(db, 20));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(results[std::size_t(i)], i);
    }

    void aJobsExceptionReachesTheAwaitingCoroutine()
    {
        SqlDatabase db;
        awaitTask(db.open(path("errors.db"), {}));
        // Without this flag the test would pass when nothing is thrown at all.
        bool thrown = false;
        try {
            awaitTask(db.execute("SELECT * FROM no_such_table"));
        } catch (const SqlError &error) {
            thrown = true;
            QCOMPARE(error.primaryCode(), SQLITE_ERROR);
        }
        QVERIFY(thrown);
        // The connection goes on working.
        QCOMPARE(integerAt(awaitTask(db.query("SELECT 7"))), qint64(7));
    }

    void valuesAreBoundNeverSpliced()
    {
        SqlDatabase db;
        awaitTask(db.open(path("bind.db"), {}));
        // Columns without a declared type convert nothing, so each value comes back in the type it
        // was bound with.
        awaitTask(db.execute("CREATE TABLE t (a, b, c, d)"));
        // Pasted into the statement, this text would end the quoted literal and drop the table.
        // Bound, it is plain data and must come back unchanged.
        const std::string hostile = "x'); DROP TABLE t; --";
        // 1 << 40 is 1099511627776, too large for 32 bits, so a narrowing on the way in or out
        // would show. A default SqlValue stands for NULL.
        awaitTask(db.execute("INSERT INTO t VALUES (?, ?, ?, ?)",
                                  {hostile, qint64(1) << 40, 2.5, SqlValue()}));
        const SqlResult rows = awaitTask(db.query("SELECT a, b, c, d, typeof(d) FROM t"));
        QCOMPARE(std::get<std::string>(rows.rows[0][0]), hostile);
        QCOMPARE(std::get<qint64>(rows.rows[0][1]), qint64(1) << 40);
        QCOMPARE(std::get<double>(rows.rows[0][2]), 2.5);
        QVERIFY(sqlIsNull(rows.rows[0][3]));
        QCOMPARE(std::get<std::string>(rows.rows[0][4]), std::string("null"));

        bool thrown = false;
        try {
            // SQLite itself treats placeholders without a value as NULL and would insert the row,
            // so the refusal has to come from the wrapper.
            awaitTask(db.execute("INSERT INTO t VALUES (?, ?, ?, ?)", {qint64(1)}));
        } catch (const SqlError &) {
            thrown = true;
        }
        QVERIFY2(thrown, "a statement with values missing must not run");
    }

    void aBatchThatFailsHalfWayLeavesEverythingAsItWas_data()
    {
        // The batch must undo its own work in both cases, whether or not a transaction is already
        // open around it.
        QTest::addColumn<bool>("insideTransaction");
        QTest::newRow("on its own") << false;
        QTest::newRow("inside a caller's transaction") << true;
    }

    void aBatchThatFailsHalfWayLeavesEverythingAsItWas()
    {
        QFETCH(bool, insideTransaction);
        SqlDatabase db;
        awaitTask(db.open(path(insideTransaction ? "batch2.db" : "batch1.db"), {}));
        awaitTask(db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
        awaitTask(db.execute("INSERT INTO t VALUES (1, 'kept'), (2, 'kept')"));

        // The order matters: the delete and ten inserts succeed, then id 99 breaks the NOT NULL
        // rule, and id 100 stands after the failure and must not be written.
        SqlBatch batch;
        batch.add("DELETE FROM t");
        for (int i = 10; i < 20; ++i)
            batch.add("INSERT INTO t (id, v) VALUES (?, ?)", qint64(i), std::string("new"));
        batch.add("INSERT INTO t (id, v) VALUES (?, ?)", qint64(99), SqlValue());  // NOT NULL
        batch.add("INSERT INTO t (id, v) VALUES (?, ?)", qint64(100), std::string("late"));
        // Thirteen additions but two different SQL texts: the twelve inserts share one statement
        // and differ in their values.
        QCOMPARE(batch.statements().size(), std::size_t(2));

        bool thrown = false;
        try {
            awaitTask(db.run([&batch, insideTransaction](SqlConnection &c) {
                if (!insideTransaction) {
                    c.executeBatch(batch);
                    return;
                }
                // The inner catch keeps the batch's error from ending the transaction. The error
                // thrown afterwards then makes the transaction roll back, taking the caller's row
                // 3 with it, so both cases end with the same table.
                c.transaction(SqlConnection::TransactionMode::Immediate, [&] {
                    c.execute("INSERT INTO t VALUES (3, 'caller')");
                    try {
                        c.executeBatch(batch);
                    } catch (const SqlError &) {
                        // the caller's own statement survives the failed batch
                    }
                    throw SqlError(SQLITE_ERROR, "report it");
                });
            }));
        } catch (const SqlError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        const SqlResult rows = awaitTask(db.query("SELECT id, v FROM t ORDER BY id"));
        // Two rows mean that the delete was undone and that none of the ids 3, 10 to 19, 99 or 100
        // remain.
        QCOMPARE(rows.rows.size(), std::size_t(2));
        QCOMPARE(integerAt(rows, 0), qint64(1));
        QCOMPARE(integerAt(rows, 1), qint64(2));
        // No transaction was left open behind.
        QVERIFY(!awaitTask(db.run([](SqlConnection &c) { return c.inTransaction(); })));
    }

    void openingRunsCreateUpgradeOrNothingByVersion_data()
    {
        // The version found in the file before opening, where 0 stands for a file that does not
        // exist yet. The wrapper is then asked for version 3.
        QTest::addColumn<int>("fileVersion");
        QTest::addColumn<QString>("expectedSteps");
        QTest::newRow("new file") << 0 << "create 3";
        QTest::newRow("older file") << 1 << "upgrade 1 3";
        QTest::newRow("current file") << 3 << "";
        QTest::newRow("newer file, no downgrade step") << 5 << "";
    }

    void openingRunsCreateUpgradeOrNothingByVersion()
    {
        QFETCH(int, fileVersion);
        QFETCH(QString, expectedSteps);
        const QString file = path(QStringLiteral("version_%1.db").arg(fileVersion));
        if (fileVersion > 0) {
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
            const std::string sql = "PRAGMA user_version = " + std::to_string(fileVersion);
            QCOMPARE(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }

        QStringList steps;
        SqlOpenOptions options;
        options.version = 3;
        options.create = [&steps](SqlConnection &c, int version) {
            // A failed QVERIFY returns from this lambda alone. The step then goes unrecorded and
            // the test is marked as failed.
            QVERIFY(c.inTransaction());
            steps << QStringLiteral("create %1").arg(version);
        };
        options.upgrade = [&steps](SqlConnection &, int from, int to) {
            steps << QStringLiteral("upgrade %1 %2").arg(from).arg(to);
        };
        SqlDatabase db;
        awaitTask(db.open(file, options));
        // An upgrade is one call over the whole distance: from 1 to 3 the steps read "upgrade 1
        // 3", not two separate steps.
        QCOMPARE(steps.join(QLatin1Char(',')), expectedSteps);
        // The file ends at the requested version in every case, even when it came in at 5 and no
        // step ran.
        QCOMPARE(integerAt(awaitTask(db.query("PRAGMA user_version"))), qint64(3));
    }

    void aFailingUpgradeRollsBackAndClosesTheFile()
    {
        const QString file = path("failing_upgrade.db");
        {
            // The block destroys this database before the second one opens the same file.
            SqlDatabase db;
            SqlOpenOptions v1;
            v1.version = 1;
            v1.create = [](SqlConnection &c, int) { c.execute("CREATE TABLE a (x)"); };
            awaitTask(db.open(file, v1));
        }
        SqlOpenOptions v2;
        v2.version = 2;
        v2.upgrade = [](SqlConnection &c, int, int) {
            // This statement succeeds and the next one fails, so there is real work for the
            // rollback to undo.
            c.execute("CREATE TABLE b (x)");
            c.execute("CREATE TABLE a (x)");  // already there
        };
        SqlDatabase db;
        bool thrown = false;
        try {
            awaitTask(db.open(file, v2));
        } catch (const SqlError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        // The worker still takes jobs after a failed open, which is how the closed state can be
        // asked for.
        QVERIFY(!awaitTask(db.run([](SqlConnection &c) { return c.isOpen(); })));

        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        // Read through raw sqlite3, since opening with the wrapper could itself change the
        // version. One row brings both answers: the version must still be 1, and table b must not
        // exist.
        sqlite3_prepare_v2(raw, "SELECT (SELECT user_version FROM pragma_user_version), "
                                "(SELECT count(*) FROM sqlite_master WHERE name = 'b')",
                           -1, &statement, nullptr);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(statement, 0), 1);
        QCOMPARE(sqlite3_column_int(statement, 1), 0);
        sqlite3_finalize(statement);
        sqlite3_close(raw);
    }

    void connectionsRunDefensiveWithoutTrustedSchema()
    {
        SqlDatabase db;
        SqlOpenOptions options;
        options.enableTriggers = false;
        awaitTask(db.open(path("defensive.db"), options));
        const auto flags = awaitTask(db.run([](SqlConnection &c) {
            // Passing -1 as the new value asks for a setting without changing it. The variables
            // also start at -1, which matches neither on nor off, so a query that fails cannot
            // pass for an answer.
            int defensive = -1, trusted = -1, triggers = -1;
            sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
            sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
            sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
            return std::array<int, 3>{defensive, trusted, triggers};
        }));
        QCOMPARE(flags[0], 1);
        QCOMPARE(flags[1], 0);
        QCOMPARE(flags[2], 0);

        // With triggers off, a trigger in the file does not fire on our writes.
        awaitTask(db.execute("CREATE TABLE t (x)"));
        awaitTask(db.execute("CREATE TABLE log (x)"));
        // Creating a trigger still works while triggers are disabled; only its firing is held
        // back, so log must stay empty after the insert.
        awaitTask(db.execute(
            "CREATE TRIGGER spy AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.x); END"));
        awaitTask(db.execute("INSERT INTO t VALUES (1)"));
        QCOMPARE(integerAt(awaitTask(db.query("SELECT count(*) FROM log"))), qint64(0));
    }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display. It
// still provides the event loop.
QTEST_GUILESS_MAIN(TestSqlDatabase)
#include "tst_sql_database.moc"
