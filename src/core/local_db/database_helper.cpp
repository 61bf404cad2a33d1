#include "core/local_db/database_helper.h"

#include "core/local_db/cache_epoch.h"
#include "core/local_db/cache_error.h"
#include "core/local_db/product_cache_row.h"
#include "core/local_db/sql_json.h"
#include "core/utils/json_type_error.h"
#include "kit/sql/sql_batch.h"
#include "kit/sql/sql_connection.h"
#include "kit/sql/sql_database.h"
#include "kit/sql/sql_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <deque>
#include <set>

namespace {

// A file that holds something other than our cache, or our cache in a state no step can use.
class UnusableFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QString &directoryOverride()
{
    static QString directory;
    return directory;
}

QString &oldFileDirectoryOverride()
{
    static QString directory;
    return directory;
}

std::unique_ptr<DatabaseHelper> &instanceHolder()
{
    static std::unique_ptr<DatabaseHelper> holder;
    return holder;
}

// Whether this process has already considered moving an old file in (read on the SQL worker).
std::atomic<bool> oldFileConsidered{false};

const QString brokenSuffix = QStringLiteral(".broken");
const QString movingSuffix = QStringLiteral(".moving");
const QString walSuffix = QStringLiteral("-wal");
const QString shmSuffix = QStringLiteral("-shm");

// Tables as each version first created them (the upgrades add the later columns).
constexpr const char *createCategories =
    "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT, products_count INTEGER";
constexpr const char *createExpenses =
    "CREATE TABLE expenses (id INTEGER PRIMARY KEY, title TEXT, amount REAL, date TEXT, "
    "note TEXT, receipt_image TEXT";
constexpr const char *createSuppliers =
    "CREATE TABLE suppliers (id INTEGER PRIMARY KEY, name TEXT, contact_name TEXT, phone TEXT, "
    "address TEXT, balance REAL";
constexpr const char *createReportsCache =
    "CREATE TABLE reports_cache (key TEXT PRIMARY KEY, data TEXT)";
constexpr const char *createCustomers =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT, "
    "address TEXT, debt REAL";
constexpr const char *createInvoicesV6 =
    "CREATE TABLE invoices (id INTEGER PRIMARY KEY, number TEXT, type TEXT, customer_id INTEGER, "
    "customer_name TEXT, total REAL, paid REAL, remaining REAL, status TEXT, date TEXT, "
    "items TEXT, payments TEXT";
constexpr const char *createProducts =
    "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, category_id INTEGER, "
    "quantity INTEGER, data TEXT";

// Version 9 keeps each list row's place in the back end's order ("position"), and an
// expense's category.
constexpr const char *positionColumn = ", position INTEGER";

// A list table's statement: as first created, or with the columns of the current version.
std::string createList(const char *statement, bool current)
{
    return std::string(statement) + (current ? positionColumn : "") + ")";
}

std::string createInvoices(bool withDiscount, bool current)
{
    return std::string(createInvoicesV6)
           + (withDiscount ? ", discount_type TEXT, discount_value REAL" : "")
           + (current ? positionColumn : "") + ")";
}

std::string createExpensesTable(bool current)
{
    return std::string(createExpenses) + (current ? ", category TEXT" : "")
           + (current ? positionColumn : "") + ")";
}

// The tables that hold lists, each of which has a "position" from version 9.
constexpr const char *listTables[] = {"categories", "expenses", "suppliers", "customers",
                                      "invoices", "products"};

struct TableColumns
{
    const char *table;
    std::vector<std::string> columns;
};

const std::vector<TableColumns> &expectedSchema()
{
    static const std::vector<TableColumns> schema = {
        {"categories", {"id", "name", "products_count", "position"}},
        {"expenses", {"id", "title", "amount", "date", "note", "receipt_image", "category",
                      "position"}},
        {"suppliers", {"id", "name", "contact_name", "phone", "address", "balance", "position"}},
        {"reports_cache", {"key", "data"}},
        {"customers", {"id", "name", "phone", "email", "address", "debt", "position"}},
        {"invoices", {"id", "number", "type", "customer_id", "customer_name", "total", "paid",
                      "remaining", "status", "date", "items", "payments", "discount_type",
                      "discount_value", "position"}},
        {"products", {"id", "name", "category_id", "quantity", "data", "position"}},
    };
    return schema;
}

constexpr const char *categoryColumns[] = {"id", "name", "products_count"};
constexpr const char *customerColumns[] = {"id", "name", "phone", "email", "address", "debt"};
constexpr const char *supplierColumns[] = {"id", "name", "contact_name", "phone", "address",
                                           "balance"};
constexpr const char *productColumns[] = {"id", "name", "category_id", "quantity", "data"};
constexpr const char *invoiceColumns[] = {"id", "number", "type", "customer_id", "customer_name",
                                          "total", "paid", "remaining", "status", "date", "items",
                                          "payments", "discount_type", "discount_value"};
constexpr const char *expenseColumns[] = {"id", "title", "amount", "date", "note",
                                          "receipt_image", "category"};

// The statement that writes one row of a saved page: its columns, then its position. A row of
// the table's own list replaces the row with its id, place and all; a row of a narrower list
// (position bound to null) takes the place of none: a row already held keeps its own.
template <std::size_t N>
std::string rowStatement(const char *table, const char *const (&columns)[N], bool placed)
{
    std::string names;
    std::string values;
    for (const char *column : columns) {
        names += std::string(column) + ", ";
        values += "?, ";
    }
    if (placed)
        return std::string("INSERT OR REPLACE INTO ") + table + " (" + names + "position) VALUES ("
               + values + "?)";
    std::string updates;
    for (const char *column : columns) {
        if (std::string_view(column) == "id")
            continue;
        updates += (updates.empty() ? "" : ", ") + std::string(column) + " = excluded." + column;
    }
    return std::string("INSERT INTO ") + table + " (" + names + "position) VALUES (" + values
           + "?) ON CONFLICT(id) DO UPDATE SET " + updates;
}

// The position of the `index`th row of a saved page: its place in the table's own list, or
// null for a page of a narrower list.
SqlValue positionOf(const CachedPage &from, std::size_t index)
{
    if (!from.page)
        return SqlValue();
    return SqlValue(qint64(std::max(*from.page, 1) - 1) * DatabaseHelper::pageSize + qint64(index));
}

// Rows in the back end's order; rows without a place after the others, oldest id first.
constexpr const char *listOrder = " ORDER BY position IS NULL, position, id";

// The stored types a list of `type` shows: the back end lists a kind with its returns ("sale"
// takes the sale returns), so the cache keeps and clears them together. "all" is not asked here.
std::vector<std::string> typesOfList(const QString &type)
{
    if (type == InvoiceModel::typeSale)
        return {type.toStdString(), InvoiceModel::typeSaleReturn.toStdString()};
    if (type == InvoiceModel::typePurchase)
        return {type.toStdString(), InvoiceModel::typePurchaseReturn.toStdString()};
    return {type.toStdString()};
}

// "type IN (?, ...)" for the types of a list, its values appended to `arguments`.
std::string typeCondition(const QString &type, std::vector<SqlValue> &arguments)
{
    std::string condition = "type IN (";
    const std::vector<std::string> types = typesOfList(type);
    for (std::size_t i = 0; i < types.size(); ++i) {
        condition += i == 0 ? "?" : ", ?";
        arguments.emplace_back(types[i]);
    }
    return condition + ")";
}

bool isCorruption(const SqlError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB;
}

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

// Moves a file and its "-wal"/"-shm" out of the way under ".broken" names, replacing an older
// set-aside copy, so only the latest broken file is kept.
void setAside(const QString &path)
{
    for (const QString &suffix : {walSuffix, shmSuffix, QString()}) {
        const QString source = path + suffix;
        if (!fileExists(source))
            continue;
        const QString target = path + brokenSuffix + suffix;
        QFile::remove(target);
        if (!QFile::rename(source, target) && !QFile::remove(source))
            throw SqlError(SQLITE_CANTOPEN, "cannot set the broken cache file aside");
    }
    qDebug() << "cache file set aside as" << path + brokenSuffix;
}

SqlOpenOptions cacheOpenOptions()
{
    SqlOpenOptions options;
    options.version = DatabaseHelper::databaseVersion;
    // Our schema has neither; a file from elsewhere must not run any on our writes.
    options.enableTriggers = false;
    options.enableViews = false;
    options.configure = [](SqlConnection &c) {
        // Either may fail on an odd file; the opening goes on and finds out by itself.
        try {
            c.execute("PRAGMA journal_mode=WAL");
        } catch (const SqlError &) {
        }
        try {
            c.execute("PRAGMA foreign_keys=ON");
        } catch (const SqlError &) {
        }
    };
    return options;
}

qint64 firstInteger(const SqlResult &result)
{
    if (result.rows.empty() || result.rows.front().empty())
        return 0;
    const auto *value = std::get_if<qint64>(&result.rows.front().front());
    return value ? *value : 0;
}

// The cache's tables must all be there with their columns and readable; anything else is not a
// file we can use.
void verifySchema(SqlConnection &c)
{
    for (const auto &[table, columns] : expectedSchema()) {
        const SqlResult info = c.query(std::string("PRAGMA table_info(") + table + ")");
        std::set<std::string> present;
        const auto nameColumn = std::find(info.columns.begin(), info.columns.end(), "name");
        if (nameColumn == info.columns.end())
            throw UnusableFile("cannot read the table layout");
        const auto nameIndex = std::size_t(nameColumn - info.columns.begin());
        for (const auto &row : info.rows) {
            if (const auto *name = std::get_if<std::string>(&row[nameIndex]))
                present.insert(*name);
        }
        for (const auto &column : columns) {
            if (!present.count(column))
                throw UnusableFile(std::string("table ") + table + " lacks column " + column);
        }
        // Reads the table's first page, which a truncated file no longer has.
        c.query(std::string("SELECT 1 FROM ") + table + " LIMIT 1");
    }
}

void openVerified(SqlConnection &c, const QString &path, const SqlOpenOptions &options)
{
    c.open(path, options);
    try {
        verifySchema(c);
    } catch (...) {
        c.close();
        throw;
    }
}

qint64 offsetOf(int page)
{
    return qint64(std::max(page, 1) - 1) * DatabaseHelper::pageSize;
}

// "%text%" with the text taken literally: its own "%", "_" and escape characters are escaped,
// for a LIKE that names the escape character (likeEscape).
std::string likePattern(const QString &search)
{
    std::string pattern = "%";
    for (const char c : search.toStdString()) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}
constexpr const char *likeEscape = " ESCAPE '\\'";

SqlValue optionalText(const std::optional<QString> &text)
{
    return text ? SqlValue(text->toStdString()) : SqlValue();
}

// Binds the values of a record's map under the given keys, in order, then its position.
template <std::size_t N>
void addMapRow(SqlBatch &batch, const std::string &sql, const nlohmann::json &map,
               const char *const (&keys)[N], SqlValue position)
{
    std::vector<SqlValue> values;
    values.reserve(N + 1);
    for (const char *key : keys) {
        const auto found = map.find(key);
        values.push_back(found == map.end() ? SqlValue() : toSqlValue(*found, key));
    }
    values.push_back(std::move(position));
    batch.addWithArguments(sql, std::move(values));
}

// A column the file may hold already: one that went back to an older version of the program,
// which keeps the columns it does not know, comes back with them.
void addColumnOnce(SqlConnection &db, const char *table, const char *column, const char *type)
{
    const SqlResult info = db.query(std::string("PRAGMA table_info(") + table + ")");
    const auto nameColumn = std::find(info.columns.begin(), info.columns.end(), "name");
    if (nameColumn == info.columns.end())
        throw UnusableFile("cannot read the table layout");
    const auto nameIndex = std::size_t(nameColumn - info.columns.begin());
    for (const auto &row : info.rows) {
        if (const auto *name = std::get_if<std::string>(&row[nameIndex]); name && *name == column)
            return;
    }
    db.execute(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type);
}

} // namespace

