/*
 * Tests the cache database through its public calls on real files in a temporary folder, then
 * checks the outcome either by reading back through the cache or with a separate sqlite3
 * connection. Fixtures build files of schema versions 0 to 9, old files to be moved in, and
 * damaged files; the first call on the cache then opens whatever lies in the folder. Folders are
 * therefore set, and fixtures written and closed, before that call. The cache is one shared
 * instance, which is replaced for a restart and after a test, so no state passes from one test to
 * the next. Calls return coroutine tasks, which awaitTask runs to their end.
 */
#include "core/local_db/cache_epoch.h"
#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "kit/sql/sql_connection.h"
#include "kit/sql/sql_database.h"
#include "support/json_checks.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using nlohmann::json;

namespace {

// A plain sqlite3 connection for building fixtures and looking at files behind the cache's back.
class RawDb
{
public:
    // sqlite3_open creates a file that does not exist, which is how fixtures come into being. A
    // fixture that cannot be opened ends the whole test program through qFatal, since nothing
    // checked after it would mean anything.
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open fixture %s", qPrintable(path));
    }
    // A temporary such as RawDb(path).exec(...) closes at the end of its statement, so the cache
    // finds the file released when it opens it. A named RawDb holds its connection until its scope
    // ends, which matters where a -wal file must survive or the file is about to be cut.
    ~RawDb() { sqlite3_close(m_db); }

    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message belongs to SQLite's allocator, so it is copied before it is freed, and
            // freed before qFatal ends the program.
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("fixture statement failed: %s: %s", qPrintable(sql), qPrintable(message));
        }
    }

    // Returns the rows in the order the statement gives them, one QVariant a column. A statement
    // that does not compile ends the program, so a misspelled table in a test is not mistaken for
    // an empty one.
    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> result;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("fixture query failed: %s", qPrintable(sql));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // SQLite keeps a type with each value, not just with the column, so the type is
                // asked anew for every cell. An integer stored in a REAL column comes back as a
                // double, and NULL becomes an invalid QVariant that differs from an empty text.
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    row << qint64(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    row << sqlite3_column_double(statement, c);
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
                }
            }
            result << row;
        }
        sqlite3_finalize(statement);
        return result;
    }

    QVariant value(const QString &sql)
    {
        const auto result = rows(sql);
        return result.isEmpty() ? QVariant() : result.front().value(0);
    }

    QStringList columns(const QString &table)
    {
        QStringList names;
        for (const auto &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            names << row.value(1).toString();
        return names;
    }

    // Sorted by name, so an expected list must be sorted before it is compared. The creation order
    // is checked apart, by rowid, in the first-start test.
    QStringList tables()
    {
        QStringList names;
        for (const auto &row : rows(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
            names << row.value(0).toString();
        return names;
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// These statements are written out here and do not come from the cache's own code, so a change of
// its schema leaves the older files of the upgrade tests as they were. A table in them has the
// columns it had before version 9.
const QString categoriesV8 = QStringLiteral(
    "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT, products_count INTEGER)");
const QString expensesV8 = QStringLiteral(
    "CREATE TABLE expenses (id INTEGER PRIMARY KEY, title TEXT, amount REAL, date TEXT, note TEXT, "
    "receipt_image TEXT)");
const QString suppliersV8 = QStringLiteral(
    "CREATE TABLE suppliers (id INTEGER PRIMARY KEY, name TEXT, contact_name TEXT, phone TEXT, "
    "address TEXT, balance REAL)");
const QString reportsV8 =
    QStringLiteral("CREATE TABLE reports_cache (key TEXT PRIMARY KEY, data TEXT)");
const QString customersV8 = QStringLiteral(
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT, "
    "address TEXT, debt REAL)");
// Without the two discount columns, which schemaAtVersion adds at version 8. The test of unusable
// files also puts this table into a file that claims version 5, where it does not belong yet.
const QString invoicesV6 = QStringLiteral(
    "CREATE TABLE invoices (id INTEGER PRIMARY KEY, number TEXT, type TEXT, customer_id INTEGER, "
    "customer_name TEXT, total REAL, paid REAL, remaining REAL, status TEXT, date TEXT, items TEXT, "
    "payments TEXT)");
const QString productsV8 = QStringLiteral(
    "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, category_id INTEGER, "
    "quantity INTEGER, data TEXT)");

// The tables a file of each version holds, in the order the versions added them.
QStringList schemaAtVersion(int version)
{
    // The conditions are cumulative, so a version gets everything of those below it. Version 0
    // gives no statements, version 7 the seven tables, version 8 two ALTER statements more, nine
    // in all, and version 9 seven more, sixteen in all.
    QStringList statements;
    if (version >= 1)
        statements << categoriesV8;
    if (version >= 2)
        statements << expensesV8;
    if (version >= 3)
        statements << suppliersV8;
    if (version >= 4)
        statements << reportsV8;
    if (version >= 5)
        statements << customersV8;
    if (version >= 6)
        statements << invoicesV6;
    if (version >= 7)
        statements << productsV8;
    if (version >= 8)
        statements << QStringLiteral("ALTER TABLE invoices ADD COLUMN discount_type TEXT")
                   << QStringLiteral("ALTER TABLE invoices ADD COLUMN discount_value REAL");
    if (version >= 9) {
        // The category is added before the position because ALTER TABLE appends at the end:
        // expenses must end in receipt_image, category, position, the order columnsV9 expects.
        // reports_cache is left out of the loop, as its entries are found by key and have no place
        // in a list.
        statements << QStringLiteral("ALTER TABLE expenses ADD COLUMN category TEXT");
        for (const char *table : {"categories", "expenses", "suppliers", "customers", "invoices", "products"})
            statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN position INTEGER").arg(QLatin1String(table));
    }
    return statements;
}

// The extra statements run after the tables exist, so they can insert rows, drop tables or add
// objects. The connection closes on return, and the cache can then open the finished file.
void writeFixture(const QString &path, int version, const QStringList &extra = {})
{
    RawDb db(path);
    for (const QString &statement : schemaAtVersion(version))
        db.exec(statement);
    for (const QString &statement : extra)
        db.exec(statement);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The order in which the tables are created, not an alphabetical one. The first-start test
// compares it with sqlite_master by rowid, so a new table belongs at the end here.
const QStringList tableOrder = {"categories", "expenses", "suppliers", "reports_cache",
                                "customers",  "invoices", "products"};

// Columns in table order. The discount columns stand last in invoices because a later version
// appended them, and a freshly created file is held to the same order as an upgraded one.
const QMap<QString, QStringList> columnsV8 = {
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

// Version 9: each list row's place in the back end's order, and an expense's category.
const QMap<QString, QStringList> columnsV9 = [] {
    QMap<QString, QStringList> columns = columnsV8;
    // Appended before the loop, so that position still ends up last for expenses, as in an
    // upgraded file.
    columns["expenses"] << "category";
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (it.key() != "reports_cache")
            it.value() << "position";
    }
    return columns;
}();

// Fetches the instance on each use. A reference kept in a test would not follow restart(), which
// puts a new instance in place of the old one.
DatabaseHelper &db()
{
    return DatabaseHelper::instance();
}

// Keeps the order of the records, so comparing the result checks the sorting and the paging of a
// read as well as its content.
template <typename T>
QList<qint64> idsOf(const std::vector<T> &records)
{
    QList<qint64> ids;
    for (const auto &record : records)
        ids << record.id;
    return ids;
}

// Products travel as JSON maps and not as a model type, so they have their own overload, which the
// compiler prefers to the template for this argument. A map without an id gives -1, an id no test
// expects.
QList<qint64> idsOf(const std::vector<json> &maps)
{
    QList<qint64> ids;
    for (const auto &map : maps)
        ids << map.value("id", qint64(-1));
    return ids;
}

// Both ends are included: range(21, 30) is the ten ids of a third page. A start above the end
// gives an empty list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 i = from; i <= to; ++i)
        ids << i;
    return ids;
}

// The builders from here on go through fromJson, so the records in the tests are made from a JSON
// body and not filled in field by field.
CategoryModel category(qint64 id, const QString &name = QStringLiteral("فئة"))
{
    return CategoryModel::fromJson(json{{"id", id}, {"name", name.toStdString()}, {"products_count", 1}});
}

CustomerModel customer(qint64 id, const std::string &name, const std::string &phone)
{
    return CustomerModel::fromJson(json{{"id", id}, {"name", name}, {"phone", phone}, {"debt", 1.5}});
}

SupplierModel supplier(qint64 id, const std::string &name, const std::string &contact)
{
    return SupplierModel::fromJson(json{{"id", id}, {"name", name}, {"contact_name", contact}});
}

// The number goes in as an integer, 700 for id 7, although its column is a text, so fromJson has
// to cope with that form too.
InvoiceModel invoice(qint64 id, const std::string &type, const std::string &status)
{
    return InvoiceModel::fromJson(json{{"id", id}, {"type", type}, {"status", status},
                                       {"total", 10}, {"number", id * 100}});
}

// The amount is given as text, so the seeded rows depend on its being read as a number before it
// is stored.
Expense expense(qint64 id, const std::string &title = "نقل")
{
    return Expense::fromJson(json{{"id", id}, {"title", title}, {"amount", "12.50"}});
}

// sell_price has no column of its own in the products table; it survives only inside the data
// column, which holds the map. The quantity is passed as JSON so that a test can choose its type.
json product(qint64 id, const std::string &name, qint64 categoryId, json quantity)
{
    return json{{"id", id}, {"name", name}, {"category_id", categoryId}, {"quantity", quantity},
                {"sell_price", "2.50"}};
}

// True only when the task ends in a CacheError that carries a message. A task that succeeds, or an
// error with an empty message, gives false, and an exception of another type passes through and
// fails the test as unexpected.
template <typename Task>
bool failsWithCacheError(Task &&task)
{
    try {
        awaitTask(std::forward<Task>(task));
    } catch (const CacheError &error) {
        return !error.message().isEmpty();
    }
    return false;
}

} // namespace

// The test framework calls init and cleanup around each test function and around each of its data
// rows, so a row starts with an empty support folder, an empty old folder and an unopened cache.
class TestDatabaseHelper : public QObject
{
    Q_OBJECT

private:
    // Owns the folder that holds both places below; resetting it deletes the files in them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Where the cache keeps its file, while m_old is the place searched for a file of an earlier
    // installation. Keeping them apart lets a test tell a copied file from the original.
    QString m_support;
    QString m_old;

    // The suffix is appended to the full name: "-wal" gives tarvolin.db-wal, SQLite's journal
    // beside the file, and ".broken" gives tarvolin.db.broken, the name under which the cache sets
    // aside a file it cannot use.
    QString supportFile(const QString &suffix = {}) const
    {
        return QDir(m_support).filePath(QStringLiteral("tarvolin.db") + suffix);
    }
    QString oldFile(const QString &suffix = {}) const
    {
        return QDir(m_old).filePath(QStringLiteral("tarvolin.db") + suffix);
    }

    // Reopens through a new instance, as a restart of the program would.
    void restart() { DatabaseHelper::resetForTesting(); }

    // Fills the six lists with rows whose ids decide their values, and the expected ids in
    // everyReadFilter_data are worked out from these rules. Changing a divisor or a count here
    // means working out those lists again.
    void seedLists()
    {
        std::vector<CategoryModel> categories;
        std::vector<CustomerModel> customers;
        std::vector<SupplierModel> suppliers;
        std::vector<json> products;
        std::vector<InvoiceModel> invoices;
        std::vector<Expense> expenses;
        for (qint64 i = 1; i <= 30; ++i) {
            categories.push_back(category(i));
            expenses.push_back(expense(i));
            // Every fifth customer is an "Ali", ids 5 to 30, and every seventh has a phone
            // beginning with 0999, ids 7, 14, 21 and 28. The other 24 customers share one Arabic
            // name, enough for a search that runs to a second page.
            customers.push_back(customer(i, i % 5 == 0 ? "Ali " + std::to_string(i) : "زبون",
                                         i % 7 == 0 ? "0999" + std::to_string(i) : "0933"));
            // Names and contacts use different divisors, 4 and 6, so the searches by either field
            // give different ids. Suppliers 12 and 24 match both.
            suppliers.push_back(supplier(i, i % 4 == 0 ? "Omar" : "مورد",
                                         i % 6 == 0 ? "Sami" : "وكيل"));
            // names: every third has an "a"; categories 1..3; quantities 2, 0, -1 in turn
            const qint64 quantity = std::array<qint64, 3>{2, 0, -1}[std::size_t(i % 3)];
            // The remainder by 3 fixes all filtered fields at once: id 3 is "Cable 3" in category
            // 1 with quantity 2, id 4 is in category 2 with quantity 0, and id 5 in category 3
            // with quantity -1.
            products.push_back(product(i, i % 3 == 0 ? "Cable " + std::to_string(i) : "منتج",
                                       1 + i % 3, quantity));
        }
        const char *types[] = {"sale", "purchase", "sale_return", "purchase_return"};
        const char *statuses[] = {"paid", "partial", "unpaid"};
        // Type and status cycle with lengths 4 and 3, which share no divisor, so 48 invoices hold
        // each of the twelve combinations four times. Id 1 is a partial purchase, id 2 an unpaid
        // sale_return, id 3 a paid purchase_return and id 4 a partial sale.
        for (qint64 i = 1; i <= 48; ++i)
            invoices.push_back(invoice(i, types[i % 4], statuses[i % 3]));
        awaitTask(db().saveCategories(categories, true));
        awaitTask(db().saveCustomers(customers, true));
        awaitTask(db().saveSuppliers(suppliers, true));
        awaitTask(db().saveProducts(products, true));
        awaitTask(db().saveInvoices(invoices, true, QStringLiteral("all")));
        awaitTask(db().saveExpenses(expenses, true));
    }

private Q_SLOTS:
    // Points Qt's standard locations at test folders, so that a path not covered by the two folder
    // overrides still does not reach the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The support folder is named but not created, so that the opening has to make it; tests that
    // put a file there first create it themselves. The old folder exists but is empty, which is
    // the case of nothing to move in.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_support = m_dir->filePath(QStringLiteral("support"));  // made by the opening
        m_old = m_dir->filePath(QStringLiteral("old"));
        QVERIFY(QDir().mkpath(m_old));
        // Both overrides must be in place before the first call on the cache, because that call
        // looks for the files.
        DatabaseHelper::setDirectoryForTesting(m_support);
        DatabaseHelper::setOldFileDirectoryForTesting(m_old);
    }

    void cleanup()
    {
        // The instance goes first, so that its file is closed before m_dir deletes the folder
        // around it. The empty values then take back the overrides, which would otherwise name a
        // deleted folder.
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting({});
        DatabaseHelper::setOldFileDirectoryForTesting({});
        m_dir.reset();
    }

    // ---- file, schema and upgrades --------------------------------------------------------

    void aFirstStartCreatesSevenEmptyTablesAtVersion9()
    {
        QVERIFY(awaitTask(db().database()) != nullptr);
        QVERIFY(QFile::exists(supportFile()));
        RawDb raw(supportFile());
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 9);
        // The WAL mode is recorded in the database file itself, so another connection can see that
        // the cache switched it on.
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        // Rows of sqlite_master get rising rowids as objects are created, so in this new file the
        // order by rowid is the order of creation.
        QStringList created;
        for (const auto &row : raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))
            created << row.value(0).toString();
        QCOMPARE(created, tableOrder);
        for (const QString &table : tableOrder) {
            QCOMPARE(raw.columns(table), columnsV9.value(table));
            QCOMPARE(raw.value("SELECT count(*) FROM " + table).toInt(), 0);
        }
        // SQLite makes an automatic index for the text primary key of reports_cache, so that one
        // is excepted. Any other index, view or trigger would count here.
        QCOMPARE(raw.value("SELECT count(*) FROM sqlite_master WHERE type <> 'table' "
                           "AND name NOT LIKE 'sqlite_autoindex%'").toInt(), 0);
    }

    // Version 5 lies just before the invoices table, version 7 has invoices without the discount
    // columns, and version 8 lacks just the category and the positions. Between them the rows pass
    // through every upgrade step.
    void anOlderFileIsUpgradedKeepingItsData_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 0 (empty file)") << 0;
        QTest::newRow("version 1") << 1;
        QTest::newRow("version 5") << 5;
        QTest::newRow("version 7") << 7;
        QTest::newRow("version 8") << 8;
    }

    void anOlderFileIsUpgradedKeepingItsData()
    {
        QFETCH(int, version);
        QVERIFY(QDir().mkpath(m_support));
        QStringList rows;
        // The statement gives values for all columns without naming them, which fits the three
        // columns of categories up to version 8. For a version 9 fixture the columns have to be
        // named, as the position makes a fourth.
        if (version >= 1)
            rows << "INSERT INTO categories VALUES (4, 'قديم', 2)";
        if (version >= 6)
            rows << "INSERT INTO invoices (id, type, status, total) VALUES (9, 'sale', 'paid', 5)";
        writeFixture(supportFile(), version, rows);

        // This read is the first call, so the opening and the upgrade take place inside it.
        const auto categories = awaitTask(db().getLocalCategories(1));
        if (version >= 1) {
            QCOMPARE(categories.size(), std::size_t(1));
            QCOMPARE(categories[0].name, QStringLiteral("قديم"));
        } else {
            QVERIFY(categories.empty());
        }
        RawDb raw(supportFile());
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 9);
        // RawDb::tables sorts by name, so the creation order is sorted the same way before the
        // comparison.
        QStringList expectedTables = tableOrder;
        expectedTables.sort();
        QCOMPARE(raw.tables(), expectedTables);
        for (const QString &table : tableOrder)
            QCOMPARE(raw.columns(table), columnsV9.value(table));
        if (version >= 6) {
            const auto invoices = awaitTask(db().getLocalInvoices(1, "all", "all"));
            QCOMPARE(invoices.size(), std::size_t(1));
            QCOMPARE(invoices[0].total, 5.0);
            // The row was inserted without a discount, so its column holds NULL whether it was
            // added by the upgrade or was there before; it must read as 0.0 and not as an absent
            // value.
            QCOMPARE(invoices[0].discountValue, std::optional<double>(0.0));
        }
        // The upgraded file takes writes in every table.
        awaitTask(db().saveInvoices({invoice(1, "sale", "paid")}, false, "sale"));
        awaitTask(db().saveProducts({product(1, "x", 1, 1)}, false));
    }

    void aNewerFileIsOpenedUnchangedAtVersion9()
    {
        QVERIFY(QDir().mkpath(m_support));
        writeFixture(supportFile(), 9,
                     {"CREATE TABLE future_things (x)", "INSERT INTO future_things VALUES (1)",
                      "INSERT INTO categories (id, name, products_count) VALUES (3, 'باقية', 0)"});
        // The number is raised over a finished version 9 file, so the unknown table is the only
        // difference in its content. The opening is expected to set the number back to 9 and to
        // leave that table and its row alone.
        RawDb(supportFile()).exec("PRAGMA user_version = 10");

        const auto categories = awaitTask(db().getLocalCategories(1));
        QCOMPARE(idsOf(categories), QList<qint64>{3});
        RawDb raw(supportFile());
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 9);
        QCOMPARE(raw.value("SELECT count(*) FROM future_things").toInt(), 1);
        QCOMPARE(raw.columns("invoices"), columnsV9.value("invoices"));
    }

    // ---- moving an old file in --------------------------------------------------------------

    void anOldFileInTheWorkingDirectoryIsMovedIn_data()
    {
        QTest::addColumn<bool>("withJournal");
        QTest::newRow("alone") << false;
        QTest::newRow("with -wal and -shm") << true;
    }

    // Both forms hold one category, and it has to arrive by way of the first read. In the second
    // form, copying the main file alone would lose the row.
    void anOldFileInTheWorkingDirectoryIsMovedIn()
    {
        QFETCH(bool, withJournal);
        if (!withJournal) {
            writeFixture(oldFile(), 8, {"INSERT INTO categories VALUES (1, 'من قبل', 0)"});
        } else {
            // The rows live only in the -wal: copy the three files while the writer still has
            // them open, as a program that did not shut down cleanly would leave them.
            const QString staging = m_dir->filePath("staging");
            QVERIFY(QDir().mkpath(staging));
            const QString stagingFile = QDir(staging).filePath("tarvolin.db");
            // This connection must stay open until the copies are made: closing the last
            // connection to a WAL database folds the -wal into the main file and deletes it.
            RawDb writer(stagingFile);
            writer.exec("PRAGMA journal_mode=WAL");
            // Without automatic checkpoints nothing is carried from the -wal into the main file
            // while the fixture is written.
            writer.exec("PRAGMA wal_autocheckpoint=0");
            for (const QString &statement : schemaAtVersion(8))
                writer.exec(statement);
            writer.exec("PRAGMA user_version = 8");
            writer.exec("INSERT INTO categories VALUES (1, 'من قبل', 0)");
            QVERIFY(QFile::exists(stagingFile + "-wal"));
            for (const QString suffix : {"", "-wal", "-shm"})
                QVERIFY(QFile::copy(stagingFile + suffix, oldFile(suffix)));
        }

        const auto categories = awaitTask(db().getLocalCategories(1));
        QCOMPARE(idsOf(categories), QList<qint64>{1});
        QCOMPARE(categories[0].name, QStringLiteral("من قبل"));
        QVERIFY(QFile::exists(supportFile()));
        // The names with .moving belong to a copy in progress. None may remain once the file has
        // its final name, or a later start could meet a leftover part.
        QVERIFY(QDir(m_support).entryList({"*.moving*"}, QDir::Files).isEmpty());
        QVERIFY2(QFile::exists(oldFile()), "the old file is left where it was");
        if (withJournal)
            QVERIFY(QFile::exists(oldFile("-wal")));
    }

    void aFailedCopyRemovesThePartsAndStartsFresh()
    {
        writeFixture(oldFile(), 8, {"INSERT INTO categories VALUES (1, 'من قبل', 0)"});
        // An existing "-wal" that cannot be copied (a folder of that name).
        QVERIFY(QDir().mkpath(oldFile("-wal")));
        // The old file's bytes are read before the cache is opened and again after the failed
        // copy, to show that the attempt changed nothing in it.
        QFile old(oldFile());
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();

        QVERIFY(awaitTask(db().getLocalCategories(1)).empty());
        // Folders are listed as well as files, because the part that failed to copy is itself a
        // folder.
        QVERIFY(QDir(m_support).entryList({"*.moving*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
    }

    // Such objects run with the cache's own statements. With the trigger of the first row, saving
    // a category would empty the customers table, so a file that has one must not be taken over at
    // all.
    void anOldFileWithTriggersOrViewsIsNotUsed_data()
    {
        QTest::addColumn<QString>("object");
        QTest::newRow("trigger") << "CREATE TRIGGER t AFTER INSERT ON categories BEGIN "
                                    "DELETE FROM customers; END";
        QTest::newRow("view") << "CREATE VIEW v AS SELECT * FROM categories";
    }

    void anOldFileWithTriggersOrViewsIsNotUsed()
    {
        QFETCH(QString, object);
        writeFixture(oldFile(), 8, {"INSERT INTO categories VALUES (1, 'من قبل', 0)", object});
        QVERIFY(awaitTask(db().getLocalCategories(1)).empty());
        // A count of 0 together with the empty list above shows that a fresh file was made, not
        // that the object was removed from the copied one.
        QCOMPARE(RawDb(supportFile()).value(
                     "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").toInt(),
                 0);
        QVERIFY(QDir(m_support).entryList({"*.moving*"}, QDir::Files).isEmpty());
    }

    // The two files hold different ids, so the result tells which was used: 2 from the file
    // already in place, 1 from the old one.
    void anExistingFileIsNotReplacedByAnOldOne()
    {
        QVERIFY(QDir().mkpath(m_support));
        writeFixture(supportFile(), 8, {"INSERT INTO categories VALUES (2, 'الحالي', 0)"});
        writeFixture(oldFile(), 8, {"INSERT INTO categories VALUES (1, 'من قبل', 0)"});
        QCOMPARE(idsOf(awaitTask(db().getLocalCategories(1))), QList<qint64>{2});
    }

    // The old file belongs to the first start in a folder without a cache. A cache set aside
    // later, mid-session or before this start, is followed by a fresh file, never by another
    // copy of the old one (another install's or shop's rows).
    void anOldFileIsMovedInOnlyIntoAFolderWithoutACache()
    {
        // The recursive query makes 2000 products, each with its map in the data column. That is
        // enough for the table to reach well into the second half of the file, the part damaged
        // below.
        writeFixture(oldFile(), 8, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                    "INSERT INTO products SELECT i, 'قديم ' || i, 1, i, "
                                    "'{\"id\":' || i || ',\"name\":\"قديم\",\"category_id\":1,\"quantity\":' || i || '}' FROM n"});
        // A full first page shows that the old file really was moved in; without this the empty
        // lists further down would prove nothing.
        QCOMPARE(idsOf(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt))).size(), 10);

        // The copied file breaks while open: damage its later pages, then read one of them (the
        // first page's read, which sorts the whole table, kept them all in memory: start anew).
        restart();
        QFile file(supportFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(file.seek(size / 2));
        file.write(QByteArray(int(size - size / 2), char(0x5a)));
        file.close();
        // At ten rows a page, page 180 is rows 1791 to 1800 of the 2000, so the read has to go
        // through pages that were overwritten.
        QVERIFY(failsWithCacheError(db().getLocalProducts(180, {}, std::nullopt, std::nullopt)));
        QVERIFY(QFile::exists(supportFile(".broken")));

        // The next call starts a fresh, empty file.
        QVERIFY(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt)).empty());

        // So does a new start in a folder that holds only a set-aside cache.
        restart();
        // The removal of the main file is checked because that file must exist by now; its two
        // companions may be gone already, so their result is ignored. What remains in the folder
        // is the file set aside.
        QVERIFY(QFile::remove(supportFile()));
        QFile::remove(supportFile("-wal"));
        QFile::remove(supportFile("-shm"));
        QVERIFY(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt)).empty());
        QVERIFY2(QFile::exists(oldFile()), "the old file is left where it was");
    }

    // ---- one opening --------------------------------------------------------------------------

    void concurrentFirstCallersShareOneOpening()
    {
        // A QCoro task starts running when it is created, not when it is awaited, so all four
        // calls are under way before any of them can finish. They mix plain openings with a save
        // and a read, which need the file as well.
        auto first = db().database();
        auto second = db().database();
        auto save = db().saveCategories({category(1)}, false);
        auto read = db().getLocalCategories(1);
        SqlDatabase *a = awaitTask(std::move(first));
        SqlDatabase *b = awaitTask(std::move(second));
        awaitTask(std::move(save));
        awaitTask(std::move(read));
        QVERIFY(a != nullptr);
        QCOMPARE(a, b);
        QCOMPARE(db().openingsStartedForTesting(), 1);
        // A call made after the opening gets the same object at once, and the counter stays at 1.
        QCOMPARE(awaitTask(db().database()), a);
        QCOMPARE(db().openingsStartedForTesting(), 1);
    }

    // A write that waits for the file to open is not overtaken by one asked for after it, even
    // when the later one comes the moment the opening ends, before the waiters are resumed.
    void aWriteWaitingForTheOpeningIsNotOvertaken()
    {
        // starts the opening; the moment it ends it saves the newer page
        auto opener = []() -> QCoro::Task<void> {
            // The task runs up to this point as soon as opener() is called, so it is the first to
            // wait for the opening and can act before those that began waiting later.
            co_await db().database();
            QCoro::Task<void> newer = db().saveCustomers({customer(1, "بعد", "1")}, true);
            co_await std::move(newer);
        };
        QCoro::Task<void> opening = opener();
        // asked for while the opening runs: the older page
        QCoro::Task<void> older = db().saveCustomers({customer(1, "قبل", "1")}, true);
        awaitTask(std::move(opening));
        awaitTask(std::move(older));
        const auto rows = awaitTask(db().getLocalCustomers(1, {}));
        QCOMPARE(rows.size(), std::size_t(1));
        // The later name wins. Had the waiting save been overtaken, its older page would have
        // replaced the newer one.
        QCOMPARE(rows[0].name, QStringLiteral("بعد"));
        QCOMPARE(db().openingsStartedForTesting(), 1);
    }

    // ---- writes sent before a clear ---------------------------------------------------------

    void aWriteSentBeforeAClearIsNotWrittenAfterIt_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *table : {"categories", "customers", "suppliers", "products", "invoices", "expenses", "reports_cache"})
            QTest::newRow(table) << QString::fromLatin1(table);
    }

    void aWriteSentBeforeAClearIsNotWrittenAfterIt()
    {
        QFETCH(QString, table);
        // The lambda is a plain function that hands on the task, so it reads the table's name
        // during the call itself. A report has no page, so it gets just the stamp taken from
        // sentIn.
        const auto save = [&table](CachedPage from) -> QCoro::Task<void> {
            if (table == "categories")
                return db().saveCategories({category(1)}, true, from);
            if (table == "customers")
                return db().saveCustomers({customer(1, "a", "1")}, true, from);
            if (table == "suppliers")
                return db().saveSuppliers({supplier(1, "a", "x")}, true, from);
            if (table == "products")
                return db().saveProducts({product(1, "a", 1, 1)}, true, from);
            if (table == "invoices")
                return db().saveInvoices({invoice(1, "sale", "paid")}, true, QStringLiteral("all"), from);
            if (table == "expenses")
                return db().saveExpenses({expense(1)}, true, from);
            return db().saveReport(QStringLiteral("k"), json{{"a", 1}}, from.sentIn);
        };
        // Counts through a connection of its own, so it sees what is committed in the file and not
        // what the cache would answer.
        const auto rowsHeld = [this, &table] {
            return RawDb(supportFile()).value("SELECT count(*) FROM " + table).toInt();
        };
        QVERIFY(awaitTask(db().database()) != nullptr);

        // the request goes out, then another shop signs in and the cache is emptied
        const CachedPage sentBefore{1, CacheEpoch::current()};
        QCoro::Task<void> clear = db().clearAll();
        awaitTask(std::move(clear));
        awaitTask(save(sentBefore));
        QCOMPARE(rowsHeld(), 0);
        // also when its write was issued before the clear and runs after it: the worker is held
        // busy while the write is issued and the session ends
        SqlDatabase *sql = awaitTask(db().database());
        // The semaphore starts empty, so the job queued with it blocks the worker until release().
        // It is shared with that job, which keeps it alive for as long as the job exists.
        auto held = std::make_shared<QSemaphore>();
        auto hold = [held](SqlConnection &) { held->acquire(); };
        QCoro::Task<void> busy = sql->run(std::move(hold));
        // The stamp is still current when this write is issued, so a check made only at that
        // moment would let it pass. The epoch moves on while the write waits in the queue, and it
        // has to be compared again when the write runs.
        QCoro::Task<void> stale = save(CachedPage{1, CacheEpoch::current()});
        CacheEpoch::advance();  // a sign-out
        // The release must come before the first wait, since a wait for the blocked job would
        // otherwise not end.
        held->release();
        awaitTask(std::move(busy));
        awaitTask(std::move(stale));
        QCOMPARE(rowsHeld(), 0);
        // what is asked for after them is written
        awaitTask(save(CachedPage{}));
        // The same save under the current epoch leaves one row, which shows that the zeros above
        // came from the stamp and not from a save that fails for another reason.
        QCOMPARE(rowsHeld(), 1);
    }

    // ---- the back end's order -----------------------------------------------------------------

    void rowsReadBackInTheOrderTheBackEndGave_data()
    {
        QTest::addColumn<QString>("list");
        for (const char *list : {"categories", "customers", "suppliers", "products", "invoices", "expenses"})
            QTest::newRow(list) << QString::fromLatin1(list);
    }

    // Newest first, as the invoices and the expenses come: two pages, then a page of a search that
    // holds a row of the list and one it never showed.
    void rowsReadBackInTheOrderTheBackEndGave()
    {
        QFETCH(QString, list);
        // The ids fall and the second page ends in 5, out of step with the rest, so neither a sort
        // by id nor its reverse with missing ids filled in can stand in for the stored places.
        const QList<qint64> pageOne = {30, 29, 28, 27, 26, 25, 24, 23, 22, 21};
        const QList<qint64> pageTwo = {20, 19, 18, 17, 16, 15, 14, 13, 12, 5};
        const QList<qint64> searched = {19, 3};  // 3 only in the search
        // Builds the ids as records of every list and saves those of the list under test, so that
        // one sequence of saves serves all six.
        const auto save = [&list](const QList<qint64> &ids, bool clear, CachedPage from) -> QCoro::Task<void> {
            std::vector<CategoryModel> categories;
            std::vector<CustomerModel> customers;
            std::vector<SupplierModel> suppliers;
            std::vector<json> products;
            std::vector<InvoiceModel> invoices;
            std::vector<Expense> expenses;
            for (const qint64 id : ids) {
                categories.push_back(category(id));
                customers.push_back(customer(id, "Ali", "1"));
                suppliers.push_back(supplier(id, "Omar", "x"));
                products.push_back(product(id, "Cable", 1, 1));
                invoices.push_back(invoice(id, "sale", "paid"));
                expenses.push_back(expense(id));
            }
            if (list == "categories")
                return db().saveCategories(categories, clear, from);
            if (list == "customers")
                return db().saveCustomers(customers, clear, from);
            if (list == "suppliers")
                return db().saveSuppliers(suppliers, clear, from);
            if (list == "products")
                return db().saveProducts(products, clear, from);
            if (list == "invoices")
                return db().saveInvoices(invoices, clear, QStringLiteral("sale"), from);
            return db().saveExpenses(expenses, clear, from);
        };
        // Returns the ids of one page for the list under test. Expenses come back as a JSON body
        // with the rows under "data", so their ids are taken out one by one, and a row without a
        // usable id gives -1.
        const auto read = [&list](int page) -> QList<qint64> {
            if (list == "categories")
                return idsOf(awaitTask(db().getLocalCategories(page)));
            if (list == "customers")
                return idsOf(awaitTask(db().getLocalCustomers(page, {})));
            if (list == "suppliers")
                return idsOf(awaitTask(db().getLocalSuppliers(page, {})));
            if (list == "products")
                return idsOf(awaitTask(db().getLocalProducts(page, {}, std::nullopt, std::nullopt)));
            if (list == "invoices")
                return idsOf(awaitTask(db().getLocalInvoices(page, QStringLiteral("all"), QStringLiteral("sale"))));
            QList<qint64> ids;
            const json body = awaitTask(db().getLocalExpenses(page));
            for (const json &row : fieldOf(body, "data"))
                ids << valueAs<qint64>(fieldOf(row, "id")).value_or(-1);
            return ids;
        };

        // The page number in CachedPage tells the save which places its rows take: page 1 the
        // first ten, page 2 the ten after them. The second save does not clear, so both pages
        // stay.
        awaitTask(save(pageOne, true, CachedPage{1}));
        awaitTask(save(pageTwo, false, CachedPage{2}));
        QCOMPARE(read(1), pageOne);
        QCOMPARE(read(2), pageTwo);

        // the lists without a narrower form end here
        if (list == "categories" || list == "invoices" || list == "expenses")
            return;
        // 19 keeps its place; 3, which the list never showed, comes after every placed row
        awaitTask(save(searched, false, CachedPage{std::nullopt}));
        QCOMPARE(read(1), pageOne);
        QCOMPARE(read(2), pageTwo);
        // The twenty placed rows fill pages 1 and 2, which leaves row 3 alone on the third.
        QCOMPARE(read(3), QList<qint64>{3});
    }

    // A file of version 8 keeps its rows; they have no place in any list yet, so they come after
    // the rows of a page saved since, in the order they had.
    void anUpgradedFileReadsItsOldRowsAfterTheNewOnes()
    {
        QVERIFY(QDir().mkpath(m_support));
        writeFixture(supportFile(), 8,
                     {"INSERT INTO expenses (id, title, amount) VALUES (4, 'قديم', 1), (2, 'قديم', 1)",
                      "INSERT INTO customers (id, name) VALUES (9, 'قديم'), (1, 'قديم')"});
        awaitTask(db().saveExpenses({expense(7), expense(5)}, false, CachedPage{1}));
        QList<qint64> expenses;
        const json body = awaitTask(db().getLocalExpenses(1));
        for (const json &row : fieldOf(body, "data"))
            expenses << valueAs<qint64>(fieldOf(row, "id")).value_or(-1);
        // Rows 7 and 5 have the places of page 1. Rows 4 and 2 have none and follow by id, so 2
        // comes before 4 although it was inserted after it. The customers below have no placed
        // rows and are simply in id order.
        QCOMPARE(expenses, (QList<qint64>{7, 5, 2, 4}));
        QCOMPARE(idsOf(awaitTask(db().getLocalCustomers(1, {}))), (QList<qint64>{1, 9}));
        QCOMPARE(RawDb(supportFile()).value("PRAGMA user_version").toInt(), 9);
    }

    // A file of version 9 that an older program opened (it sets 8 and keeps the columns it does
    // not know) is upgraded again without a clash, its rows kept.
    void aFileBackFromAnOlderProgramIsUpgradedAgain()
    {
        QVERIFY(QDir().mkpath(m_support));
        writeFixture(supportFile(), 9, {"INSERT INTO categories (id, name, position) VALUES (3, 'باقية', 0)"});
        // The columns of version 9 are present while the number says 8, so an upgrade that added
        // them without looking would fail on a duplicate column name.
        RawDb(supportFile()).exec("PRAGMA user_version = 8");
        QCOMPARE(idsOf(awaitTask(db().getLocalCategories(1))), QList<qint64>{3});
        // No file was set aside, so the row read above comes from the same file and not from a
        // replacement.
        QVERIFY(!QFile::exists(supportFile(".broken")));
        RawDb raw(supportFile());
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 9);
        for (const QString &table : tableOrder)
            QCOMPARE(raw.columns(table), columnsV9.value(table));
    }

    void aFailedOpeningReachesEveryWaiterAndIsTriedAgain()
    {
        // The support folder cannot be made: a file stands where a parent folder should be.
        const QString blocker = m_dir->filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        DatabaseHelper::setDirectoryForTesting(blocker + "/support");

        // Both calls are made before the opening has failed, so they wait for the same attempt.
        // Each must get the error, and neither may be left waiting; the counter shows that the
        // second did not start an attempt of its own.
        auto first = db().database();
        auto second = db().getLocalCustomers(1, {});
        QVERIFY(failsWithCacheError(std::move(first)));
        QVERIFY(failsWithCacheError(std::move(second)));
        QCOMPARE(db().openingsStartedForTesting(), 1);

        // The folder is put right without replacing the instance. The next call must open again
        // and not repeat the remembered failure, which brings the count to 2.
        DatabaseHelper::setDirectoryForTesting(m_support);
        QVERIFY(awaitTask(db().database()) != nullptr);
        QCOMPARE(db().openingsStartedForTesting(), 2);
        QVERIFY(awaitTask(db().getLocalCustomers(1, {})).empty());
    }

    // ---- broken files ---------------------------------------------------------------------------

    void aFileThatCannotBeUsedIsSetAsideAndReplaced_data()
    {
        // The word in this column picks the branch that builds the file. "clash" has no condition
        // of its own and is made by the last else, so a new kind needs a branch before it.
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("our version, tables missing") << "incomplete";
        QTest::newRow("claims version 5, has invoices already") << "clash";
        QTest::newRow("our version, a view where a table belongs") << "view";
        QTest::newRow("our version, a damaged schema format byte") << "format";
    }

    void aFileThatCannotBeUsedIsSetAsideAndReplaced()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(m_support));
        if (kind == "garbage") {
            QFile file(supportFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A fixed formula gives the same bytes on every run. The first is 13, so the file
            // lacks the text "SQLite format 3" with which a database begins.
            QByteArray noise(64 * 1024, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            file.write(noise);
        } else if (kind == "truncated") {
            {
                // The inner block closes the connection before the file is cut, so that SQLite
                // does not write to it again. The page size has to be set before the first table,
                // as it is fixed once the database has content.
                RawDb raw(supportFile());
                raw.exec("PRAGMA page_size = 1024");
                for (const QString &statement : schemaAtVersion(9))
                    raw.exec(statement);
                raw.exec("PRAGMA user_version = 9");
                raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO products (id, name, category_id, quantity, data) "
                         "SELECT i, 'p' || i, 1, i, printf('%.200c', 'x') FROM n");
            }
            QFile file(supportFile());
            // A third of the file keeps the header and the schema, so it still looks like a cache,
            // while most of the 3000 rows are gone.
            QVERIFY(file.resize(file.size() / 3));
        } else if (kind == "foreign") {
            // A sound database, but with a foreign table and version number 0. Creating the
            // cache's tables in it would mix the two, so it has to be set aside like a damaged
            // one.
            RawDb raw(supportFile());
            raw.exec("CREATE TABLE mail (id INTEGER PRIMARY KEY, subject TEXT)");
            raw.exec("INSERT INTO mail VALUES (1, 'hello')");
        } else if (kind == "incomplete") {
            // The number says 9, so no upgrade step would create the missing table. The opening
            // has to look at the tables themselves and not trust the number.
            writeFixture(supportFile(), 9);
            RawDb(supportFile()).exec("DROP TABLE reports_cache");
        } else if (kind == "view") {
            // The view has the name and the old columns of the table, so a check by name alone
            // would be satisfied, but a view like this takes no writes.
            writeFixture(supportFile(), 9,
                         {"DROP TABLE categories",
                          "CREATE VIEW categories AS SELECT 1 AS id, 'x' AS name, 0 AS products_count"});
        } else if (kind == "format") {
            writeFixture(supportFile(), 9);
            QFile file(supportFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(44));  // the header's schema format number, 1 to 4
            // The length is given because the text begins with zero bytes. The number is stored
            // with its highest byte first, so these four bytes read as 9, outside the valid range.
            QCOMPARE(file.write(QByteArray("\0\0\0\x09", 4)), qint64(4));
        } else {
            // The step to version 6 creates invoices, which this version 5 file already has.
            writeFixture(supportFile(), 5, {invoicesV6});
        }

        // Whatever the first read meets, the program goes on and the cache works again.
        try {
            // Page 280 is rows 2791 to 2800, which in the truncated file lie in the part cut off.
            // Some kinds are noticed at the opening and others only by such a read, so an error
            // and a result are both accepted here.
            awaitTask(db().getLocalProducts(280, {}, std::nullopt, std::nullopt));
        } catch (const CacheError &) {
        }
        // From here nothing may fail: whichever call found the damage, this save must work on a
        // new file, and a report must be accepted too, although one kind had lost that table.
        awaitTask(db().saveProducts({product(1, "new", 1, 3)}, true));
        QCOMPARE(idsOf(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt))),
                 QList<qint64>{1});
        awaitTask(db().saveReport("k", json::array()));
        QVERIFY(QFile::exists(supportFile(".broken")));
        RawDb raw(supportFile());
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 9);
        QCOMPARE(raw.columns("invoices"), columnsV9.value("invoices"));
    }

    void aFileThatBreaksWhileOpenIsSetAsideForTheNextCall()
    {
        QVERIFY(QDir().mkpath(m_support));
        std::vector<json> products;
        // The products are saved in one batch with rising ids and quantities, so the rows of later
        // pages lie towards the end of the file.
        for (qint64 i = 1; i <= 2000; ++i)
            products.push_back(product(i, "منتج " + std::to_string(i), 1, i));
        awaitTask(db().saveProducts(products, true));
        restart();  // closes the file, folding the -wal into it

        // Damage the later pages only: the schema and the first rows stay readable.
        QFile file(supportFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(file.seek(size / 2));
        file.write(QByteArray(int(size - size / 2), char(0x5a)));
        file.close();

        bool failed = false;
        try {
            // Rows 1791 to 1800 were saved and are known to have existed, so an empty page here
            // can only mean that the damaged file is no longer the one being read. An error is the
            // other accepted outcome.
            const auto page = awaitTask(db().getLocalProducts(180, {}, std::nullopt, std::nullopt));
            QVERIFY2(page.empty(), "a damaged page must not come back as data");
        } catch (const CacheError &) {
            failed = true;
        }
        if (failed)
            QVERIFY(QFile::exists(supportFile(".broken")));
        // Either way the next calls work on a fresh file.
        awaitTask(db().saveProducts({product(7, "بعد", 1, 1)}, false));
        QCOMPARE(idsOf(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt))),
                 QList<qint64>{7});
        QVERIFY(QFile::exists(supportFile(".broken")));
    }

    // ---- reads ------------------------------------------------------------------------------

    void everyReadFilter_data()
    {
        // One table of columns serves all six lists. A list ignores the columns that do not
        // concern it, and "" or -1 there means that no such filter is given.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<qint64>("category");  // -1: none
        QTest::addColumn<qint64>("stock");     // -1: none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<qint64>>("ids");

        const QList<qint64> none;
        QTest::newRow("categories page 1") << "categories" << 1 << "" << -1ll << -1ll << "" << "" << range(1, 10);
        QTest::newRow("categories page 3") << "categories" << 3 << "" << -1ll << -1ll << "" << "" << range(21, 30);
        QTest::newRow("categories beyond the rows") << "categories" << 4 << "" << -1ll << -1ll << "" << "" << none;
        QTest::newRow("expenses page 2") << "expenses" << 2 << "" << -1ll << -1ll << "" << "" << range(11, 20);
        QTest::newRow("customers page 3, no search") << "customers" << 3 << "" << -1ll << -1ll << "" << "" << range(21, 30);
        QTest::newRow("customers by name, any case") << "customers" << 1 << "ALI" << -1ll << -1ll << "" << "" << QList<qint64>{5, 10, 15, 20, 25, 30};
        QTest::newRow("customers by phone") << "customers" << 1 << "0999" << -1ll << -1ll << "" << "" << QList<qint64>{7, 14, 21, 28};
        // The customers with the Arabic name are those whose id is no multiple of 5. The first ten
        // are 1 to 12 without 5 and 10, so the second page starts at 13 and ends at 24.
        QTest::newRow("customers by Arabic name, page 2") << "customers" << 2 << "زبون" << -1ll << -1ll << "" << "" << QList<qint64>{13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
        QTest::newRow("customers search is not trimmed") << "customers" << 1 << " ali" << -1ll << -1ll << "" << "" << none;
        QTest::newRow("suppliers by name") << "suppliers" << 1 << "omar" << -1ll << -1ll << "" << "" << QList<qint64>{4, 8, 12, 16, 20, 24, 28};
        QTest::newRow("suppliers by contact name") << "suppliers" << 1 << "Sami" << -1ll << -1ll << "" << "" << QList<qint64>{6, 12, 18, 24, 30};
        QTest::newRow("suppliers page 3") << "suppliers" << 3 << "" << -1ll << -1ll << "" << "" << range(21, 30);
        QTest::newRow("products, no filter") << "products" << 2 << "" << -1ll << -1ll << "" << "" << range(11, 20);
        // The letter "a" occurs only in the "Cable" names, whose quantity is 2. Category 0 stands
        // for no category; taken literally it would find nothing, as the seeded categories are 1
        // to 3.
        QTest::newRow("products: search, category 0 ignored, in stock")
            << "products" << 1 << "a" << 0ll << 1ll << "" << "" << QList<qint64>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
        QTest::newRow("products in category 2") << "products" << 1 << "" << 2ll << -1ll << "" << "" << QList<qint64>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28};
        // Quantity 2 belongs to the multiples of 3, so these are the first ten ids that are not. A
        // filter for exactly 0 would drop 2, 5 and 8, whose quantity is -1.
        QTest::newRow("products out of stock (0 and below)") << "products" << 1 << "" << -1ll << 0ll << "" << "" << QList<qint64>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
        QTest::newRow("products in stock") << "products" << 1 << "" << -1ll << 1ll << "" << "" << QList<qint64>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
        QTest::newRow("products: other stock values filter nothing") << "products" << 1 << "" << -1ll << 5ll << "" << "" << range(1, 10);
        QTest::newRow("products: search and category") << "products" << 1 << "cable" << 1ll << -1ll << "" << "" << QList<qint64>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
        // Every cable has quantity 2, so the three conditions together leave nothing. Joining any
        // of them with "or" would show here.
        QTest::newRow("products: search, category and out of stock") << "products" << 1 << "cable" << 1ll << 0ll << "" << "" << none;
        // 48 invoices make four full pages and a fifth with the last eight.
        QTest::newRow("invoices, all and all") << "invoices" << 5 << "" << -1ll << -1ll << "all" << "all" << range(41, 48);
        // a kind's list takes its returns, as the back end lists them
        QTest::newRow("invoices of a type") << "invoices" << 1 << "" << -1ll << -1ll << "all" << "sale" << QList<qint64>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
        // Sales are the multiples of 4 and their returns lie two further on, so together they are
        // the 24 even ids, and the third page has the last four.
        QTest::newRow("invoices of a type, page 3") << "invoices" << 3 << "" << -1ll << -1ll << "all" << "sale" << QList<qint64>{42, 44, 46, 48};
        QTest::newRow("sale returns alone") << "invoices" << 1 << "" << -1ll << -1ll << "all" << "sale_return" << QList<qint64>{2, 6, 10, 14, 18, 22, 26, 30, 34, 38};
        // The paid invoices are the 16 multiples of 3; the second page starts with the eleventh,
        // 33.
        QTest::newRow("invoices of a status") << "invoices" << 2 << "" << -1ll << -1ll << "paid" << "all" << QList<qint64>{33, 36, 39, 42, 45, 48};
        // Purchases and their returns have odd ids and paid ones are multiples of 3, which leaves
        // the eight odd multiples of 3 up to 45.
        QTest::newRow("invoices of a type and a status") << "invoices" << 1 << "" << -1ll << -1ll << "paid" << "purchase" << QList<qint64>{3, 9, 15, 21, 27, 33, 39, 45};
        QTest::newRow("invoices of a type and a status, page 2") << "invoices" << 2 << "" << -1ll << -1ll << "paid" << "purchase" << none;
    }

    void everyReadFilter()
    {
        QFETCH(QString, list);
        QFETCH(int, page);
        QFETCH(QString, search);
        QFETCH(qint64, category);
        QFETCH(qint64, stock);
        QFETCH(QString, status);
        QFETCH(QString, type);
        QFETCH(QList<qint64>, ids);
        // Seeding happens after the row is fetched and before any read. The support folder is new
        // for each row, so the rows do not affect one another.
        seedLists();

        QList<qint64> found;
        if (list == "categories")
            found = idsOf(awaitTask(db().getLocalCategories(page)));
        else if (list == "customers")
            found = idsOf(awaitTask(db().getLocalCustomers(page, search)));
        else if (list == "suppliers")
            found = idsOf(awaitTask(db().getLocalSuppliers(page, search)));
        else if (list == "invoices")
            found = idsOf(awaitTask(db().getLocalInvoices(page, status, type)));
        else if (list == "products")
            found = idsOf(awaitTask(db().getLocalProducts(
                page, search, category < 0 ? std::nullopt : std::optional<qint64>(category),
                stock < 0 ? std::nullopt : std::optional<qint64>(stock))));
        else if (list == "expenses") {
            // Expenses are returned as a body with the rows under "data". A row whose id is
            // missing or not a number fails the test, so it cannot drop out of the comparison
            // unnoticed.
            const json body = awaitTask(db().getLocalExpenses(page));
            QVERIFY(fieldOf(body, "data").is_array());
            for (const json &row : fieldOf(body, "data")) {
                const std::optional<qint64> id = valueAs<qint64>(fieldOf(row, "id"));
                QVERIFY(id);
                found << *id;
            }
        }
        QCOMPARE(found, ids);
    }

    void cachedRowsReadBackAsTheRecordsThatWereSaved()
    {
        // Numbers come partly as text and partly as numbers, and the items are nested maps. The
        // model is built first and compared with itself after the round trip, so what counts is
        // that the table loses nothing of the model.
        const InvoiceModel sale = InvoiceModel::fromJson(json::parse(R"({
            "id": 12, "number": "INV-12", "type": "sale", "customer": {"id": 3, "name": "سامر"},
            "customer_id": 3, "total": "150.00", "paid": 100, "remaining": 50.5,
            "status": "partial", "date": "2024-05-01T10:00:00",
            "items": [{"product_id": 4, "name": "كابل", "pivot": {"quantity": "3", "unit_price": "2.5"},
                       "total": 7.5, "product": {"id": 4, "name": "كابل", "quantity": 12}}],
            "payments": [{"amount": 100, "note": null}], "discount_type": "fixed", "discount_value": "5"
        })"));
        const CustomerModel person = CustomerModel::fromJson(json::parse(
            R"({"id": 3, "name": "سامر", "phone": "0933", "email": null, "debt": "12.50",
                "invoices": [{"id": 1}]})"));
        const SupplierModel vendor = SupplierModel::fromJson(json::parse(
            R"({"id": "15", "name": 123, "contact_name": "أحمد", "balance": "-250.5"})"));
        awaitTask(db().saveInvoices({sale}, true, "sale"));
        awaitTask(db().saveCustomers({person}, true));
        awaitTask(db().saveSuppliers({vendor}, true));

        const auto invoices = awaitTask(db().getLocalInvoices(1, "all", "all"));
        QCOMPARE(invoices.size(), std::size_t(1));
        QVERIFY(invoices[0] == sale);
        const auto customers = awaitTask(db().getLocalCustomers(1, {}));
        // The customers table has no column for a customer's invoices, so they are not expected
        // back. They are removed from a copy, and all other fields still have to match.
        CustomerModel withoutInvoices = person;
        withoutInvoices.invoices.clear();
        QCOMPARE(customers.size(), std::size_t(1));
        QVERIFY(customers[0] == withoutInvoices);
        const auto suppliers = awaitTask(db().getLocalSuppliers(1, {}));
        QCOMPARE(suppliers.size(), std::size_t(1));
        QVERIFY(suppliers[0] == vendor);
        // The supplier came with a text as id and a number as name; the name must be a text after
        // the round trip as well.
        QCOMPARE(suppliers[0].name, QStringLiteral("123"));

        awaitTask(db().saveExpenses({Expense::fromJson(json{{"id", 2}, {"name", "أجرة"}, {"amount", "250"}, {"category", "نقل"}})}, true));
        const json expenses = awaitTask(db().getLocalExpenses(1));
        // The body is a map, so its size is the number of its keys: "data" is the only one.
        QCOMPARE(expenses.size(), std::size_t(1));
        QCOMPARE(fieldOf(expenses, "data").size(), std::size_t(1));
        const json row = itemOf(fieldOf(expenses, "data"), 0);
        QCOMPARE(row, json::parse(R"({"id": 2, "title": "أجرة", "amount": 250.0, "date": "",
                                       "note": null, "receipt_image": null, "category": "نقل"})"));
        // The JSON comparison above treats 250 and 250.0 as equal, so it cannot show whether the
        // amount came back as a double. That is checked by type here.
        QVERIFY(fieldOf(row, "amount").is_number_float());
    }

    void theProductRowKeepsTheMapAndItsColumns_data()
    {
        // The row's map and the values its columns should have. The columns exist for filtering
        // and searching, so an unusable value is stored as 0 or an empty text there, while the map
        // keeps what was received.
        QTest::addColumn<QString>("productJson");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("category");

        QTest::newRow("integer quantity") << R"({"id": 1, "name": "a", "category_id": 2, "quantity": 5})" << 5ll << QVariant("a") << QVariant(2ll);
        QTest::newRow("whole double counts as whole") << R"({"id": 1, "name": "a", "quantity": 5.0})" << 5ll << QVariant("a") << QVariant(0ll);
        QTest::newRow("text quantity") << R"({"id": 1, "quantity": "7"})" << 7ll << QVariant("") << QVariant(0ll);
        QTest::newRow("whole text with a point") << R"({"id": 1, "quantity": "7.0"})" << 7ll << QVariant("") << QVariant(0ll);
        // A fraction is not rounded or cut to 2: a value that is not whole counts as unusable and
        // gives 0, as does one too large for an integer in the last row.
        QTest::newRow("fraction") << R"({"id": 1, "quantity": 2.5})" << 0ll << QVariant("") << QVariant(0ll);
        QTest::newRow("negative") << R"({"id": 1, "quantity": -3})" << -3ll << QVariant("") << QVariant(0ll);
        QTest::newRow("unparsable") << R"({"id": 1, "quantity": "many"})" << 0ll << QVariant("") << QVariant(0ll);
        // Another field is not used in place of the quantity; the column is 0 although the map has
        // a stock of 9.
        QTest::newRow("missing, stock present") << R"({"id": 1, "stock": 9})" << 0ll << QVariant("") << QVariant(0ll);
        QTest::newRow("nulls") << R"({"id": 1, "name": null, "category_id": null, "quantity": null})" << 0ll << QVariant("") << QVariant(0ll);
        QTest::newRow("huge") << R"({"id": 1, "quantity": 1e300})" << 0ll << QVariant("") << QVariant(0ll);
    }

    void theProductRowKeepsTheMapAndItsColumns()
    {
        QFETCH(QString, productJson);
        QFETCH(qint64, quantity);
        QFETCH(QVariant, name);
        QFETCH(QVariant, category);
        const json map = json::parse(productJson.toStdString());
        awaitTask(db().saveProducts({map}, true));
        // Closing the cache first lets the raw connection look at the finished file, and makes the
        // read below come from the file and not from memory.
        restart();
        {
            RawDb raw(supportFile());
            const auto rows = raw.rows("SELECT name, category_id, quantity, data FROM products");
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0][0], name);
            QCOMPARE(rows[0][1], category);
            QCOMPARE(rows[0][2].toLongLong(), quantity);
        }
        const auto back = awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt));
        QCOMPARE(back.size(), std::size_t(1));
        QCOMPARE(back[0].dump(), map.dump());  // 5.0 stays 5.0 in the map
    }

    // ---- saves --------------------------------------------------------------------------------

    void theClearRuleOfEachSave_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<qint64>>("ids");

        // Each list is seeded with ids 1, 2, 3 (invoices: 1 sale, 2 purchase, 3 sale_return), then
        // ids 3 and 4 are saved (invoices: of the given type).
        QTest::newRow("categories, page 1") << "categories" << true << "" << QList<qint64>{3, 4};
        QTest::newRow("categories, later page") << "categories" << false << "" << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("customers, page 1") << "customers" << true << "" << QList<qint64>{3, 4};
        QTest::newRow("customers, later page") << "customers" << false << "" << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("suppliers, page 1") << "suppliers" << true << "" << QList<qint64>{3, 4};
        QTest::newRow("suppliers, later page") << "suppliers" << false << "" << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("products, page 1") << "products" << true << "" << QList<qint64>{3, 4};
        QTest::newRow("products, later page") << "products" << false << "" << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("expenses, page 1") << "expenses" << true << "" << QList<qint64>{3, 4};
        QTest::newRow("expenses, later page") << "expenses" << false << "" << QList<qint64>{1, 2, 3, 4};
        // Clearing for "sale" removes invoice 1 and leaves the purchase, 2. Invoices 3 and 4 are
        // then written as sales, which gives 2, 3 and 4. With "all" the purchase goes too.
        QTest::newRow("invoices, page 1 of sale keeps other types") << "invoices" << true << "sale" << QList<qint64>{2, 3, 4};
        QTest::newRow("invoices, page 1 of all clears every type") << "invoices" << true << "all" << QList<qint64>{3, 4};
        QTest::newRow("invoices, later page") << "invoices" << false << "sale" << QList<qint64>{1, 2, 3, 4};
    }

    void theClearRuleOfEachSave()
    {
        QFETCH(QString, list);
        QFETCH(bool, clear);
        QFETCH(QString, type);
        QFETCH(QList<qint64>, ids);
        const std::string replaced = "بعد";
        QList<qint64> found;
        QString nameOf3;
        // The page number has to agree with the clear flag. Were the later page also called page
        // 1, its rows would claim the places of those saved first.
        const CachedPage second{clear ? 1 : 2};  // a later page is page 2 of the list
        if (list == "categories") {
            awaitTask(db().saveCategories({category(1), category(2), category(3)}, true));
            awaitTask(db().saveCategories({category(3, "بعد"), category(4)}, clear, second));
            const auto rows = awaitTask(db().getLocalCategories(1));
            found = idsOf(rows);
            for (const auto &r : rows)
                if (r.id == 3) nameOf3 = r.name;
        } else if (list == "customers") {
            awaitTask(db().saveCustomers({customer(1, "a", "1"), customer(2, "b", "2"), customer(3, "c", "3")}, true));
            awaitTask(db().saveCustomers({customer(3, replaced, "3"), customer(4, "d", "4")}, clear, second));
            const auto rows = awaitTask(db().getLocalCustomers(1, {}));
            found = idsOf(rows);
            for (const auto &r : rows)
                if (r.id == 3) nameOf3 = r.name;
        } else if (list == "suppliers") {
            awaitTask(db().saveSuppliers({supplier(1, "a", "x"), supplier(2, "b", "x"), supplier(3, "c", "x")}, true));
            awaitTask(db().saveSuppliers({supplier(3, replaced, "x"), supplier(4, "d", "x")}, clear, second));
            const auto rows = awaitTask(db().getLocalSuppliers(1, {}));
            found = idsOf(rows);
            for (const auto &r : rows)
                if (r.id == 3) nameOf3 = r.name;
        } else if (list == "products") {
            awaitTask(db().saveProducts({product(1, "a", 1, 1), product(2, "b", 1, 1), product(3, "c", 1, 1)}, true));
            awaitTask(db().saveProducts({product(3, replaced, 1, 1), product(4, "d", 1, 1)}, clear, second));
            const auto rows = awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt));
            found = idsOf(rows);
            for (const auto &r : rows)
                if (fieldOf(r, "id") == json(3))
                    nameOf3 = QString::fromStdString(valueAs<std::string>(fieldOf(r, "name")).value_or(std::string()));
        } else if (list == "expenses") {
            awaitTask(db().saveExpenses({expense(1), expense(2), expense(3)}, true));
            awaitTask(db().saveExpenses({expense(3, replaced), expense(4)}, clear, second));
            const json rows = fieldOf(awaitTask(db().getLocalExpenses(1)), "data");
            QVERIFY(rows.is_array());
            for (const json &r : rows) {
                const std::optional<qint64> id = valueAs<qint64>(fieldOf(r, "id"));
                QVERIFY(id);
                found << *id;
                if (*id == 3)
                    nameOf3 = QString::fromStdString(valueAs<std::string>(fieldOf(r, "title")).value_or(std::string()));
            }
        } else {
            awaitTask(db().saveInvoices({invoice(1, "sale", "paid"), invoice(2, "purchase", "paid"),
                                         invoice(3, "sale_return", "paid")}, true, "all"));
            // "all" is a filter and not a type an invoice can have, so in that case the two
            // invoices are saved as sales while the filter is still passed to the save.
            const std::string saved = type == "all" ? "sale" : type.toStdString();
            InvoiceModel three = invoice(3, saved, "paid");
            three.customerName = QString::fromStdString(replaced);
            awaitTask(db().saveInvoices({three, invoice(4, saved, "unpaid")}, clear, type, second));
            const auto rows = awaitTask(db().getLocalInvoices(1, "all", "all"));
            found = idsOf(rows);
            for (const auto &r : rows)
                if (r.id == 3) nameOf3 = r.customerName;
        }
        std::sort(found.begin(), found.end());  // which rows stay; their order is tested apart
        QCOMPARE(found, ids);
        // Id 3 is in both saves. The list of ids shows that it is there once, and the name that
        // the later record replaced the earlier one and was not ignored.
        QCOMPARE(nameOf3, QString::fromStdString(replaced));  // the row with the same id is replaced
    }

    void aBatchThatFailsHalfWayLeavesTheTableAsItWas_data()
    {
        // The bad product goes in as the third of four, after two good rows have been handled. The
        // values differ in where they fail: the id, another column, or the map as a whole.
        QTest::addColumn<QString>("badProduct");
        QTest::newRow("an id SQLite refuses (third row)") << R"({"id": "abc", "name": "bad"})";
        QTest::newRow("a fractional id") << R"({"id": 2.5, "name": "bad"})";
        QTest::newRow("a map where a column goes") << R"({"id": 9, "name": {"ar": "x"}})";
        QTest::newRow("not a map") << R"([1, 2])";
    }

    void aBatchThatFailsHalfWayLeavesTheTableAsItWas()
    {
        QFETCH(QString, badProduct);
        awaitTask(db().saveProducts({product(1, "a", 1, 1), product(2, "b", 1, 1)}, true));
        const std::vector<json> page = {product(10, "x", 1, 1), product(11, "y", 1, 1),
                                        json::parse(badProduct.toStdString()),
                                        product(12, "z", 1, 1)};
        // The save also clears, so by the time it fails the old rows may be deleted and two new
        // ones written. Reading 1 and 2 back, without 10 and 11, shows that deletion and inserts
        // are undone together.
        QVERIFY(failsWithCacheError(db().saveProducts(page, true)));
        QCOMPARE(idsOf(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt))),
                 (QList<qint64>{1, 2}));
        // and the cache goes on working
        awaitTask(db().saveProducts({product(3, "c", 1, 1)}, false, CachedPage{2}));
        QCOMPARE(idsOf(awaitTask(db().getLocalProducts(1, {}, std::nullopt, std::nullopt))),
                 (QList<qint64>{1, 2, 3}));
    }

    void writeQuietlyReportsWithoutThrowing()
    {
        // The result is true for a save that succeeded and false for one that failed. No exception
        // reaches the caller, so one that needs the reason for a failure has to await the save
        // directly.
        QVERIFY(awaitTask(DatabaseHelper::writeQuietly(db().saveCategories({category(1)}, true))));
        QVERIFY(!awaitTask(DatabaseHelper::writeQuietly(
            db().saveProducts({json::parse(R"({"id": "abc"})")}, true))));
        QCOMPARE(idsOf(awaitTask(db().getLocalCategories(1))), QList<qint64>{1});
    }

    void clearAllEmptiesEveryTable()
    {
        seedLists();
        // seedLists leaves the report table empty, so one report is added; otherwise that table
        // would be empty afterwards whatever clearAll did.
        awaitTask(db().saveReport("dashboard_main_data", json{{"sales", 3}}));
        awaitTask(db().clearAll());
        restart();
        RawDb raw(supportFile());
        for (const QString &table : tableOrder)
            QCOMPARE(raw.value("SELECT count(*) FROM " + table).toInt(), 0);
    }

    // ---- report cache -------------------------------------------------------------------------

    void aReportKeyNeverSavedReadsAsNone()
    {
        // A key that was never saved gives no value at all, which a caller can tell from a saved
        // null or an empty map.
        QVERIFY(!awaitTask(db().getLocalReport("customer_details_5")).has_value());
    }

    void anyJsonValueRoundTripsThroughTheReportCache_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty list") << "[]";
        QTest::newRow("empty map") << "{}";
        QTest::newRow("map") << R"({"total_sales": 1500.5, "items": [1, "x", null, true], "اسم": "متجر"})";
        QTest::newRow("whole double stays a double") << "5.0";
        QTest::newRow("integer") << "5";
        QTest::newRow("text") << R"("نص")";
        QTest::newRow("boolean") << "false";
        QTest::newRow("null") << "null";
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. Passing
        // through a double anywhere would turn it into 9007199254740992.
        QTest::newRow("big integer") << "9007199254740993";
        QTest::newRow("512 levels, the most the reader takes")
            << QString(512, QLatin1Char('[')) + QString(512, QLatin1Char(']'));
    }

    void anyJsonValueRoundTripsThroughTheReportCache()
    {
        QFETCH(QString, value);
        const json saved = json::parse(value.toStdString());
        awaitTask(db().saveReport("reports_sales_today", saved));
        restart();
        const auto back = awaitTask(db().getLocalReport("reports_sales_today"));
        QVERIFY(back.has_value());
        // The text is compared because 5 and 5.0 are equal as JSON values but are written
        // differently. The type is then compared as well, and a saved null must still count as a
        // report that exists.
        QCOMPARE(back->dump(), saved.dump());
        QCOMPARE(back->type(), saved.type());
    }

    void aSavedReportReplacesTheEarlierOneAndAMissingTextReadsAsAnEmptyMap()
    {
        awaitTask(db().saveReport("trash_products", json::array({1})));
        awaitTask(db().saveReport("trash_products", json{{"data", json::array()}}));
        QCOMPARE(awaitTask(db().getLocalReport("trash_products"))->dump(), std::string(R"({"data":[]})"));
        restart();
        // The row is written behind the cache's back, while it is closed, with NULL where the text
        // belongs. The key exists, so the result is an empty map and not "no report".
        RawDb(supportFile()).exec("INSERT INTO reports_cache VALUES ('empty', NULL)");
        QCOMPARE(*awaitTask(db().getLocalReport("empty")), json::object());
    }

    void aCachedReportThatIsNotJsonIsAClearFailure()
    {
        // Opening once creates the file with its tables, and the restart closes it again, so that
        // the raw insert finds a table to write to.
        awaitTask(db().database());
        restart();
        RawDb(supportFile()).exec("INSERT INTO reports_cache VALUES ('bad', '{not json')");
        QVERIFY(failsWithCacheError(db().getLocalReport("bad")));
        // the rest of the cache is unaffected
        awaitTask(db().saveReport("good", json{{"a", 1}}));
        QCOMPARE(*awaitTask(db().getLocalReport("good")), (json{{"a", 1}}));
    }

    // What a damaged file can hold where JSON text belongs. The row reads as unreadable, exactly
    // like any row that cannot be read (CacheError), and the cache goes on working.
    void unreadableJsonTextFailsLikeAnyUnreadableRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("text");
        const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
        // One level more than the deepest value that the round-trip test above expects to be read,
        // so the two tests hold the limit from both sides. The far deeper value must end in the
        // same error and not exhaust the stack.
        const QByteArray justTooDeep = QByteArray(513, '[') + QByteArray(513, ']');
        for (const char *table : {"reports_cache", "products", "invoices"}) {
            QTest::addRow("%s: not JSON", table) << table << QByteArray("{not json");
            QTest::addRow("%s: 200,000 nested brackets", table) << table << deep;
            QTest::addRow("%s: 513 levels", table) << table << justTooDeep;
            // The bytes ff and fe occur nowhere in valid UTF-8, while the brackets and quotes
            // around them are correct JSON, so the encoding alone makes this text unreadable.
            QTest::addRow("%s: bytes that are not UTF-8", table) << table << QByteArray("[\"\xff\xfe\"]");
        }
    }

    void unreadableJsonTextFailsLikeAnyUnreadableRow()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, text);
        awaitTask(db().database());
        restart();
        // Statements are passed as UTF-8, so broken bytes cannot be written into them directly. As
        // hex digits they pass unchanged, "{n" as 7b6e, and the cast stores them as text without
        // checking them.
        const QString value = QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(text.toHex()));
        RawDb raw(supportFile());
        if (table == QLatin1String("reports_cache")) {
            raw.exec("INSERT INTO reports_cache VALUES ('dashboard_main_data', " + value + ")");
            QVERIFY(failsWithCacheError(db().getLocalReport("dashboard_main_data")));
        } else if (table == QLatin1String("products")) {
            raw.exec("INSERT INTO products (id, name, category_id, quantity, data) VALUES (1, 'x', 0, 0, " + value + ")");
            QVERIFY(failsWithCacheError(db().getLocalProducts(1, {}, std::nullopt, std::nullopt)));
        } else {
            // The damaged text goes into the items. The other columns not named stay NULL and must
            // not be what causes the error.
            raw.exec("INSERT INTO invoices (id, type, status, items) VALUES (1, 'sale', 'paid', " + value + ")");
            QVERIFY(failsWithCacheError(db().getLocalInvoices(1, "all", "all")));
        }
        awaitTask(db().saveReport("good", json{{"a", 1}}));
        QCOMPARE(*awaitTask(db().getLocalReport("good")), (json{{"a", 1}}));
        // The file's structure is sound and just one value is bad, so the cache stays in use.
        // Setting it aside would throw away every other row because of one.
        QVERIFY(!QFile::exists(supportFile() + ".broken"));
    }
};

// The main function creates a QCoreApplication without a GUI. The tasks need its event loop to be
// resumed after work done on the cache's worker.
QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
