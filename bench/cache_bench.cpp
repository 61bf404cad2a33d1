// Writes 10,000 and 100,000 product rows through DatabaseHelper and through bare prepared sqlite3
// inserts in one transaction, then reads page 1, page 500 and a search page at 100,000 rows both
// ways, and prints rows per second and milliseconds with the ratio to the bare figure.
//
// The bare path does the same work a cache row needs (the columns taken from the map, the map
// encoded as JSON text, the same pragmas, INSERT OR REPLACE) on the calling thread, without the
// worker thread, the batch or the coroutines.

#include "core/local_db/database_helper.h"
#include "core/local_db/product_cache_row.h"
#include "core/utils/number_parse.h"
#include "kit/sql/sql_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// QCoro::waitFor never returns when the task throws: catch inside, report outside.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr *error)
{
    // The exception is kept through a pointer, so the pointed-to object must outlive the
    // coroutine; wait() holds it in its own frame while it blocks.
    try {
        co_return co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    // Reached only after a throw, so an empty optional goes together with a set error.
    co_return std::nullopt;
}

// A Task<void> has no value to put in an optional. The true returned here comes after a failure
// too, so the caller must look at the error and not at the result.
QCoro::Task<bool> catchingVoid(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

[[noreturn]] void die(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the way to reach the message, since an exception_ptr gives no access to
        // the object it holds.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
    }
    std::exit(1);
}

// Blocks the caller, with an event loop running, until the task ends. A task that threw ends the
// process through die(), so callers get a finished result and need no error handling of their own.
template <typename T>
T wait(QCoro::Task<T> task)
{
    std::exception_ptr error;
    // The branch must be chosen at compile time, because std::optional<void> does not compile.
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(catchingVoid(std::move(task), &error));
        if (error)
            die(error);
    } else {
        auto value = QCoro::waitFor(catching(std::move(task), &error));
        if (error)
            die(error);
        // The optional holds a value here, because catching() leaves it empty only when it has set
        // the error.
        return std::move(*value);
    }
}

// The rows depend on the count alone, so both write paths store identical data. Ids run from 1
// without repeats, so the bare INSERT OR REPLACE replaces nothing.
std::vector<json> makeProducts(int count)
{
    std::vector<json> products;
    products.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        // Categories run from 1 to 20: product 19 gets 20 and product 20 gets 1.
        const int category = 1 + i % 20;
        // The quantity is 0 for each multiple of 7 and otherwise the remainder by 50: product 14
        // has 0 and product 57 has 7.
        products.push_back(json{
            {"id", i},
            {"name", "منتج " + std::to_string(i) + " Product"},
            {"category_id", category},
            {"category", {{"id", category}, {"name", "فئة " + std::to_string(category)}}},
            {"quantity", i % 7 == 0 ? json(0) : json(i % 50)},
            {"buy_price", "10.00"},
            {"sell_price", 12.5},
            {"description", "وصف قصير للمنتج"},
            {"image", nullptr},
        });
    }
    return products;
}

// Accepts SQLITE_DONE and SQLITE_ROW as well, so it can judge a step as well as an open, prepare
// or exec. The message is the connection's latest error, so call it before anything else uses that
// connection.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The caller owns the returned connection and must close it.
sqlite3 *openBare(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "wal");
    // SQLite keeps this setting per connection and not in the file, unlike the WAL mode above.
    check(sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr), db, "fk");
    check(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS products (id INTEGER PRIMARY KEY, name TEXT, "
                           "category_id INTEGER, quantity INTEGER, data TEXT)",
                       nullptr, nullptr, nullptr),
          db, "create");
    return db;
}

// Returns milliseconds from BEGIN to the end of COMMIT, with the statement's preparation and the
// JSON encoding included; opening the file is left out, as it is for the cache.
double bareWrite(sqlite3 *db, const std::vector<json> &products)
{
    QElapsedTimer timer;
    timer.start();
    // IMMEDIATE takes the write lock at once and not at the first change. The single transaction
    // means one commit for the whole set.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    check(sqlite3_exec(db, "DELETE FROM products", nullptr, nullptr, nullptr), db, "delete");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT OR REPLACE INTO products (id, name, category_id, quantity, data) "
                             "VALUES (?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db, "prepare");
    for (const json &product : products) {
        const std::string &name = product.at("name").get_ref<const std::string &>();
        const std::string data = product.dump();
        sqlite3_bind_int64(insert, 1, product.at("id").get<qint64>());
        // SQLITE_STATIC makes SQLite read the caller's memory without a copy, so name and data
        // must stay alive through the step. Each parameter is bound again before the next step, so
        // pointers left from the previous row are not read.
        sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, product.at("category_id").get<qint64>());
        // A quantity that gives no whole number is stored as 0.
        sqlite3_bind_int64(insert, 4, jsonToWholeNumber(product.at("quantity")).value_or(0));
        sqlite3_bind_text(insert, 5, data.data(), int(data.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), db, "insert");
        // A stepped statement must be reset before it accepts new bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return double(timer.nsecsElapsed()) / 1e6;
}