// The callers that came while the file was being opened. They are resumed once it is open, all
// in one turn of the event loop and in the order they came, each issuing its statement before
// the next one resumes; a caller that comes before they all have been resumed waits behind
// them. So statements reach the worker in the order they were asked for, as they do once the
// file is open: a write waiting for the opening is never overtaken by a later one.
struct DatabaseHelper::PendingOpening
{
    bool drained = false;  // the opening has ended and every waiter has been resumed
    std::exception_ptr error;
    std::deque<std::coroutine_handle<>> waiters;
    QObject *resumeContext = nullptr;

    struct Awaiter
    {
        std::shared_ptr<PendingOpening> pending;
        bool await_ready() const noexcept { return pending->drained; }
        void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
        void await_resume() const
        {
            if (pending->error)
                std::rethrow_exception(pending->error);
        }
    };

    static void finish(const std::shared_ptr<PendingOpening> &pending, std::exception_ptr failure)
    {
        pending->error = std::move(failure);
        if (pending->waiters.empty()) {
            pending->drained = true;
            return;
        }
        // From the event loop, not from inside the opening's own coroutine.
        QMetaObject::invokeMethod(
            pending->resumeContext,
            [pending] {
                while (!pending->waiters.empty()) {
                    const std::coroutine_handle<> waiter = pending->waiters.front();
                    pending->waiters.pop_front();
                    waiter.resume();
                }
                pending->drained = true;
            },
            Qt::QueuedConnection);
    }
};

