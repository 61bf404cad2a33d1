/*
 * Wraps one SQLite connection: opening and schema versioning, cached statements, queries, batches
 * and transactions. Statements run through prepare, which keeps them by their text until close,
 * then bind and a step loop, with StatementReset making them ready for reuse. SQLite failures
 * become SqlError, mostly through fail. The handle is opened without SQLite's own mutex, so a
 * connection must not be used by two threads at once.
 */
#include "kit/sql/sql_connection.h"

#include "kit/sql/sql_error.h"

#include <sqlite3.h>

namespace {

// Resets a statement when it goes out of scope, so a cached statement never keeps a read
// transaction open or holds on to bound text.
class StatementReset
{
public:
    explicit StatementReset(sqlite3_stmt *statement) : m_statement(statement) {}
    ~StatementReset()
    {
        // The returned code only repeats the error of the last step, which fail has already put
        // into its exception, so it is ignored.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementReset(const StatementReset &) = delete;
    StatementReset &operator=(const StatementReset &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::openPlain(const QString &path, const SqlOpenOptions &options)
{
    // Lets the same object be opened again; statements cached for the old handle must not survive
    // it.
    close();
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                      | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and has to be closed.
        // The text is copied before that.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlError(rc, "cannot open " + file.toStdString() + ": " + message);
    }
    m_db = db;
    m_path = path;
    // configureHandle works on m_db, so the handle is stored first and taken back if a setting is
    // refused.
    try {
        configureHandle(options);
    } catch (...) {
        close();
        throw;
    }
}

void SqlConnection::configureHandle(const SqlOpenOptions &options)
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    const struct { int option; int value; } settings[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, options.enableTriggers ? 1 : 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, options.enableViews ? 1 : 0},
    };
    for (const auto &setting : settings) {
        // SQLite writes the setting now in force here. -1 matches neither 0 nor 1, so a value left
        // untouched counts as a failure.
        int applied = -1;
        const int rc = sqlite3_db_config(m_db, setting.option, setting.value, &applied);
        if (rc != SQLITE_OK || applied != setting.value)
            fail(rc == SQLITE_OK ? SQLITE_ERROR : rc, "cannot configure the connection");
    }
}

void SqlConnection::open(const QString &path, const SqlOpenOptions &options)
{
    openPlain(path, options);
    // The configure callback runs before the version transaction, where settings that SQLite does
    // not change inside a transaction, such as the journal mode, still take effect.
    try {
        if (options.configure)
            options.configure(*this);
        const int version = userVersion();
        if (version != options.version) {
            // The schema change and its version number belong to one transaction. A new file has
            // version 0 and goes to create; a stored 2 with a wanted 5 calls upgrade with 2 and 5.
            // A callback that is not set is skipped, and the number is written all the same.
            transaction(TransactionMode::Exclusive, [&] {
                if (version == 0) {
                    if (options.create)
                        options.create(*this, options.version);
                } else if (version < options.version) {
                    if (options.upgrade)
                        options.upgrade(*this, version, options.version);
                } else if (options.downgrade) {
                    options.downgrade(*this, version, options.version);
                }
                setUserVersion(options.version);
            });
        }
    } catch (...) {
        close();
        throw;
    }
}

// Statements are finalized first, because sqlite3_close_v2 keeps a connection alive while any of
// its statements exist. A second call finds nothing left to do.
void SqlConnection::close() noexcept
{
    for (auto &[sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

// Always throws. sqlite3_errmsg describes the latest call on the connection, so call this before
// any other SQLite call that could replace the message.
void SqlConnection::fail(int code, std::string_view context) const
{
    std::string message(context);
    if (m_db) {
        message += ": ";
        message += sqlite3_errmsg(m_db);
    } else {
        message += ": ";
        message += sqlite3_errstr(code);
    }
    throw SqlError(code, message);
}

// The returned statement belongs to the cache: callers reset it but never finalize it, and it is
// valid until close. The key is the exact text, so a different space makes another entry.
sqlite3_stmt *SqlConnection::prepare(std::string_view sql)
{
    if (!m_db)
        throw SqlError(SQLITE_MISUSE, "the database is not open");
    const std::string key(sql);
    if (auto found = m_statements.find(key); found != m_statements.end())
        return found->second;
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, key.data(), int(key.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare leaves a null statement, on which finalize does nothing, so the error
        // message is still there for fail.
        sqlite3_finalize(statement);
        fail(rc, "cannot prepare a statement");
    }
    if (!statement)  // only white space or a comment
        throw SqlError(SQLITE_MISUSE, "empty statement");
    m_statements.emplace(key, statement);
    return statement;
}

void SqlConnection::bind(sqlite3_stmt *statement, const SqlValue *values, std::size_t count)
{
    // SQLite reads an unbound parameter as NULL, so too few values would otherwise go unnoticed.
    if (int(count) != sqlite3_bind_parameter_count(statement))
        throw SqlError(SQLITE_RANGE, "wrong number of values for the statement");
    for (std::size_t i = 0; i < count; ++i) {
        // SQLite numbers parameters from 1.
        const int index = int(i) + 1;
        int rc = SQLITE_OK;
        const SqlValue &value = values[i];
        if (const auto *integer = std::get_if<qint64>(&value))
            rc = sqlite3_bind_int64(statement, index, *integer);
        else if (const auto *real = std::get_if<double>(&value))
            rc = sqlite3_bind_double(statement, index, *real);
        else if (const auto *text = std::get_if<std::string>(&value))
            // The value outlives the step: the caller keeps it until the statement is reset.
            rc = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
        else
            rc = sqlite3_bind_null(statement, index);
        if (rc != SQLITE_OK)
            fail(rc, "cannot bind a value");
    }
}

// Rows are discarded. Stepping goes on until SQLITE_DONE, since a statement that returns rows may
// not have finished its work at the first one.
void SqlConnection::stepToEnd(sqlite3_stmt *statement)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, "statement failed");
}

void SqlConnection::execute(std::string_view sql, const std::vector<SqlValue> &arguments)
{
    sqlite3_stmt *statement = prepare(sql);
    // Set up before binding, so a failed bind also leaves the cached statement reset and without
    // values.
    StatementReset reset(statement);
    bind(statement, arguments.data(), arguments.size());
    stepToEnd(statement);
}

// Copies the whole result into memory, because the pointers SQLite gives for a column are valid
// only until the next step or reset.
SqlResult SqlConnection::query(std::string_view sql, const std::vector<SqlValue> &arguments)
{
    sqlite3_stmt *statement = prepare(sql);
    StatementReset reset(statement);
    bind(statement, arguments.data(), arguments.size());

    SqlResult result;
    const int columns = sqlite3_column_count(statement);
    result.columns.reserve(columns);
    for (int c = 0; c < columns; ++c)
        result.columns.emplace_back(sqlite3_column_name(statement, c));

    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement, c));
                break;
            case SQLITE_NULL:
                row.emplace_back(std::monostate{});
                break;
            default: {  // text; a blob is read as its bytes
                // The text is asked for before its size, so that the size is that of the UTF-8
                // form. It is passed explicitly, which keeps zero bytes inside the value. A null
                // pointer is replaced because std::string cannot be built from one.
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                const int size = sqlite3_column_bytes(statement, c);
                row.emplace_back(std::string(data ? data : "", std::size_t(size)));
                break;
            }
            }
        }
        result.rows.push_back(std::move(row));
    }
    // The loop ends on any code other than a row; on an error the rows read so far are dropped
    // with the exception.
    if (rc != SQLITE_DONE)
        fail(rc, "query failed");
    return result;
}