// One page read the bare way: prepare, bind, step, decode each row's map.
std::vector<json> bareRead(sqlite3 *db, int page, const std::string &search)
{
    // The always-true condition lets a filter be added with AND whether or not it is the first.
    std::string sql = "SELECT data FROM products WHERE 1=1";
    if (!search.empty())
        sql += " AND name LIKE ?";
    sql += " LIMIT ? OFFSET ?";
    sqlite3_stmt *statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db, "prepare read");
    // Placeholders are numbered from 1 in text order: with a search they are pattern, limit and
    // offset; without one, the limit is 1 and the offset 2.
    int index = 1;
    // Declared outside the condition because it is bound without a copy and must last until the
    // stepping is done.
    const std::string pattern = "%" + search + "%";
    if (!search.empty())
        sqlite3_bind_text(statement, index++, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, index++, 10);
    // Pages count from 1: page 1 skips 0 rows and page 500 skips 4,990.
    sqlite3_bind_int64(statement, index, qint64(page - 1) * 10);
    std::vector<json> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The text is fetched before its byte count, so the count belongs to the UTF-8 form. The
        // pointer is good only until the next step, and parsing finishes before that.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        rows.push_back(json::parse(text, text + sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The median of `runs` timings of `read`, in milliseconds.
template <typename Read>
double medianMs(int runs, Read &&read)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        read();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // For an even number of runs this is the upper of the two middle values: index 25 of 50. At
    // least one run is needed.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    DatabaseHelper::setOldFileDirectoryForTesting(dir.filePath("no-old-file"));
    DatabaseHelper::prepareEngine();

    std::printf("cache benchmark (SQLite %s)\n\n", sqlite3_libversion());
    std::printf("%-34s %12s %12s %12s %8s\n", "write, one transaction", "rows", "ms", "rows/s",
                "ratio");

    sqlite3 *bare100k = nullptr;
    // The larger count must come last, because the reads below use whatever the cache holds after
    // this loop.
    for (const int count : {10000, 100000}) {
        const std::vector<json> products = makeProducts(count);

        const QString cacheDir = dir.filePath(QStringLiteral("cache_%1").arg(count));
        // The directory is set before instance() is next used, so each count writes into a
        // directory of its own.
        DatabaseHelper::resetForTesting();
        DatabaseHelper::setDirectoryForTesting(cacheDir);
        wait(DatabaseHelper::instance().database());  // the opening is not part of the write
        QElapsedTimer timer;
        timer.start();
        wait(DatabaseHelper::instance().saveProducts(products, true));
        const double cacheMs = double(timer.nsecsElapsed()) / 1e6;

        sqlite3 *bare = openBare(dir.filePath(QStringLiteral("bare_%1.db").arg(count)));
        const double bareMs = bareWrite(bare, products);

        // Milliseconds become seconds first: 10,000 rows in 50 ms give 200,000 rows per second.
        const double cacheRate = count / (cacheMs / 1000.0);
        const double bareRate = count / (bareMs / 1000.0);
        std::printf("%-34s %12d %12.1f %12.0f %8s\n", "  bare prepared inserts", count, bareMs,
                    bareRate, "1.00");
        // This ratio compares rates, so above 1 means the cache is faster; the read ratios below
        // compare times, where above 1 means it is slower.
        std::printf("%-34s %12d %12.1f %12.0f %8.2f\n", "  DatabaseHelper::saveProducts", count,
                    cacheMs, cacheRate, cacheRate / bareRate);
        // The larger bare database stays open for the reads and is closed at the end.
        if (count == 100000)
            bare100k = bare;
        else
            sqlite3_close(bare);
    }

    // Reads at 100,000 rows: the cache from the last write above.
    DatabaseHelper &cache = DatabaseHelper::instance();
    const QString search = QStringLiteral("777");  // about one name in a hundred
    struct Read
    {
        const char *label;
        int page;
        QString search;
    };
    // An empty search leaves the name filter out of the bare query.
    const Read reads[] = {{"page 1", 1, {}}, {"page 500", 500, {}}, {"search page 1", 1, search}};
    std::printf("\n%-34s %12s %12s %8s\n", "read at 100,000 rows (median of 50)", "rows", "ms",
                "ratio");
    for (const Read &read : reads) {
        std::size_t cacheRows = 0, bareRows = 0;
        const double bareMs = medianMs(50, [&] {
            bareRows = bareRead(bare100k, read.page, read.search.toStdString()).size();
        });
        const double cacheMs = medianMs(50, [&] {
            cacheRows = wait(cache.getLocalProducts(read.page, read.search, std::nullopt,
                                                    std::nullopt))
                            .size();
        });
        // The row counts on both lines show whether the two ways returned equally many rows.
        std::printf("%-34s %12zu %12.3f %8s\n",
                    (std::string("  bare: ") + read.label).c_str(), bareRows, bareMs, "1.00");
        std::printf("%-34s %12zu %12.3f %8.2f\n",
                    (std::string("  DatabaseHelper: ") + read.label).c_str(), cacheRows, cacheMs,
                    cacheMs / bareMs);
    }
    // The worst search: nothing matches, so every row is scanned.
    const double missMs = medianMs(10, [&] {
        // No generated name contains this text.
        wait(cache.getLocalProducts(1, QStringLiteral("لا يوجد"), std::nullopt, std::nullopt));
    });
    std::printf("%-34s %12d %12.3f\n", "  DatabaseHelper: search, no match", 0, missMs);

    // Both databases are let go before dir is destroyed and removes their files.
    sqlite3_close(bare100k);
    DatabaseHelper::resetForTesting();
    return 0;
}
