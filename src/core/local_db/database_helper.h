#pragma once

#include "core/local_db/cache_epoch.h"
#include "features/categories/data/models/category_model.h"
#include "features/customers/data/models/customer_model.h"
#include "features/expenses/data/models/expense_model.h"
#include "features/invoices/data/models/invoice_model.h"
#include "features/suppliers/data/models/supplier_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SqlConnection;
class SqlDatabase;
class SqlBatch;

// Where a page written to the cache came from.
struct CachedPage
{
    // Its number in the list the table keeps (the one whose first page replaces the table: the
    // unfiltered list, or the list of one invoice type), so that its rows read back in the back
    // end's order. None for a page of a narrower list (a search, a filter): its rows keep the
    // place the table's own list gave them, and rows the table did not hold go after every row
    // that has a place.
    std::optional<int> page = 1;
    // The cache's clear epoch when the request was sent: after a clear or a sign-out since, the
    // page is not written.
    quint64 sentIn = CacheEpoch::current();
};

// The local read cache: one SQLite file, "tarvolin.db" in the application-support folder, opened
// once on first use and kept open for the process. Every statement runs on the SQL worker
// thread; every operation is awaited from the user-interface thread.
//
// Every failure reaches the caller as CacheError (its message is the user's text). Like every
// coroutine here, the saves take their records by value. A cache that cannot be opened or read (garbage, truncated, another program's
// database) is set aside as "tarvolin.db.broken" and a fresh one is created. A cache file left in
// the working directory by an older version is moved in at most once per process, and only into
// a folder that never had a cache (none there, none set aside).
class DatabaseHelper
{
public:
    static constexpr int databaseVersion = 9;
    static constexpr int pageSize = 10;
    static QString fileName() { return QStringLiteral("tarvolin.db"); }

    static DatabaseHelper &instance();

    // The open database. Concurrent first callers share one opening; a failed opening is not
    // kept: its callers all receive its CacheError and the next call tries again.
    QCoro::Task<SqlDatabase *> database();

    // Saves write one page in one transaction: with clear, the table is emptied first (for
    // invoices, only the rows of the given type unless it is "all"); rows with the same id are
    // replaced. Either all of it is written or nothing; nothing when `from.sentIn` is no longer
    // the current epoch (checked on the worker, with the write).
    QCoro::Task<void> saveCategories(std::vector<CategoryModel> categories, bool clear,
                                     CachedPage from = {});
    QCoro::Task<void> saveCustomers(std::vector<CustomerModel> customers, bool clear,
                                    CachedPage from = {});
    QCoro::Task<void> saveSuppliers(std::vector<SupplierModel> suppliers, bool clear,
                                    CachedPage from = {});
    QCoro::Task<void> saveProducts(std::vector<nlohmann::json> products, bool clear,
                                   CachedPage from = {});
    QCoro::Task<void> saveInvoices(std::vector<InvoiceModel> invoices, bool clear,
                                   QString type, CachedPage from = {});
    QCoro::Task<void> saveExpenses(std::vector<Expense> expenses, bool clear,
                                   CachedPage from = {});

    // Local reads return page `page` (from 1) of at most 10 rows in the back end's order: by
    // the place each row had in the list it was saved from (`CachedPage`), rows without a place
    // last, by ascending id. Searches match "%text%" with LIKE, the text taken literally ("%"
    // and "_" in it match only themselves).
    QCoro::Task<std::vector<CategoryModel>> getLocalCategories(int page);
    // search on name or phone
    QCoro::Task<std::vector<CustomerModel>> getLocalCustomers(int page, QString search);
    // search on name or contact_name
    QCoro::Task<std::vector<SupplierModel>> getLocalSuppliers(int page, QString search);
    // search on name; categoryId 0 or none: every category; stockFilter 1: quantity > 0,
    // 0: quantity <= 0, anything else or none: no filter. The maps exactly as they were saved.
    QCoro::Task<std::vector<nlohmann::json>> getLocalProducts(int page, QString search,
                                                              std::optional<qint64> categoryId,
                                                              std::optional<qint64> stockFilter);
    // "all" as status or type: no condition on it
    QCoro::Task<std::vector<InvoiceModel>> getLocalInvoices(int page, QString status, QString type);
    // {"data": [rows]}, each row a map of the seven expense columns (those of `Expense::toJson`)
    QCoro::Task<nlohmann::json> getLocalExpenses(int page);

    // Any JSON value under a text key, replacing an earlier one; nothing when `sentIn` is no
    // longer the current epoch.
    QCoro::Task<void> saveReport(QString key, nlohmann::json value,
                                 quint64 sentIn = CacheEpoch::current());
    // The stored value; nullopt when the key has no row.
    QCoro::Task<std::optional<nlohmann::json>> getLocalReport(QString key);

    // Empties every cached table in one transaction (another shop signed in). Advances the
    // epoch first: no reply sent before the call is written after it.
    QCoro::Task<void> clearAll();

    // For repositories: awaits a cache write and drops its failure with one debug line, so data
    // that was fetched still reaches the caller. Yields whether the write succeeded.
    static QCoro::Task<bool> writeQuietly(QCoro::Task<void> write);

    // Start-up: loads the SQLite engine once (opens and closes one in-memory database); throws
    // std::runtime_error when SQLite cannot be used.
    static void prepareEngine();

    // The folder the cache lives in and its file's full path.
    static QString directory();
    static QString filePath();

    // Tests: the folder instead of the application-support folder ("" restores it), the folder
    // searched for an old file instead of the working directory, and dropping the instance (only
    // while no operation is pending; the next instance() opens anew).
    static void setDirectoryForTesting(const QString &directory);
    static void setOldFileDirectoryForTesting(const QString &directory);
    static void resetForTesting();
    // Cache operations started and not yet ended (a test ends its fixture once none runs).
    static int operationsInFlight();
    int openingsStartedForTesting() const { return m_openingsStarted; }

    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

private:
    struct PendingOpening;

    DatabaseHelper();

    QCoro::Task<SqlDatabase *> _initDB();
    static void _migrateOldDatabase(const QString &folder, const QString &oldFolder);
    static void _createDB(SqlConnection &db, int version);
    static void _upgradeDB(SqlConnection &db, int oldVersion, int newVersion);

    // Runs a job against the open database; turns every failure into CacheError and, when the
    // file turns out to be corrupt, sets it aside so the next call starts a fresh one.
    QCoro::Task<void> _run(std::function<void(SqlConnection &)> job);
    // Runs the batch unless `sentIn` is given and no longer the current epoch.
    QCoro::Task<void> _write(SqlBatch batch, std::optional<quint64> sentIn);

    std::unique_ptr<SqlDatabase> m_db;
    bool m_open = false;
    quint64 m_generation = 0;
    QString m_path;
    std::shared_ptr<PendingOpening> m_pending;
    int m_openingsStarted = 0;
};
