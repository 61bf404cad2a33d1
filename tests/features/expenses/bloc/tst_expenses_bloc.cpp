// The expenses state holder against the test back end: its state sequences and fixed messages,
// the paging (the full-page rule, one next page at a time, a failed next page), a next page that
// started before a first page being dropped, the delete and its reload, and a failure repeated
// with the same message still being told.
#include "core/network/dio_client.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "support/json_checks.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QSignalSpy>
#include <QtTest>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/expenses");

enum Kind { initial, loading, loaded, error, success };

// A page body of `count` expenses with ids from `first`.
QByteArray pageOf(int first, int count)
{
    json data = json::array();
    for (int i = 0; i < count; ++i)
        data.push_back({{"id", first + i}, {"title", "مصروف"}, {"amount", 2.5}, {"date", "2026-01-01"}});
    return QByteArray::fromStdString(json{{"data", data}}.dump());
}

} // namespace

class TestExpensesBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<ExpensesRepository> m_repository;
    std::unique_ptr<ExpensesBloc> m_bloc;
    std::unique_ptr<StateRecorder<ExpensesBloc>> m_states;

    ExpensesBloc &bloc() { return *m_bloc; }
    TestBackend &backend() const { return m_shop->backend(); }
    static bool idle() { return BlocBase::runningHandlers() == 0; }

    void run(ExpensesEvent event)
    {
        bloc().add(std::move(event));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    // Any other state fails the test function; an empty list stands in, so the checks after it
    // fail too instead of the program ending.
    const ExpensesLoaded &loadedState()
    {
        static const ExpensesLoaded none{};
        const auto *l = std::get_if<ExpensesLoaded>(&bloc().state());
        if (!l) {
            QTest::qFail("the state is not a loaded list", __FILE__, __LINE__);
            return none;
        }
        return *l;
    }

    int pageRequests(int page) const
    {
        int count = 0;
        for (const HttpRequest &request : backend().requests())
            count += request.path == kPath && request.queryValue(QStringLiteral("page")) == QString::number(page);
        return count;
    }

    // No answer from the back end and no cache to stand in: every load fails.
    void loseEverything()
    {
        m_shop->breakCache();
        Fault dropped;
        dropped.drop = true;
        backend().script("GET", kPath, Fault::sticky(dropped));
    }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<ExpensesRepository>(DioClient::instance());
        m_bloc = std::make_unique<ExpensesBloc>(*m_repository);
        m_states = std::make_unique<StateRecorder<ExpensesBloc>>(*m_bloc);
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        m_states.reset();
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    void loadsPageByPage()
    {
        QVERIFY(std::holds_alternative<ExpensesInitial>(bloc().state()));
        // before anything was loaded a next page is not asked for
        run(LoadMoreExpenses{});
        QCOMPARE(pageRequests(2), 0);

        run(LoadExpenses{});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().expenses.size(), 10u);
        QCOMPARE(loadedState().currentPage, 1);
        QVERIFY(loadedState().hasMore);
        QVERIFY(!loadedState().loadMoreError);
        // the back end's items as they came, with their categories
        QVERIFY(loadedState().expenses.front().contains("category"));

        // ten next-page events while the first runs fetch page 2 once, without a loading state
        m_states->clear();
        for (int i = 0; i < 10; ++i)
            bloc().add(LoadMoreExpenses{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(pageRequests(2), 1);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loaded}));
        QCOMPARE(loadedState().expenses.size(), 20u);
        QCOMPARE(loadedState().currentPage, 2);

        // 40 expenses: page 4 is full, page 5 empty ends the list without a message
        run(LoadMoreExpenses{});
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().expenses.size(), 40u);
        QVERIFY(loadedState().hasMore);
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().expenses.size(), 40u);
        QCOMPARE(loadedState().currentPage, 4);
        QVERIFY(!loadedState().hasMore);
        QVERIFY(!loadedState().loadMoreError);
        run(LoadMoreExpenses{});
        QCOMPARE(pageRequests(6), 0);
    }

    void theFullPageRule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("more");
        QTest::newRow("9: the end") << 9 << false;
        QTest::newRow("10: more may follow") << 10 << true;
        QTest::newRow("none") << 0 << false;
    }

    void theFullPageRule()
    {
        QFETCH(int, count);
        QFETCH(bool, more);
        m_shop->answerOnce(kPath, pageOf(1, count));
        run(LoadExpenses{});
        QCOMPARE(int(loadedState().expenses.size()), count);
        QCOMPARE(loadedState().hasMore, more);
        backend().clearRequests();
        run(LoadMoreExpenses{});
        QCOMPARE(pageRequests(2), more ? 1 : 0);
    }

    void aFailedNextPageKeepsTheList()
    {
        run(LoadExpenses{});
        const ExpensesLoaded before = loadedState();
        loseEverything();
        m_states->clear();
        run(LoadMoreExpenses{});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loaded}));
        QCOMPARE(loadedState().expenses, before.expenses);
        QCOMPARE(loadedState().currentPage, 1);
        QVERIFY(!loadedState().hasMore);
        QCOMPARE(loadedState().loadMoreError, std::optional<QString>(QStringLiteral("حدث خطأ أثناء تحميل المزيد، تأكد من الإنترنت")));
        // nothing more is asked for until a first page comes back without the error
        backend().clearFaults();
        backend().clearRequests();
        run(LoadMoreExpenses{});
        QCOMPARE(pageRequests(2), 0);
    }

    // Offline the cached rows answer: the first page, then the next cached page; a page the cache
    // does not hold (it was never fetched) is a failed next page, not the end of the list.
    void offlineFromTheCache()
    {
        run(LoadExpenses{});
        run(LoadMoreExpenses{});
        m_shop->goOffline(kPath);
        run(LoadExpenses{});
        QCOMPARE(loadedState().expenses.size(), 10u);
        QVERIFY(loadedState().expenses.front().contains("category"));
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().expenses.size(), 20u);
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().expenses.size(), 20u);
        QVERIFY(!loadedState().hasMore);
        QCOMPARE(loadedState().loadMoreError, std::optional<QString>(QStringLiteral("حدث خطأ أثناء تحميل المزيد، تأكد من الإنترنت")));
    }

    void aFailedLoad()
    {
        loseEverything();
        run(LoadExpenses{});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error}));
        QCOMPARE(std::get<ExpensesError>(bloc().state()).message, QStringLiteral("فشل تحميل المصاريف"));
    }

    // A next page asked for before a first page (a reload, a delete's reload) lands without
    // effect: it is neither appended to the new list nor published over it.
    void aStaleNextPageIsDropped_data()
    {
        QTest::addColumn<bool>("byDelete");
        QTest::newRow("a reload") << false;
        QTest::newRow("a delete's reload") << true;
    }

    void aStaleNextPageIsDropped()
    {
        QFETCH(bool, byDelete);
        run(LoadExpenses{});
        Fault slow;
        slow.delayMs = 1500;
        backend().script("GET", kPath, slow);
        bloc().add(LoadMoreExpenses{});
        QTRY_COMPARE_WITH_TIMEOUT(pageRequests(2), 1, 10000);
        m_states->clear();
        if (byDelete)
            bloc().add(DeleteExpense{16});
        else
            bloc().add(LoadExpenses{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        if (byDelete)
            QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success, loaded}));
        else
            QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, loaded}));
        QCOMPARE(loadedState().expenses.size(), 10u);
        QCOMPARE(loadedState().currentPage, 1);
        // the new list's own next page is not held back by the dropped one
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().expenses.size(), 20u);
        QCOMPARE(loadedState().currentPage, 2);
    }

    void savesSendTheirBody_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("create") << true << kPath << "تم حفظ المصروف بنجاح";
        QTest::newRow("update") << false << kPath + QStringLiteral("/16") << "تم تحديث المصروف بنجاح";
    }

    void savesSendTheirBody()
    {
        QFETCH(bool, create);
        QFETCH(QString, path);
        QFETCH(QString, message);
        const QString note = QStringLiteral("دُفع بالسوري: 750 ل.س (سعر الصرف: 75)\nكهرباء");
        if (create)
            run(CreateExpense{QStringLiteral(" فاتورة "), 10.0, QStringLiteral("2026-01-05"), note, QString()});
        else
            run(UpdateExpense{16, QStringLiteral("فاتورة"), 12.35, QStringLiteral("2026-01-05"), note, QStringLiteral("فواتير")});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, success}));
        QCOMPARE(std::get<ExpenseActionSuccess>(bloc().state()).message, message);
        const auto request = backend().lastRequestTo(path);
        QVERIFY(request && request->jsonBody());
        const json body = *request->jsonBody();
        QCOMPARE(body.size(), 5u);
        QCOMPARE(fieldOf(body, "title"), json(create ? " فاتورة " : "فاتورة"));
        QVERIFY(fieldOf(body, "amount").is_number_float());
        QCOMPARE(fieldOf(body, "amount"), json(create ? 10.0 : 12.35));
        QCOMPARE(fieldOf(body, "date"), json("2026-01-05"));
        QCOMPARE(fieldOf(body, "note"), json(note.toStdString()));
        QCOMPARE(fieldOf(body, "category"), json(create ? "" : "فواتير"));
        // the keys go out in this order, as the invoice bodies' do
        QStringList order;
        const auto sent = nlohmann::ordered_json::parse(request->body.toStdString());
        for (const auto &item : sent.items())
            order << QString::fromStdString(item.key());
        QCOMPARE(order, (QStringList{"title", "amount", "date", "note", "category"}));
        // neither reloads the list
        QCOMPARE(pageRequests(1), 0);
    }

    // Every failure is published with its handler's fixed text, whatever the back end said.
    void failedSaves_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        QTest::newRow("create refused") << true << "تأكد من اتصالك بالانترنت";
        QTest::newRow("update refused") << false << "فشل تحديث المصروف";
    }

    void failedSaves()
    {
        QFETCH(bool, create);
        QFETCH(QString, message);
        QSignalSpy failures(m_bloc.get(), &ExpensesBloc::failed);
        // the back end refuses an empty title with its validation message
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (create)
                run(CreateExpense{QStringLiteral(" "), 5.0, QStringLiteral("2026-01-05"), QString(), QString()});
            else
                run(UpdateExpense{16, QStringLiteral(" "), 5.0, QStringLiteral("2026-01-05"), QString(), QString()});
        }
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error, loading, error}));
        QCOMPARE(std::get<ExpensesError>(bloc().state()).message, message);
        QCOMPARE(failures.size(), 2);
    }

    void deletingReloadsTheFirstPage()
    {
        run(LoadExpenses{});
        run(LoadMoreExpenses{});
        QCOMPARE(loadedState().currentPage, 2);
        QVERIFY(!loadedState().expenses.empty());
        const std::optional<qint64> first = valueAs<qint64>(fieldOf(loadedState().expenses.front(), "id"));
        QVERIFY(first);
        const qint64 id = *first;
        m_states->clear();
        run(DeleteExpense{id});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success, loaded}));
        QCOMPARE(std::get<ExpenseActionSuccess>(m_states->states()[0]).message, QStringLiteral("تم الحذف"));
        QCOMPARE(loadedState().currentPage, 1);
        QCOMPARE(loadedState().expenses.size(), 10u);
        for (const json &item : loadedState().expenses)
            QVERIFY(fieldOf(item, "id") != json(id));
        // into the trash
        QCOMPARE(backend().shop().trashOf("expenses").back()["id"], json(id));
    }

    // A failed delete is told each time, also when the same error is already on show (no state
    // is published then); no success before it.
    void aRepeatedFailureIsToldEachTime()
    {
        QSignalSpy failures(m_bloc.get(), &ExpensesBloc::failed);
        run(DeleteExpense{9999});
        run(DeleteExpense{9999});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{error}));
        QCOMPARE(std::get<ExpensesError>(bloc().state()).message, QStringLiteral("فشل الحذف"));
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures.at(1).at(0).toString(), QStringLiteral("فشل الحذف"));
    }

    // The expense was deleted: a reload that fails afterwards is a failed load, not a failed
    // delete.
    void aDeleteWhoseReloadFails()
    {
        run(LoadExpenses{});
        loseEverything();
        m_states->clear();
        run(DeleteExpense{16});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{success, error}));
        QCOMPARE(std::get<ExpensesError>(bloc().state()).message, QStringLiteral("فشل تحميل المصاريف"));
        QVERIFY(!backend().shop().find("expenses", 16));
    }

    void aClosedHolderPublishesNothing()
    {
        Fault slow;
        slow.delayMs = 800;
        backend().script("GET", kPath, slow);
        bloc().add(LoadExpenses{});
        bloc().close();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading}));
    }
};

QTEST_GUILESS_MAIN(TestExpensesBloc)
#include "tst_expenses_bloc.moc"
