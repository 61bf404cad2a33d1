// A write killed part way never leaves a damaged or half-written file: a child process (this
// program started again as a writer) writes large batches into the cache file or the
// preferences file and is killed with SIGKILL at random moments; after every kill the file
// opens cleanly and holds one whole batch or none of it.
#include "core/local_db/database_helper.h"
#include "core/utils/cache_helper.h"
#include "support/json_checks.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

using nlohmann::json;

namespace {

constexpr int kills = 20;
constexpr int batchRows = 10000;

// ---- the writers (run in the child) -----------------------------------------------------------

// Writes round after round: each table in turn gets one batch of 10,000 rows that replaces it,
// every row marked with the round. Says "writing <table> <round>" before and "wrote <round>"
// after each round, so the parent knows where the kill landed.
int writeCacheForEver(const QString &folder)
{
    DatabaseHelper::setDirectoryForTesting(folder);
    DatabaseHelper::setOldFileDirectoryForTesting(folder);
    auto &db = DatabaseHelper::instance();
    awaitTask(db.database());
    std::printf("open\n");
    std::fflush(stdout);
    const auto say = [](const char *table, qint64 round) {
        std::printf("writing %s %lld\n", table, static_cast<long long>(round));
        std::fflush(stdout);
    };
    // Built once; each round only changes the marks.
    std::vector<CategoryModel> categories(batchRows);
    std::vector<CustomerModel> customers(batchRows);
    std::vector<SupplierModel> suppliers(batchRows);
    std::vector<json> products(batchRows);
    std::vector<InvoiceModel> invoices(batchRows);
    std::vector<Expense> expenses(batchRows);
    for (qint64 round = 1;; ++round) {
        const QString name = QStringLiteral("دفعة %1").arg(round);
        for (std::size_t i = 0; i < std::size_t(batchRows); ++i) {
            const qint64 id = qint64(i) + 1;
            categories[i] = {id, name, round};
            customers[i].id = id;
            customers[i].name = name;
            customers[i].debt = double(round);
            suppliers[i].id = id;
            suppliers[i].name = name;
            suppliers[i].balance = double(round);
            products[i] = json{{"id", id}, {"name", name.toStdString()}, {"quantity", round}};
            invoices[i].id = id;
            invoices[i].total = double(round);
            expenses[i].id = id;
            expenses[i].title = name;
            expenses[i].amount = double(round);
        }
        say("categories", round);
        awaitTask(db.saveCategories(categories, true));
        say("customers", round);
        awaitTask(db.saveCustomers(customers, true));
        say("suppliers", round);
        awaitTask(db.saveSuppliers(suppliers, true));
        say("products", round);
        awaitTask(db.saveProducts(products, true));
        say("expenses", round);
        awaitTask(db.saveExpenses(expenses, true));
        say("invoices", round);
        awaitTask(db.saveInvoices(invoices, true, InvoiceModel::filterAll));
        std::printf("wrote %lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}

// A value of half a megabyte made of one letter per round: a file mixing two writes shows two letters.
QString roundValue(qint64 round)
{
    return QString(512 * 1024, QChar(char16_t(u'a' + round % 26)));
}

int writePreferencesForEver(const QString &file)
{
    awaitTask(CacheHelper::init(file));
    std::printf("open\n");
    std::fflush(stdout);
    // A child takes up the round the one killed before it left, which may have been cut between
    // its two writes: the file's round and blob then stay one round apart at most. (Counting from
    // 1 again put the new round beside a blob of many rounds before.)
    const qint64 stored = CacheHelper::getData(QStringLiteral("round")).value_or(nlohmann::json(1)).get<qint64>();
    const qint64 first = std::max<qint64>(1, stored);
    for (qint64 round = first;; ++round) {
        std::printf("writing preferences %lld\n", static_cast<long long>(round));
        std::fflush(stdout);
        const bool roundSaved = awaitTask(CacheHelper::saveData(QStringLiteral("round"), round));
        const bool saved = roundSaved
                           && awaitTask(CacheHelper::saveData(QStringLiteral("blob"), roundValue(round).toStdString()));
        if (!saved)
            return 3;
        std::printf("wrote %lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}

// ---- the parent's side ------------------------------------------------------------------------

// What the child said before it died: the last round it finished and whether it was inside a
// write at the time.
struct ChildReport
{
    qint64 lastWritten = 0;
    bool insideWrite = false;
};

ChildReport readReport(const QByteArray &output)
{
    ChildReport report;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("wrote ")) {
            report.lastWritten = line.mid(6).toLongLong();
            report.insideWrite = false;
        } else if (line.startsWith("writing ")) {
            report.insideWrite = true;
        }
    }
    return report;
}

// Starts this program as a writer and kills it with SIGKILL at a random moment of its writing:
// a short random while after a randomly chosen one of its first `writes` writes began. Returns
// what it said.
ChildReport runAndKill(const QString &mode, const QString &target, int writes, int maxDelayMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {mode, target});
    if (!child.waitForStarted(60000))
        qFatal("the writer did not start");
    const int chosen = 1 + int(QRandomGenerator::global()->bounded(writes));
    QByteArray output;
    const bool reached = QTest::qWaitFor([&] {
        output += child.readAllStandardOutput();
        return output.count("writing ") >= chosen || child.state() != QProcess::Running;
    }, 120000);
    if (!reached || child.state() != QProcess::Running)
        qFatal("the writer stopped early: %s", child.readAllStandardError().constData());
    const int delay = int(QRandomGenerator::global()->bounded(maxDelayMs + 1));
    if (delay > 0)
        QThread::msleep(ulong(delay));  // not qWait: nothing of ours needs to run meanwhile
    child.kill();  // SIGKILL
    child.waitForFinished(60000);
    output += child.readAllStandardOutput();
    return readReport(output);
}

class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        m_ok = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    }
    ~RawDb() { sqlite3_close(m_db); }
    bool ok() const { return m_ok; }

    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> result;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const int type = sqlite3_column_type(statement, c);
                if (type == SQLITE_NULL)
                    row << QVariant();
                else if (type == SQLITE_INTEGER)
                    row << qint64(sqlite3_column_int64(statement, c));
                else if (type == SQLITE_FLOAT)
                    row << sqlite3_column_double(statement, c);
                else
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            }
            result << row;
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedCacheWritesLeaveWholeBatches()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = QDir(dir.path()).filePath(DatabaseHelper::fileName());
        // Each table with the expression that gives its round.
        const QList<QPair<QString, QString>> tables = {
            {QStringLiteral("categories"), QStringLiteral("products_count")},
            {QStringLiteral("customers"), QStringLiteral("debt")},
            {QStringLiteral("suppliers"), QStringLiteral("balance")},
            {QStringLiteral("products"), QStringLiteral("quantity")},
            {QStringLiteral("invoices"), QStringLiteral("total")},
            {QStringLiteral("expenses"), QStringLiteral("amount")},
        };
        QHash<QString, qint64> previous;  // each table's round after the kill before
        int insideWrite = 0;
        for (int kill = 1; kill <= kills; ++kill) {
            const ChildReport report = runAndKill(QStringLiteral("--cache-writer"), dir.path(), 6, 40);
            insideWrite += report.insideWrite ? 1 : 0;

            RawDb db(file);
            QVERIFY2(db.ok(), qPrintable(QStringLiteral("kill %1: the file does not open").arg(kill)));
            const auto integrity = db.rows(QStringLiteral("PRAGMA integrity_check"));
            QCOMPARE(integrity.value(0).value(0).toString(), QStringLiteral("ok"));
            for (const auto &[table, round] : tables) {
                const auto counts = db.rows(QStringLiteral("SELECT count(*), count(DISTINCT %1), min(%1) FROM %2")
                                                .arg(round, table));
                QVERIFY2(!counts.isEmpty(), qPrintable(table));
                const qint64 rows = counts[0][0].toLongLong();
                const QString where = QStringLiteral("kill %1, %2: %3 rows of %4 rounds")
                                          .arg(kill).arg(table).arg(rows).arg(counts[0][1].toLongLong());
                QVERIFY2(rows == 0 || (rows == batchRows && counts[0][1].toLongLong() == 1), qPrintable(where));
                // Nothing the child finished is lost, and nothing newer than its next round; a
                // child killed before its first round leaves the tables as they were.
                const qint64 held = rows == 0 ? 0 : counts[0][2].toLongLong();
                const qint64 before = previous.value(table);
                QVERIFY2(report.lastWritten > 0 ? (held == report.lastWritten || held == report.lastWritten + 1)
                                                : (held == before || held == 1),
                         qPrintable(where + QStringLiteral(", round %1 after %2 written").arg(held).arg(report.lastWritten)));
                previous[table] = held;
            }
            // The cache was never taken for a broken file.
            QVERIFY(!QFile::exists(file + QStringLiteral(".broken")));
        }
        qInfo("%d of %d kills came while a write was under way", insideWrite, kills);
    }