void SqlConnection::executeBatch(const SqlBatch &batch)
{
    const auto run = [&] {
        const auto &statements = batch.statements();
        std::vector<sqlite3_stmt *> prepared;
        prepared.reserve(statements.size());
        // All statements are compiled before the first step runs, so each must fit the schema as
        // it stands then: a batch cannot create a table and also fill it.
        for (const auto &sql : statements)
            prepared.push_back(prepare(sql));
        const SqlValue *arguments = batch.arguments().data();
        for (const auto &step : batch.steps()) {
            sqlite3_stmt *statement = prepared[step.statement];
            StatementReset reset(statement);
            // A step with first argument 6 and count 3 binds values 6, 7 and 8. The batch keeps
            // them alive until the reset.
            bind(statement, arguments + step.firstArgument, step.argumentCount);
            stepToEnd(statement);
        }
    };

    // SQLite refuses a BEGIN inside a transaction, so only the outermost level starts one; nested
    // batches use a savepoint.
    if (!inTransaction()) {
        transaction(TransactionMode::Immediate, run);
        return;
    }
    // Inside a caller's transaction the batch still stands or falls as a whole.
    execute("SAVEPOINT sql_batch");
    try {
        run();
    } catch (...) {
        try {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place, hence the RELEASE
            // after it. Errors here are swallowed, as SQLite may already have ended the whole
            // transaction, and the caller gets the original error.
            execute("ROLLBACK TO sql_batch");
            execute("RELEASE sql_batch");
        } catch (...) {
        }
        throw;
    }
    execute("RELEASE sql_batch");
}

int SqlConnection::userVersion()
{
    const SqlResult result = query("PRAGMA user_version");
    if (result.rows.empty() || result.rows.front().empty())
        throw SqlError(SQLITE_ERROR, "no user_version");
    const auto *version = std::get_if<qint64>(&result.rows.front().front());
    if (!version)
        throw SqlError(SQLITE_ERROR, "user_version is not an integer");
    return int(*version);
}

void SqlConnection::setUserVersion(int version)
{
    execute("PRAGMA user_version = " + std::to_string(version));
}

bool SqlConnection::inTransaction() const
{
    // Autocommit is off from BEGIN until the transaction ends, also when SQLite ends it by itself.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void SqlConnection::begin(TransactionMode mode)
{
    // Deferred takes no lock until the first access, Immediate claims the write lock at once, and
    // Exclusive also keeps readers out, except in WAL mode.
    switch (mode) {
    case TransactionMode::Deferred:
        execute("BEGIN DEFERRED");
        break;
    case TransactionMode::Immediate:
        execute("BEGIN IMMEDIATE");
        break;
    case TransactionMode::Exclusive:
        execute("BEGIN EXCLUSIVE");
        break;
    }
}

void SqlConnection::commit()
{
    try {
        execute("COMMIT");
    } catch (...) {
        // A COMMIT that fails, for instance because the database is busy, can leave the
        // transaction open.
        rollback();
        throw;
    }
}

void SqlConnection::rollback() noexcept
{
    if (!inTransaction())
        return;  // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL)
    // A failure is dropped here, so that callers handling an earlier error can still pass that one
    // on.
    try {
        execute("ROLLBACK");
    } catch (...) {
    }
}
