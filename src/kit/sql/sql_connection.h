#pragma once

#include "kit/sql/sql_batch.h"
#include "kit/sql/sql_open_options.h"
#include "kit/sql/sql_result.h"
#include "kit/sql/sql_value.h"

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection, used synchronously by the one thread that owns it (the SqlDatabase
// worker). Every value reaches SQLite through a bound parameter; statement texts are constants
// of the caller. Prepared statements are kept and reused. Every failure throws SqlError.
//
// Each connection runs with SQLite's defensive flag on and trusted_schema off, so a file from
// elsewhere cannot make our statements run its schema's functions or corrupt it through SQL.
class SqlConnection
{
public:
    enum class TransactionMode { Deferred, Immediate, Exclusive };

    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // Opens (creating when missing) the file and brings it to options.version. A failing
    // create/upgrade step rolls back, closes the file and rethrows the step's own exception.
    void open(const QString &path, const SqlOpenOptions &options);
    // Opens without any version handling.
    void openPlain(const QString &path, const SqlOpenOptions &options = {});
    void close() noexcept;
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    void execute(std::string_view sql, const std::vector<SqlValue> &arguments = {});
    SqlResult query(std::string_view sql, const std::vector<SqlValue> &arguments = {});
    // Runs every step of the batch in one transaction (a savepoint when one is already open).
    void executeBatch(const SqlBatch &batch);

    int userVersion();
    void setUserVersion(int version);  // PRAGMA values cannot be bound: written as a literal

    // Runs body inside a transaction; commits when it returns, rolls back when it throws.
    template <typename Body>
    void transaction(TransactionMode mode, Body &&body)
    {
        begin(mode);
        try {
            body();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }

private:
    void configureHandle(const SqlOpenOptions &options);
    sqlite3_stmt *prepare(std::string_view sql);
    void bind(sqlite3_stmt *statement, const SqlValue *values, std::size_t count);
    void stepToEnd(sqlite3_stmt *statement);
    [[noreturn]] void fail(int code, std::string_view context) const;
    void begin(TransactionMode mode);
    void commit();
    void rollback() noexcept;

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};