    void killedPreferencesWritesLeaveTheOldOrTheNewFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = QDir(dir.path()).filePath(QStringLiteral("preferences.json"));
        int insideWrite = 0;
        for (int kill = 1; kill <= kills; ++kill) {
            const ChildReport report = runAndKill(QStringLiteral("--preferences-writer"), file, 4, 10);
            insideWrite += report.insideWrite ? 1 : 0;

            QFile saved(file);
            if (!saved.exists()) {
                QCOMPARE(report.lastWritten, 0);  // killed before the first write
                continue;
            }
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const std::optional<json> document = CacheHelper::readStoreText(saved.readAll());
            QVERIFY2(document, qPrintable(QStringLiteral("kill %1: the file is not readable").arg(kill)));
            // The blob is whole (one letter, full length): this round's or, when the kill came
            // between the two writes of a round, the one before.
            const qint64 round = document->value("round", qint64(0));
            if (document->contains("blob")) {
                const std::string blob = valueAs<std::string>(fieldOf(*document, "blob")).value_or(std::string());
                QVERIFY2(blob == roundValue(round).toStdString() || blob == roundValue(round - 1).toStdString(),
                         qPrintable(QStringLiteral("kill %1: the blob is not one write's").arg(kill)));
            }
            // Nothing the child finished is lost.
            QVERIFY(document->value("round", qint64(0)) >= report.lastWritten);
            QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".corrupt")).isEmpty());
        }
        qInfo("%d of %d kills came while a write was under way", insideWrite, kills);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--cache-writer"))
        return writeCacheForEver(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--preferences-writer"))
        return writePreferencesForEver(arguments.at(2));
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safety.moc"