DatabaseHelper::DatabaseHelper() = default;

DatabaseHelper::~DatabaseHelper() = default;

DatabaseHelper &DatabaseHelper::instance()
{
    auto &holder = instanceHolder();
    if (!holder)
        holder.reset(new DatabaseHelper);
    return *holder;
}

void DatabaseHelper::resetForTesting()
{
    instanceHolder().reset();
    oldFileConsidered = false;  // the next opening is a new start's
}

void DatabaseHelper::setDirectoryForTesting(const QString &directory)
{
    directoryOverride() = directory;
}

void DatabaseHelper::setOldFileDirectoryForTesting(const QString &directory)
{
    oldFileDirectoryOverride() = directory;
}

QString DatabaseHelper::directory()
{
    if (!directoryOverride().isEmpty())
        return directoryOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DatabaseHelper::filePath()
{
    const QString folder = directory();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName());
}

void DatabaseHelper::prepareEngine()
{
    // A start-up step: its failure stops the start-up with the reason.
    if (sqlite3_initialize() != SQLITE_OK)
        throw std::runtime_error("SQLite could not be initialised");
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open(":memory:", &db);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("SQLite could not open an in-memory database");
}

QCoro::Task<SqlDatabase *> DatabaseHelper::database()
{
    // An opening that runs, or whose waiters are still being resumed: after them.
    if (m_pending && !m_pending->drained) {
        const auto pending = m_pending;
        PendingOpening::Awaiter opening{pending};
        co_await opening;
        co_return m_db.get();
    }
    if (m_open)
        co_return m_db.get();

    if (!m_db)
        m_db = std::make_unique<SqlDatabase>();
    auto pending = std::make_shared<PendingOpening>();
    pending->resumeContext = m_db.get();
    m_pending = pending;
    ++m_openingsStarted;

    std::exception_ptr failure;
    try {
        co_await _initDB();
    } catch (...) {
        failure = std::current_exception();
    }
    // a failed opening is not kept: once its waiters have it, the next call tries again
    m_open = !failure;
    if (m_open)
        ++m_generation;
    PendingOpening::finish(pending, failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return m_db.get();
}

QCoro::Task<SqlDatabase *> DatabaseHelper::_initDB()
{
    const QString folder = directory();
    if (folder.isEmpty())
        throw CacheError("no application-support folder");
    const QString oldFolder = oldFileDirectoryOverride().isEmpty() ? QDir::currentPath()
                                                                    : oldFileDirectoryOverride();
    const QString path = QDir(folder).filePath(fileName());

    SqlOpenOptions options = cacheOpenOptions();
    options.create = &DatabaseHelper::_createDB;
    options.upgrade = &DatabaseHelper::_upgradeDB;

    std::string failure;
    bool failed = false;
    try {
        auto job = [folder, oldFolder, path, options](SqlConnection &c) {
            if (!QDir().mkpath(folder))
                throw SqlError(SQLITE_CANTOPEN, "cannot create the application-support folder");
            // A "-wal" or "-shm" without its database belongs to nothing; left there it
            // would be replayed into the new file.
            if (!fileExists(path)) {
                QFile::remove(path + walSuffix);
                QFile::remove(path + shmSuffix);
            }
            _migrateOldDatabase(folder, oldFolder);
            try {
                openVerified(c, path, options);
                return;
            } catch (const UnusableFile &error) {
                qDebug() << "cache file not usable:" << error.what();
            } catch (const SqlError &error) {
                // The opening's statements are fixed, so a plain SQL error comes from what the
                // file holds (a schema format we cannot read, a view where a table belongs).
                if (!isCorruption(error) && error.primaryCode() != SQLITE_ERROR)
                    throw;
                qDebug() << "cache file not readable:" << error.what();
            }
            setAside(path);
            openVerified(c, path, options);
        };
        co_await m_db->run(std::move(job));
    } catch (const std::exception &error) {
        failed = true;
        failure = error.what();
    }
    if (failed)
        throw CacheError("cannot open the cache: " + failure);
    m_path = path;
    co_return m_db.get();
}

void DatabaseHelper::_migrateOldDatabase(const QString &folder, const QString &oldFolder)
{
    // Once per process, and only into a folder that never had a cache: after a file was set aside
    // (mid-session or on an earlier start) a fresh one follows, never another copy of the old.
    if (oldFileConsidered.exchange(true))
        return;
    const QString newPath = QDir(folder).filePath(fileName());
    if (fileExists(newPath) || fileExists(newPath + brokenSuffix))
        return;
    const QString oldPath = QDir(oldFolder).filePath(fileName());
    if (!fileExists(oldPath))
        return;

    // Copied under temporary names first: a half-copied database with a missing "-wal" would
    // be a corrupt one, and it must not take the real name.
    const QString temporary = newPath + movingSuffix;
    const QString suffixes[] = {QString(), walSuffix, shmSuffix};
    const auto removeTemporaries = [&] {
        for (const QString &suffix : suffixes)
            QFile::remove(temporary + suffix);
    };
    removeTemporaries();  // left over from an interrupted move

    for (const QString &suffix : suffixes) {
        const QString source = oldPath + suffix;
        if (!suffix.isEmpty() && !fileExists(source))
            continue;
        if (!QFile::copy(source, temporary + suffix)) {
            qDebug() << "old cache file not moved: copy failed";
            removeTemporaries();
            return;
        }
    }

    // A copied file runs nothing of its own here: one with triggers or views is not used.
    try {
        SqlOpenOptions options;
        options.enableTriggers = false;
        options.enableViews = false;
        SqlConnection copy;
        copy.openPlain(temporary, options);
        const qint64 objects = firstInteger(copy.query(
            "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"));
        copy.close();  // the last connection folds the "-wal" into the file
        if (objects > 0) {
            qDebug() << "old cache file not moved: it holds triggers or views";
            removeTemporaries();
            return;
        }
    } catch (const std::exception &error) {
        qDebug() << "old cache file not moved:" << error.what();
        removeTemporaries();
        return;
    }

    // The database itself last, so its name never appears without its journal.
    for (const QString &suffix : {walSuffix, shmSuffix, QString()}) {
        if (!fileExists(temporary + suffix))
            continue;
        if (!QFile::rename(temporary + suffix, newPath + suffix)) {
            qDebug() << "old cache file not moved: rename failed";
            removeTemporaries();
            for (const QString &s : suffixes)
                QFile::remove(newPath + s);
            return;
        }
    }
}

void DatabaseHelper::_createDB(SqlConnection &db, int version)
{
    Q_UNUSED(version);
    // Version 0 is a new file; one that already holds tables is another program's database.
    if (firstInteger(db.query("SELECT count(*) FROM sqlite_master")) > 0)
        throw UnusableFile("a file without a version that is not empty");
    try {
        db.execute(createList(createCategories, true));
        db.execute(createExpensesTable(true));
        db.execute(createList(createSuppliers, true));
        db.execute(createReportsCache);
        db.execute(createList(createCustomers, true));
        db.execute(createInvoices(true, true));
        db.execute(createList(createProducts, true));
    } catch (const SqlError &error) {
        if (error.primaryCode() == SQLITE_ERROR)
            throw UnusableFile(error.what());
        throw;
    }
}

void DatabaseHelper::_upgradeDB(SqlConnection &db, int oldVersion, int newVersion)
{
    Q_UNUSED(newVersion);
    try {
        if (oldVersion < 2)
            db.execute(createExpensesTable(false));
        if (oldVersion < 3)
            db.execute(createList(createSuppliers, false));
        if (oldVersion < 4)
            db.execute(createReportsCache);
        if (oldVersion < 5)
            db.execute(createList(createCustomers, false));
        if (oldVersion < 6)
            db.execute(createInvoices(false, false));
        if (oldVersion < 7)
            db.execute(createList(createProducts, false));
        if (oldVersion < 8) {
            db.execute("ALTER TABLE invoices ADD COLUMN discount_type TEXT");
            db.execute("ALTER TABLE invoices ADD COLUMN discount_value REAL");
        }
        if (oldVersion < 9) {
            // The rows kept so far have no place: they read after every placed row, by id,
            // until their list is fetched again.
            addColumnOnce(db, "expenses", "category", "TEXT");
            for (const char *table : listTables)
                addColumnOnce(db, table, "position", "INTEGER");
        }
    } catch (const SqlError &error) {
        // A step that clashes with what the file holds (a table already there, a column
        // already added): the file is not the version it claims.
        if (error.primaryCode() == SQLITE_ERROR)
            throw UnusableFile(error.what());
        throw;
    }
}

namespace {
int s_operationsInFlight = 0;

// Counts an operation from its start to its end, however it ends.
struct OperationInFlight
{
    OperationInFlight() { ++s_operationsInFlight; }
    ~OperationInFlight() { --s_operationsInFlight; }
    OperationInFlight(const OperationInFlight &) = delete;
    OperationInFlight &operator=(const OperationInFlight &) = delete;
};
} // namespace

int DatabaseHelper::operationsInFlight()
{
    return s_operationsInFlight;
}

QCoro::Task<void> DatabaseHelper::_run(std::function<void(SqlConnection &)> job)
{
    const OperationInFlight counted;
    SqlDatabase *db = co_await database();
    const quint64 generation = m_generation;
    std::string detail;
    bool corrupt = false;
    try {
        co_await db->run(std::move(job));
        co_return;
    } catch (const CacheError &) {
        throw;
    } catch (const SqlError &error) {
        corrupt = isCorruption(error);
        detail = error.what();
    } catch (const std::exception &error) {
        detail = error.what();
    }
    if (corrupt && m_open && generation == m_generation) {
        // The file broke under us: set it aside now; the next call opens a fresh one.
        m_open = false;
        ++m_generation;
        const QString path = m_path;
        try {
            auto setAsideJob = [path](SqlConnection &c) {
                c.close();
                setAside(path);
            };
            co_await db->run(std::move(setAsideJob));
        } catch (const std::exception &error) {
            qDebug() << "cache file could not be set aside:" << error.what();
        }
    }
    throw CacheError(detail);
}

namespace {
// Whether a write may still land; on the worker, in the job that writes, so no clear issued
// since can come between the check and the write.
bool stillCurrent(std::optional<quint64> sentIn)
{
    if (!sentIn || *sentIn == CacheEpoch::current())
        return true;
    qDebug("cache write dropped: its request was sent before the cache was cleared");
    return false;
}
} // namespace

QCoro::Task<void> DatabaseHelper::_write(SqlBatch batch, std::optional<quint64> sentIn)
{
    auto job = [batch = std::move(batch), sentIn](SqlConnection &c) {
        if (stillCurrent(sentIn))
            c.executeBatch(batch);
    };
    co_await _run(std::move(job));
}

QCoro::Task<bool> DatabaseHelper::writeQuietly(QCoro::Task<void> write)
{
    try {
        co_await write;
        co_return true;
    } catch (const CacheError &error) {
        qDebug() << "cache write failed:" << error.detail().c_str();
    } catch (const std::exception &error) {
        qDebug() << "cache write failed:" << error.what();
    }
    co_return false;
}

// ---- saves ---------------------------------------------------------------------------------
// Each builds its batch from its own copy of the records.

QCoro::Task<void> DatabaseHelper::saveCategories(std::vector<CategoryModel> categories,
                                                 bool clear, CachedPage from)
{
    SqlBatch batch;
    batch.reserve(categories.size() + 1, categories.size() * 4);
    if (clear)
        batch.add("DELETE FROM categories");
    const std::string insert = rowStatement("categories", categoryColumns, from.page.has_value());
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const CategoryModel &category = categories[i];
        batch.add(insert, category.id, category.name.toStdString(), category.productsCount,
                  positionOf(from, i));
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveCustomers(std::vector<CustomerModel> customers,
                                                bool clear, CachedPage from)
{
    SqlBatch batch;
    batch.reserve(customers.size() + 1, customers.size() * 7);
    if (clear)
        batch.add("DELETE FROM customers");
    const std::string insert = rowStatement("customers", customerColumns, from.page.has_value());
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const CustomerModel &customer = customers[i];
        batch.add(insert, customer.id, customer.name.toStdString(),
                  optionalText(customer.phone), optionalText(customer.email),
                  optionalText(customer.address), customer.debt, positionOf(from, i));
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveSuppliers(std::vector<SupplierModel> suppliers,
                                                bool clear, CachedPage from)
{
    SqlBatch batch;
    batch.reserve(suppliers.size() + 1, suppliers.size() * 7);
    if (clear)
        batch.add("DELETE FROM suppliers");
    const std::string insert = rowStatement("suppliers", supplierColumns, from.page.has_value());
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const SupplierModel &supplier = suppliers[i];
        batch.add(insert, supplier.id, supplier.name.toStdString(),
                  optionalText(supplier.contactName), optionalText(supplier.phone),
                  optionalText(supplier.address), supplier.balance, positionOf(from, i));
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveProducts(std::vector<nlohmann::json> products,
                                               bool clear, CachedPage from)
{
    SqlBatch batch;
    batch.reserve(products.size() + 1, products.size() * 6);
    if (clear)
        batch.add("DELETE FROM products");
    const std::string insert = rowStatement("products", productColumns, from.page.has_value());
    try {
        for (std::size_t i = 0; i < products.size(); ++i) {
            ProductCacheRow row = ProductCacheRow::fromProductMap(products[i]);
            batch.add(insert, std::move(row.id), std::move(row.name), std::move(row.categoryId),
                      row.quantity, std::move(row.data), positionOf(from, i));
        }
    } catch (const std::exception &error) {
        throw CacheError(std::string("a product cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveInvoices(std::vector<InvoiceModel> invoices,
                                               bool clear, QString type, CachedPage from)
{
    SqlBatch batch;
    batch.reserve(invoices.size() + 1, invoices.size() * 15);
    if (clear) {
        if (type == InvoiceModel::filterAll) {
            batch.add("DELETE FROM invoices");
        } else {
            std::vector<SqlValue> types;
            const std::string condition = typeCondition(type, types);
            batch.addWithArguments("DELETE FROM invoices WHERE " + condition, std::move(types));
        }
    }
    const std::string insert = rowStatement("invoices", invoiceColumns, from.page.has_value());
    try {
        for (std::size_t i = 0; i < invoices.size(); ++i)
            addMapRow(batch, insert, invoices[i].toMap(), invoiceColumns, positionOf(from, i));
    } catch (const std::exception &error) {
        throw CacheError(std::string("an invoice cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveExpenses(std::vector<Expense> expenses, bool clear,
                                               CachedPage from)
{
    SqlBatch batch;
    batch.reserve(expenses.size() + 1, expenses.size() * 8);
    if (clear)
        batch.add("DELETE FROM expenses");
    const std::string insert = rowStatement("expenses", expenseColumns, from.page.has_value());
    try {
        for (std::size_t i = 0; i < expenses.size(); ++i)
            addMapRow(batch, insert, expenses[i].toJson(), expenseColumns, positionOf(from, i));
    } catch (const std::exception &error) {
        throw CacheError(std::string("an expense cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch), from.sentIn);
}

QCoro::Task<void> DatabaseHelper::saveReport(QString key, nlohmann::json value, quint64 sentIn)
{
    // Written out as text on the worker: a customer's details with a thousand invoices take
    // milliseconds to write, which the user-interface thread would spend before the page shows.
    // The value is shared, not copied, by the job and whatever copy std::function makes of it.
    auto job = [key = key.toStdString(), shared = std::make_shared<const nlohmann::json>(std::move(value)),
                sentIn](SqlConnection &c) mutable {
        // taken out of the job, so it is freed here on the worker too (a job runs once)
        const std::shared_ptr<const nlohmann::json> held = std::move(shared);
        if (!stillCurrent(sentIn))
            return;
        c.execute("INSERT OR REPLACE INTO reports_cache (key, data) VALUES (?, ?)", {key, toJsonText(*held)});
    };
    co_await _run(std::move(job));
}

QCoro::Task<void> DatabaseHelper::clearAll()
{
    CacheEpoch::advance();
    SqlBatch batch;
    for (const auto &table : expectedSchema())
        batch.add(std::string("DELETE FROM ") + table.table);
    co_await _write(std::move(batch), std::nullopt);
}

// ---- local reads ---------------------------------------------------------------------------
// Rows are turned into records on the worker, so the user-interface thread only receives them.

QCoro::Task<std::vector<CategoryModel>> DatabaseHelper::getLocalCategories(int page)
{
    std::vector<CategoryModel> categories;
    auto job = [&categories, page](SqlConnection &c) {
        const SqlResult rows = c.query(
            std::string("SELECT id, name, products_count FROM categories") + listOrder + " LIMIT ? OFFSET ?",
            {qint64(pageSize), offsetOf(page)});
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            categories.push_back(CategoryModel::fromJson(rowToJson(rows, i)));
    };
    co_await _run(std::move(job));
    co_return categories;
}

QCoro::Task<std::vector<CustomerModel>> DatabaseHelper::getLocalCustomers(int page,
                                                                          QString search)
{
    std::vector<CustomerModel> customers;
    auto job = [&customers, page, search](SqlConnection &c) {
        const char *columns = "SELECT id, name, phone, email, address, debt FROM customers";
        SqlResult rows;
        if (search.isEmpty()) {
            rows = c.query(std::string(columns) + listOrder + " LIMIT ? OFFSET ?",
                           {qint64(pageSize), offsetOf(page)});
        } else {
            const std::string pattern = likePattern(search);
            rows = c.query(std::string(columns)
                               + " WHERE name LIKE ?" + likeEscape + " OR phone LIKE ?" + likeEscape
                               + listOrder + " LIMIT ? OFFSET ?",
                           {pattern, pattern, qint64(pageSize), offsetOf(page)});
        }
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            customers.push_back(CustomerModel::fromJson(rowToJson(rows, i)));
    };
    co_await _run(std::move(job));
    co_return customers;
}

QCoro::Task<std::vector<SupplierModel>> DatabaseHelper::getLocalSuppliers(int page,
                                                                          QString search)
{
    std::vector<SupplierModel> suppliers;
    auto job = [&suppliers, page, search](SqlConnection &c) {
        const char *columns =
            "SELECT id, name, contact_name, phone, address, balance FROM suppliers";
        SqlResult rows;
        if (search.isEmpty()) {
            rows = c.query(std::string(columns) + listOrder + " LIMIT ? OFFSET ?",
                           {qint64(pageSize), offsetOf(page)});
        } else {
            const std::string pattern = likePattern(search);
            rows = c.query(std::string(columns)
                               + " WHERE name LIKE ?" + likeEscape + " OR contact_name LIKE ?" + likeEscape
                               + listOrder + " LIMIT ? OFFSET ?",
                           {pattern, pattern, qint64(pageSize), offsetOf(page)});
        }
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            suppliers.push_back(SupplierModel::fromJson(rowToJson(rows, i)));
    };
    co_await _run(std::move(job));
    co_return suppliers;
}

QCoro::Task<std::vector<nlohmann::json>> DatabaseHelper::getLocalProducts(
    int page, QString search, std::optional<qint64> categoryId, std::optional<qint64> stockFilter)
{
    std::vector<nlohmann::json> products;
    auto job = [&products, page, search, categoryId, stockFilter](SqlConnection &c) {
        std::string sql = "SELECT data FROM products WHERE 1=1";
        std::vector<SqlValue> arguments;
        if (!search.isEmpty()) {
            sql += std::string(" AND name LIKE ?") + likeEscape;
            arguments.emplace_back(likePattern(search));
        }
        if (categoryId && *categoryId != 0) {
            sql += " AND category_id = ?";
            arguments.emplace_back(*categoryId);
        }
        if (stockFilter == 1)
            sql += " AND quantity > 0";
        else if (stockFilter == 0)
            sql += " AND quantity <= 0";
        sql += listOrder;
        sql += " LIMIT ? OFFSET ?";
        arguments.emplace_back(qint64(pageSize));
        arguments.emplace_back(offsetOf(page));
        const SqlResult rows = c.query(sql, arguments);
        for (const auto &row : rows.rows)
            products.push_back(decodeJsonText(row.front(), "a product's data"));
    };
    co_await _run(std::move(job));
    co_return products;
}

QCoro::Task<std::vector<InvoiceModel>> DatabaseHelper::getLocalInvoices(int page, QString status,
                                                                        QString type)
{
    std::vector<InvoiceModel> invoices;
    auto job = [&invoices, page, status, type](SqlConnection &c) {
        std::string sql = "SELECT id, number, type, customer_id, customer_name, total, paid, "
                          "remaining, status, date, items, payments, discount_type, "
                          "discount_value FROM invoices";
        std::vector<SqlValue> arguments;
        std::vector<std::string> conditions;
        if (type != InvoiceModel::filterAll)
            conditions.push_back(typeCondition(type, arguments));
        if (status != InvoiceModel::filterAll) {
            conditions.emplace_back("status = ?");
            arguments.emplace_back(status.toStdString());
        }
        for (std::size_t i = 0; i < conditions.size(); ++i)
            sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
        sql += listOrder;
        sql += " LIMIT ? OFFSET ?";
        arguments.emplace_back(qint64(pageSize));
        arguments.emplace_back(offsetOf(page));
        const SqlResult rows = c.query(sql, arguments);
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            invoices.push_back(InvoiceModel::fromJson(rowToJson(rows, i)));
    };
    co_await _run(std::move(job));
    co_return invoices;
}

QCoro::Task<nlohmann::json> DatabaseHelper::getLocalExpenses(int page)
{
    nlohmann::json rows = nlohmann::json::array();
    auto job = [&rows, page](SqlConnection &c) {
        const SqlResult result = c.query(
            std::string("SELECT id, title, amount, date, note, receipt_image, category FROM expenses")
                + listOrder + " LIMIT ? OFFSET ?",
            {qint64(pageSize), offsetOf(page)});
        for (std::size_t i = 0; i < result.rows.size(); ++i)
            rows.push_back(rowToJson(result, i));
    };
    co_await _run(std::move(job));
    co_return nlohmann::json{{"data", std::move(rows)}};
}

QCoro::Task<std::optional<nlohmann::json>> DatabaseHelper::getLocalReport(QString key)
{
    std::optional<nlohmann::json> value;
    auto job = [&value, key = key.toStdString()](SqlConnection &c) {
        const SqlResult rows = c.query("SELECT data FROM reports_cache WHERE key = ?", {key});
        if (!rows.rows.empty())
            value = decodeJsonText(rows.rows.front().front(), "a cached report");
    };
    co_await _run(std::move(job));
    co_return value;
}
