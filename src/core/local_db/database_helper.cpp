#include "core/local_db/database_helper.h"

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

// Tables at the current version, in creation order.
constexpr const char *createCategories =
    "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT, products_count INTEGER)";
constexpr const char *createExpenses =
    "CREATE TABLE expenses (id INTEGER PRIMARY KEY, title TEXT, amount REAL, date TEXT, "
    "note TEXT, receipt_image TEXT)";
constexpr const char *createSuppliers =
    "CREATE TABLE suppliers (id INTEGER PRIMARY KEY, name TEXT, contact_name TEXT, phone TEXT, "
    "address TEXT, balance REAL)";
constexpr const char *createReportsCache =
    "CREATE TABLE reports_cache (key TEXT PRIMARY KEY, data TEXT)";
constexpr const char *createCustomers =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT, "
    "address TEXT, debt REAL)";
constexpr const char *createInvoicesV6 =
    "CREATE TABLE invoices (id INTEGER PRIMARY KEY, number TEXT, type TEXT, customer_id INTEGER, "
    "customer_name TEXT, total REAL, paid REAL, remaining REAL, status TEXT, date TEXT, "
    "items TEXT, payments TEXT";
constexpr const char *createProducts =
    "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, category_id INTEGER, "
    "quantity INTEGER, data TEXT)";

std::string createInvoices(bool withDiscount)
{
    return std::string(createInvoicesV6)
           + (withDiscount ? ", discount_type TEXT, discount_value REAL)" : ")");
}

struct TableColumns
{
    const char *table;
    std::vector<std::string> columns;
};

const std::vector<TableColumns> &expectedSchema()
{
    static const std::vector<TableColumns> schema = {
        {"categories", {"id", "name", "products_count"}},
        {"expenses", {"id", "title", "amount", "date", "note", "receipt_image"}},
        {"suppliers", {"id", "name", "contact_name", "phone", "address", "balance"}},
        {"reports_cache", {"key", "data"}},
        {"customers", {"id", "name", "phone", "email", "address", "debt"}},
        {"invoices", {"id", "number", "type", "customer_id", "customer_name", "total", "paid",
                      "remaining", "status", "date", "items", "payments", "discount_type",
                      "discount_value"}},
        {"products", {"id", "name", "category_id", "quantity", "data"}},
    };
    return schema;
}

constexpr const char *insertCategory =
    "INSERT OR REPLACE INTO categories (id, name, products_count) VALUES (?, ?, ?)";
constexpr const char *insertCustomer =
    "INSERT OR REPLACE INTO customers (id, name, phone, email, address, debt) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char *insertSupplier =
    "INSERT OR REPLACE INTO suppliers (id, name, contact_name, phone, address, balance) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char *insertProduct =
    "INSERT OR REPLACE INTO products (id, name, category_id, quantity, data) "
    "VALUES (?, ?, ?, ?, ?)";
constexpr const char *insertInvoice =
    "INSERT OR REPLACE INTO invoices (id, number, type, customer_id, customer_name, total, paid, "
    "remaining, status, date, items, payments, discount_type, discount_value) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *insertExpense =
    "INSERT OR REPLACE INTO expenses (id, title, amount, date, note, receipt_image) "
    "VALUES (?, ?, ?, ?, ?, ?)";

constexpr const char *invoiceColumns[] = {"id", "number", "type", "customer_id", "customer_name",
                                          "total", "paid", "remaining", "status", "date", "items",
                                          "payments", "discount_type", "discount_value"};
constexpr const char *expenseColumns[] = {"id", "title", "amount", "date", "note",
                                          "receipt_image"};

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

// Binds the values of a record's map under the given keys, in order.
template <std::size_t N>
void addMapRow(SqlBatch &batch, const char *sql, const nlohmann::json &map,
               const char *const (&keys)[N])
{
    std::vector<SqlValue> values;
    values.reserve(N);
    for (const char *key : keys) {
        const auto found = map.find(key);
        values.push_back(found == map.end() ? SqlValue() : toSqlValue(*found, key));
    }
    batch.addWithArguments(sql, std::move(values));
}

} // namespace

struct DatabaseHelper::PendingOpening
{
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    QObject *resumeContext = nullptr;

    struct Awaiter
    {
        std::shared_ptr<PendingOpening> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
        void await_resume() const
        {
            if (pending->error)
                std::rethrow_exception(pending->error);
        }
    };

    void finish(std::exception_ptr failure)
    {
        done = true;
        error = std::move(failure);
        // Resumed from the event loop, not from inside the opening's own coroutine.
        for (auto waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(resumeContext, [waiter] { waiter.resume(); },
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
    if (m_open)
        co_return m_db.get();
    if (m_pending) {
        const auto pending = m_pending;
        PendingOpening::Awaiter opening{pending};
        co_await opening;
        co_return m_db.get();
    }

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
    m_pending.reset();  // a failed opening is not kept: the next call tries again
    m_open = !failure;
    if (m_open)
        ++m_generation;
    pending->finish(failure);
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
        db.execute(createCategories);
        db.execute(createExpenses);
        db.execute(createSuppliers);
        db.execute(createReportsCache);
        db.execute(createCustomers);
        db.execute(createInvoices(true));
        db.execute(createProducts);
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
            db.execute(createExpenses);
        if (oldVersion < 3)
            db.execute(createSuppliers);
        if (oldVersion < 4)
            db.execute(createReportsCache);
        if (oldVersion < 5)
            db.execute(createCustomers);
        if (oldVersion < 6)
            db.execute(createInvoices(false));
        if (oldVersion < 7)
            db.execute(createProducts);
        if (oldVersion < 8) {
            db.execute("ALTER TABLE invoices ADD COLUMN discount_type TEXT");
            db.execute("ALTER TABLE invoices ADD COLUMN discount_value REAL");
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

QCoro::Task<void> DatabaseHelper::_write(SqlBatch batch)
{
    auto job = [batch = std::move(batch)](SqlConnection &c) { c.executeBatch(batch); };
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
                                                 bool clear)
{
    SqlBatch batch;
    batch.reserve(categories.size() + 1, categories.size() * 3);
    if (clear)
        batch.add("DELETE FROM categories");
    for (const CategoryModel &category : categories)
        batch.add(insertCategory, category.id, category.name.toStdString(),
                  category.productsCount);
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveCustomers(std::vector<CustomerModel> customers,
                                                bool clear)
{
    SqlBatch batch;
    batch.reserve(customers.size() + 1, customers.size() * 6);
    if (clear)
        batch.add("DELETE FROM customers");
    for (const CustomerModel &customer : customers)
        batch.add(insertCustomer, customer.id, customer.name.toStdString(),
                  optionalText(customer.phone), optionalText(customer.email),
                  optionalText(customer.address), customer.debt);
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveSuppliers(std::vector<SupplierModel> suppliers,
                                                bool clear)
{
    SqlBatch batch;
    batch.reserve(suppliers.size() + 1, suppliers.size() * 6);
    if (clear)
        batch.add("DELETE FROM suppliers");
    for (const SupplierModel &supplier : suppliers)
        batch.add(insertSupplier, supplier.id, supplier.name.toStdString(),
                  optionalText(supplier.contactName), optionalText(supplier.phone),
                  optionalText(supplier.address), supplier.balance);
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveProducts(std::vector<nlohmann::json> products,
                                               bool clear)
{
    SqlBatch batch;
    batch.reserve(products.size() + 1, products.size() * 5);
    if (clear)
        batch.add("DELETE FROM products");
    try {
        for (const nlohmann::json &product : products) {
            ProductCacheRow row = ProductCacheRow::fromProductMap(product);
            batch.add(insertProduct, std::move(row.id), std::move(row.name),
                      std::move(row.categoryId), row.quantity, std::move(row.data));
        }
    } catch (const std::exception &error) {
        throw CacheError(std::string("a product cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveInvoices(std::vector<InvoiceModel> invoices,
                                               bool clear, QString type)
{
    SqlBatch batch;
    batch.reserve(invoices.size() + 1, invoices.size() * 14);
    if (clear) {
        if (type == InvoiceModel::filterAll) {
            batch.add("DELETE FROM invoices");
        } else {
            std::vector<SqlValue> types;
            const std::string condition = typeCondition(type, types);
            batch.addWithArguments("DELETE FROM invoices WHERE " + condition, std::move(types));
        }
    }
    try {
        for (const InvoiceModel &invoice : invoices)
            addMapRow(batch, insertInvoice, invoice.toMap(), invoiceColumns);
    } catch (const std::exception &error) {
        throw CacheError(std::string("an invoice cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveExpenses(std::vector<Expense> expenses, bool clear)
{
    SqlBatch batch;
    batch.reserve(expenses.size() + 1, expenses.size() * 6);
    if (clear)
        batch.add("DELETE FROM expenses");
    try {
        for (const Expense &expense : expenses)
            addMapRow(batch, insertExpense, expense.toJson(), expenseColumns);
    } catch (const std::exception &error) {
        throw CacheError(std::string("an expense cannot be cached: ") + error.what());
    }
    co_await _write(std::move(batch));
}

QCoro::Task<void> DatabaseHelper::saveReport(QString key, nlohmann::json value)
{
    // Written out as text on the worker: a customer's details with a thousand invoices take
    // milliseconds to write, which the user-interface thread would spend before the page shows.
    // The value is shared, not copied, by the job and whatever copy std::function makes of it.
    auto job = [key = key.toStdString(), shared = std::make_shared<const nlohmann::json>(std::move(value))](
                   SqlConnection &c) mutable {
        // taken out of the job, so it is freed here on the worker too (a job runs once)
        const std::shared_ptr<const nlohmann::json> held = std::move(shared);
        c.execute("INSERT OR REPLACE INTO reports_cache (key, data) VALUES (?, ?)", {key, toJsonText(*held)});
    };
    co_await _run(std::move(job));
}

QCoro::Task<void> DatabaseHelper::clearAll()
{
    SqlBatch batch;
    for (const auto &table : expectedSchema())
        batch.add(std::string("DELETE FROM ") + table.table);
    co_await _write(std::move(batch));
}

// ---- local reads ---------------------------------------------------------------------------
// Rows are turned into records on the worker, so the user-interface thread only receives them.

QCoro::Task<std::vector<CategoryModel>> DatabaseHelper::getLocalCategories(int page)
{
    std::vector<CategoryModel> categories;
    auto job = [&categories, page](SqlConnection &c) {
        const SqlResult rows = c.query(
            "SELECT id, name, products_count FROM categories LIMIT ? OFFSET ?",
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
            rows = c.query(std::string(columns) + " LIMIT ? OFFSET ?",
                           {qint64(pageSize), offsetOf(page)});
        } else {
            const std::string pattern = likePattern(search);
            rows = c.query(std::string(columns)
                               + " WHERE name LIKE ?" + likeEscape + " OR phone LIKE ?" + likeEscape
                               + " LIMIT ? OFFSET ?",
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
            rows = c.query(std::string(columns) + " LIMIT ? OFFSET ?",
                           {qint64(pageSize), offsetOf(page)});
        } else {
            const std::string pattern = likePattern(search);
            rows = c.query(std::string(columns)
                               + " WHERE name LIKE ?" + likeEscape + " OR contact_name LIKE ?" + likeEscape
                               + " LIMIT ? OFFSET ?",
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
            "SELECT id, title, amount, date, note, receipt_image FROM expenses LIMIT ? OFFSET ?",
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
