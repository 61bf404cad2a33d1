// The invoices state holder against the test back end: the filter it asks with, its paging (the
// full-page rule, one next page at a time, a stale page dropped), the body of a created or
// changed invoice, the order of a delete's states and its message table.
#include "core/network/dio_client.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QtTest>

#include <set>

using nlohmann::json;

namespace {

// The list's path. Requests for one invoice go below it, as the update's "/2" does, so counts and
// queries taken for kPath speak of list requests.
const QString kPath = QStringLiteral("/api/invoices");

// These values are compared with the numbers the recorder's kinds() yields, so their order has to
// follow that numbering: loading is 1, loaded 2, error 3, success 4. The enum is unscoped so that
// they convert to std::size_t without a cast.
enum Kind { initial, loading, loaded, error, success };

// Builds a page with consecutive ids: pageOf(11, 10) holds 11 to 20. The bloc asks for ten per
// page, so a count of 10 makes a full page, 9 a short one and 0 an empty one.
QByteArray pageOf(qint64 firstId, int count, const char *type = "sale")
{
    // Starting from an explicit array keeps an empty page as "data": []; a default json would be
    // written as null.
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", firstId + i}, {"type", type}, {"total", 5}, {"status", "paid"}});
    return QByteArray::fromStdString(json{{"data", list}}.dump());
}

// Any state other than a loaded list gives an empty vector, so a comparison with expected ids
// fails instead of throwing as std::get would.
std::vector<qint64> idsOf(const InvoicesState &state)
{
    std::vector<qint64> ids;
    if (const auto *l = std::get_if<InvoicesLoaded>(&state))
        for (const auto &i : l->invoices)
            ids.push_back(i.id);
    return ids;
}

Fault delayed(int ms)
{
    Fault fault;
    fault.delayMs = ms;
    return fault;
}

} // namespace

// Each test sends events to a real bloc and repository, lets the event loop run until the handlers
// are done, then checks three things: the states the recorder collected, the bloc's current state
// and the requests the test back end received. The members are declared in the order they depend
// on each other, and init() and cleanup() follow that order forwards and backwards.
class TestInvoicesBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<InvoicesRepository> m_repository;
    std::unique_ptr<InvoicesBloc> m_bloc;
    std::unique_ptr<StateRecorder<InvoicesBloc>> m_states;

    InvoicesBloc &bloc() { return *m_bloc; }
    TestBackend &backend() { return m_shop->backend(); }
    // The count belongs to BlocBase as a whole, not to one bloc, so idle means that no handler is
    // still running anywhere in the program.
    static bool idle() { return BlocBase::runningHandlers() == 0; }

    // Relies on add() having started the handler before it returns; otherwise the first look at
    // idle() could pass before any work was done. A timeout records a failure but leaves just this
    // helper, so the calling test goes on to its next line.
    void run(InvoicesEvent event)
    {
        bloc().add(std::move(event));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    // Any other state fails the test function; an empty list stands in, so the checks after it
    // fail too instead of the program ending.
    const InvoicesLoaded &loadedState()
    {
        // Static, because the function returns a reference that has to outlive the call.
        static const InvoicesLoaded none{};
        const auto *l = std::get_if<InvoicesLoaded>(&bloc().state());
        if (!l) {
            QTest::qFail("the state is not a loaded list", __FILE__, __LINE__);
            return none;
        }
        // The reference points into the bloc's current state. Take a copy when the value must
        // survive another event.
        return *l;
    }

    // Items keep the order in which they were sent, and the tests index them by it: 0 is page, 1
    // per_page, 2 type and 3 status, when there is one. The result is dereferenced unchecked, so a
    // request to kPath must have been made.
    QList<QPair<QString, QString>> lastQuery() { return backend().lastRequestTo(kPath)->queryItems(); }

    // A body that can't be read as JSON becomes null. Plain json sorts its keys, so this value
    // can't show the order sent; lastBodyOrder() does that.
    json lastBody() { return backend().lastRequest()->jsonBody().value_or(json()); }

    // The keys of the last request's body in the order they were sent.
    QStringList lastBodyOrder()
    {
        QStringList keys;
        // ordered_json keeps the keys as they stand in the text, where plain json would return
        // them alphabetically.
        const auto body = nlohmann::ordered_json::parse(backend().lastRequest()->body.toStdString());
        for (const auto &item : body.items())
            keys << QString::fromStdString(item.key());
        return keys;
    }

    // The first key varies with the invoice type; the other ten stay the same for creating and
    // updating.
    static QStringList bodyOrder(const QString &personKey)
    {
        return {personKey, "type", "total", "paid", "remaining", "date", "status", "items", "note", "discount_type",
                "discount_value"};
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so request counts start from
    // zero and no filter or scripted answer carries over. The bloc is built on the repository and
    // the recorder on the bloc, which fixes the order.
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<InvoicesRepository>(DioClient::instance());
        m_bloc = std::make_unique<InvoicesBloc>(*m_repository);
        m_states = std::make_unique<StateRecorder<InvoicesBloc>>(*m_bloc);
    }

    // Runs after a failed test too. The recorder goes before the bloc and the bloc before its
    // repository, so nothing is left holding an object already destroyed. Leaving this to the
    // assignments in init() would replace the shop while the old bloc still existed.
    void cleanup()
    {
        m_states.reset();
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    void startsWithSalesOfEveryStatus()
    {
        QVERIFY(std::holds_alternative<InvoicesInitial>(bloc().state()));
        run(LoadInvoices{});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loading, loaded}));
        const QList<QPair<QString, QString>> expected{{QStringLiteral("page"), QStringLiteral("1")},
                                                      {QStringLiteral("per_page"), QStringLiteral("10")},
                                                      {QStringLiteral("type"), QStringLiteral("sale")}};
        // The whole list is compared, so a status item would fail the test as an unexpected fourth
        // entry.
        QCOMPARE(lastQuery(), expected);
        QCOMPARE(loadedState().invoices.size(), 10u);
        QVERIFY(loadedState().hasMore);
        QCOMPARE(loadedState().currentPage, 1);
    }

    // A filter reloads page 1 with it; a next page keeps it; "all" sends no status.
    void theFilterTravelsWithEveryPage()
    {
        // The flag chooses between sales (true) and purchases (false); the text is the status.
        run(FilterInvoices{false, QStringLiteral("partial")});
        const QList<QPair<QString, QString>> first{{QStringLiteral("page"), QStringLiteral("1")},
                                                   {QStringLiteral("per_page"), QStringLiteral("10")},
                                                   {QStringLiteral("type"), QStringLiteral("purchase")},
                                                   {QStringLiteral("status"), QStringLiteral("partial")}};
        QCOMPARE(lastQuery(), first);
        // A scripted full page guarantees hasMore. With fewer than ten matching rows the next-page
        // event would send nothing, and lastQuery() would still show page 1.
        m_shop->answerOnce(kPath, pageOf(1, 10, "purchase"));
        // This event carries no filter of its own; the bloc uses the one set above, as the page 2
        // query shows.
        run(LoadInvoices{});
        run(LoadMoreInvoices{});
        QCOMPARE(lastQuery().at(0).second, QStringLiteral("2"));
        QCOMPARE(lastQuery().at(2).second, QStringLiteral("purchase"));
        QCOMPARE(lastQuery().at(3).second, QStringLiteral("partial"));
        run(FilterInvoices{true, QStringLiteral("all")});
        QCOMPARE(lastQuery().size(), 3);
        QCOMPARE(lastQuery().at(2).second, QStringLiteral("sale"));
    }

    // Ten rows of ten can't tell whether more follow, so hasMore stays true until page 2 comes
    // back empty. The page number then stays at 1, since nothing was added.
    void aFullPageMeansMoreAnEmptyOneEndsIt()
    {
        m_shop->answerOnce(kPath, pageOf(1, 10));
        run(LoadInvoices{});
        QVERIFY(loadedState().hasMore);
        // Drops the states of the first load, so the count below covers the next page alone.
        m_states->clear();
        m_shop->answerOnce(kPath, pageOf(0, 0));
        run(LoadMoreInvoices{});
        // loading more, then the same list with no more and the page unchanged
        QCOMPARE(m_states->size(), 2u);
        QVERIFY(std::holds_alternative<InvoicesLoaded>(m_states->states().front()));
        QVERIFY(std::get<InvoicesLoaded>(m_states->states().front()).isLoadingMore);
        QCOMPARE(idsOf(bloc().state()), std::vector<qint64>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(!loadedState().hasMore);
        QCOMPARE(loadedState().currentPage, 1);
        QVERIFY(!loadedState().isLoadingMore);
    }

    // Nine rows are fewer than the ten asked for, so the list is complete. A further next-page
    // event then sends no request and publishes no state.
    void aShortPageIsTheLast()
    {
        m_shop->answerOnce(kPath, pageOf(1, 9));
        run(LoadInvoices{});
        QVERIFY(!loadedState().hasMore);
        const int requests = backend().requestCount(kPath);
        m_states->clear();
        run(LoadMoreInvoices{});
        QCOMPARE(backend().requestCount(kPath), requests);
        QCOMPARE(m_states->size(), 0u);
    }

    // Ids 1 to 10 are followed by 11 to 20, so a last id of 20 shows that the new rows went to the
    // end. The second page is full as well, which keeps hasMore true.
    void aNextPageAppendsInOrder()
    {
        m_shop->answerOnce(kPath, pageOf(1, 10));
        run(LoadInvoices{});
        m_shop->answerOnce(kPath, pageOf(11, 10));
        run(LoadMoreInvoices{});
        QCOMPARE(loadedState().invoices.size(), 20u);
        QCOMPARE(loadedState().invoices.back().id, 20);
        QCOMPARE(loadedState().currentPage, 2);
        QVERIFY(loadedState().hasMore);
    }

    void oneNextPageAtATime()
    {
        run(LoadInvoices{});
        const int requests = backend().requestCount(kPath);
        // The delay holds the first next page open while the second event is added; with a quick
        // answer the two could run one after the other and both be right to ask.
        backend().script("GET", kPath, delayed(300));
        bloc().add(LoadMoreInvoices{});
        bloc().add(LoadMoreInvoices{});
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(backend().requestCount(kPath), requests + 1);
    }

    // The event that comes during the first load is dropped, not kept for later: a queued one
    // would bring the count to 2 once the full first page had arrived.
    void noNextPageUnlessLoaded()
    {
        backend().script("GET", kPath, delayed(300));
        bloc().add(LoadInvoices{});
        bloc().add(LoadMoreInvoices{});  // while loading
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(backend().requestCount(kPath), 1);
    }

    // A next page that fails publishes no error: the loader goes, the page can be asked again.
    void aFailedNextPageIsAskedAgain()
    {
        run(LoadInvoices{});
        // A copy, because the next events replace the state that loadedState() refers to.
        const InvoicesLoaded before = loadedState();
        // Going offline is not enough, as the cache would answer for the back end and the page
        // would not fail.
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        m_states->clear();
        run(LoadMoreInvoices{});
        // The first loaded state carries isLoadingMore, the second has it cleared.
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loaded, loaded}));
        QCOMPARE(loadedState(), before);
        run(LoadMoreInvoices{});
        // The recorder was not cleared in between: two states from the first try and two from the
        // second make four. Had the failure left the bloc waiting, the count would still be 2.
        QCOMPARE(m_states->size(), 4u);
    }

    // A filter change while a next page of the old filter is on its way: the late page is dropped,
    // and the new list's own next page is not held back by it.
    void aStalePageIsDropped()
    {
        run(LoadInvoices{});
        const int requests = backend().requestCount(kPath);
        backend().script("GET", kPath, delayed(600));
        bloc().add(LoadMoreInvoices{});
        // Checked before the event loop runs again, so the loading flag has to be published within
        // add() itself.
        QVERIFY(loadedState().isLoadingMore);
        // page 2 has reached the back end (and taken the delay) before the purchases are asked for
        QTRY_COMPARE(backend().requestCount(kPath), requests + 1);
        // The next request to kPath takes this answer, hence the wait above; otherwise page 2
        // might take it. Ids from 500 make the purchases easy to tell from late sales rows.
        m_shop->answerOnce(kPath, pageOf(500, 10, "purchase"));
        bloc().add(FilterInvoices{false, QStringLiteral("all")});
        // Waits for both handlers, so the delayed page has come back by the time the list is
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCOMPARE(idsOf(bloc().state()), std::vector<qint64>({500, 501, 502, 503, 504, 505, 506, 507, 508, 509}));
        QCOMPARE(loadedState().currentPage, 1);
        QVERIFY(!loadedState().isLoadingMore);
        run(LoadMoreInvoices{});
        QCOMPARE(lastQuery().at(0).second, QStringLiteral("2"));
        QCOMPARE(lastQuery().at(2).second, QStringLiteral("purchase"));
        // An empty page leaves the number unchanged, so reaching 2 needs the fixture to have rows
        // on the second page of purchases.
        QCOMPARE(loadedState().currentPage, 2);
    }

    // Only a failing cache makes a list load fail (the cache answers failed requests).
    void aFailedLoadIsAnError()
    {
        m_shop->breakCache();
        m_shop->goOffline(kPath);
        run(LoadInvoices{});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loading, error}));
    }

    // The status from the amounts in cents: rounded remaining 0 or below is paid.
    void statusTable_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("status");
        QTest::newRow("paid in full") << 100.0 << 100.0 << "paid";
        QTest::newRow("paid a crumb over") << 100.0 << 100.0005 << "paid";
        QTest::newRow("three lines of 1.10") << 3.3 << (1.1 + 1.1 + 1.1) << "paid";
        QTest::newRow("a fraction of a cent short") << 100.0 << 99.999 << "paid";
        QTest::newRow("a cent short") << 100.0 << 99.99 << "partial";
        QTest::newRow("overpaid") << 10.0 << 12.0 << "paid";
        QTest::newRow("nothing paid") << 100.0 << 0.0 << "unpaid";
        QTest::newRow("less than a cent paid") << 100.0 << 0.004 << "unpaid";
        QTest::newRow("nothing of nothing") << 0.0 << 0.0 << "paid";
        QTest::newRow("total no number") << qQNaN() << 5.0 << "partial";
        QTest::newRow("paid no number") << 100.0 << qQNaN() << "unpaid";
    }

    void statusTable()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QString, status);
        QCOMPARE(InvoicesBloc::statusFor(total, paid), status);
    }

    // The body of a new invoice as the back end receives it: the person's key by the type, the
    // amounts in two decimals, remaining and status in cents.
    void bodyKeysPerType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("person");
        QTest::addColumn<QString>("personKey");
        QTest::newRow("sale") << "sale" << qint64(3) << "customer_id";
        QTest::newRow("sale return") << "sale_return" << qint64(3) << "customer_id";
        QTest::newRow("purchase") << "purchase" << qint64(2) << "supplier_id";
        QTest::newRow("purchase return") << "purchase_return" << qint64(2) << "supplier_id";
    }

    void bodyKeysPerType()
    {
        QFETCH(QString, type);
        QFETCH(qint64, person);
        QFETCH(QString, personKey);
        const std::vector<json> items{{{"product_id", 6}, {"quantity", 3}, {"unit_price", 1.1}}};
        // The sum of three 1.1 is 3.3000000000000003 in binary floating point, slightly above the
        // total of 3.3, so the body shows whether the amounts were rounded before sending.
        run(CreateInvoice{person, type, 3.3, 1.1 + 1.1 + 1.1, QStringLiteral("2026-01-15"), items, QString(),
                          std::nullopt, 0.0});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loading, success}));
        QCOMPARE(std::get<InvoiceActionSuccess>(bloc().state()).message, QStringLiteral("تم حفظ الفاتورة بنجاح"));
        const auto request = backend().lastRequest();
        QCOMPARE(request->method, QByteArray("POST"));
        const json body = *request->jsonBody();
        std::set<std::string> keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.insert(it.key());
        const std::set<std::string> expected{personKey.toStdString(), "type", "total", "paid", "remaining", "date",
                                             "status", "items", "note", "discount_type", "discount_value"};
        QCOMPARE(keys, expected);
        QCOMPARE(lastBodyOrder(), bodyOrder(personKey));
        QCOMPARE(body[personKey.toStdString()], json(person));
        QCOMPARE(body["type"], json(type.toStdString()));
        QCOMPARE(body["items"], json(items));
        QCOMPARE(body["status"], json("paid"));
        // A missing discount type is sent as null; the key itself stays in the body.
        QCOMPARE(body["discount_type"], json(nullptr));
        // two-decimal numbers on the wire: 3.3, not 3.3000000000000003; remaining exactly 0
        const QByteArray raw = request->body;
        // The raw bytes are searched because the digits written are the point here. The remaining
        // amount must appear as 0.0, a decimal number, where an integer zero would be written as
        // 0.
        QVERIFY2(raw.contains("\"paid\":3.3") && !raw.contains("3.30000"), raw.constData());
        QVERIFY2(raw.contains("\"remaining\":0.0"), raw.constData());
    }

    // The first number of the event is the invoice, the second the person. The same change is sent
    // twice, first with person 0 and then with person 3, to see a refusal and a success.
    void anUpdateGoesToTheInvoiceWithoutItsId()
    {
        const std::vector<json> items{{{"product_id", 1}, {"quantity", 1}, {"unit_price", 40}}};
        run(UpdateInvoice{2, 0, QStringLiteral("sale"), 36.0, 10.0, QStringLiteral("2026-01-10"), items,
                          QStringLiteral("دُفع بالسوري: 150,000 ل.س (سعر الصرف: 15,000)"), QStringLiteral("percentage"),
                          10.0});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loading, error}));
        // customer 0 is refused by the back end: its message reaches the state as it is
        QCOMPARE(std::get<InvoicesError>(bloc().state()).message, QStringLiteral("الزبون المختار غير صالح."));
        m_states->clear();
        run(UpdateInvoice{2, 3, QStringLiteral("sale"), 36.0, 10.0, QStringLiteral("2026-01-10"), items,
                          QStringLiteral("note"), QStringLiteral("percentage"), 10.0});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({loading, success}));
        QCOMPARE(std::get<InvoiceActionSuccess>(bloc().state()).message, QStringLiteral("تم تعديل الفاتورة بنجاح"));
        const auto request = backend().lastRequest();
        QCOMPARE(request->method, QByteArray("PUT"));
        QCOMPARE(request->path, kPath + QStringLiteral("/2"));
        const json body = lastBody();
        QVERIFY(!body.contains("id"));
        QCOMPARE(lastBodyOrder(), bodyOrder(QStringLiteral("customer_id")));
        // 36 less 10 leaves 26; something is paid and something is open, so the status is partial.
        QCOMPARE(body["remaining"], json(26.0));
        QCOMPARE(body["status"], json("partial"));
        QCOMPARE(body["discount_type"], json("percentage"));
        QCOMPARE(body["discount_value"], json(10.0));
        QCOMPARE(body["note"], json("note"));
    }

    // The notice comes first, then the reload's own states, with the current filter.
    void aDeleteNoticesThenReloads()
    {
        // Both values differ from the defaults, so a reload that forgot the filter would show up
        // as type sale without a status.
        run(FilterInvoices{false, QStringLiteral("paid")});
        m_states->clear();
        run(DeleteInvoice{5});
        // The list has to come last: the bloc holds one state at a time, and a notice published
        // after it would leave no list as the current state.
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({success, loading, loaded}));
        QCOMPARE(std::get<InvoiceActionSuccess>(m_states->states().front()).message,
                 QStringLiteral("تم حذف الفاتورة بنجاح"));
        QCOMPARE(lastQuery().at(2).second, QStringLiteral("purchase"));
        QCOMPARE(lastQuery().at(3).second, QStringLiteral("paid"));
    }

    // The error stays the current state, because a reload would replace it with a list. An
    // unchanged count for kPath shows that none was asked for.
    void aFailedDeleteReloadsNothing()
    {
        run(LoadInvoices{});
        const int requests = backend().requestCount(kPath);
        m_states->clear();
        run(DeleteInvoice{999999});
        QCOMPARE(m_states->kinds(), std::vector<std::size_t>({error}));
        QCOMPARE(std::get<InvoicesError>(bloc().state()).message, QStringLiteral("الفاتورة غير موجودة."));
        QCOMPARE(backend().requestCount(kPath), requests);
    }

    // The rows fix the rule: "connection" or "timeout" in any case gives the connection message,
    // "not found" the missing-invoice one, and other text passes through without its "Exception: "
    // parts. Both occurrences go in "Exception: a Exception: b", which leaves "a b".
    void messageTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
        QTest::newRow("connection") << "Exception: connection refused" << connection;
        QTest::newRow("CONNECTION in capitals") << "Exception: CONNECTION reset" << connection;
        QTest::newRow("Connection") << "Connection closed" << connection;
        QTest::newRow("timeout") << "Exception: TimeOut" << connection;
        QTest::newRow("not found") << "Exception: The invoice was Not Found." << "الفاتورة غير موجودة.";
        QTest::newRow("an Arabic message") << "Exception: خطأ في السيرفر: 500" << "خطأ في السيرفر: 500";
        QTest::newRow("every prefix goes") << "Exception: a Exception: b" << "a b";
        QTest::newRow("no prefix") << "boom" << "boom";
    }

    void messageTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QCOMPARE(InvoicesBloc::_handleError(failure), message);
    }

    // Equality of these events leaves out items: one line against two different ones still
    // compares equal, while a changed paid amount or invoice id does not. Code that compares
    // events can't notice a change in the lines alone.
    void eventsCompareWithoutTheirLines()
    {
        const CreateInvoice a{1, QStringLiteral("sale"), 5, 0, QStringLiteral("d"), {json{{"product_id", 1}}}, {}, {}, 0};
        CreateInvoice b = a;
        b.items = {json{{"product_id", 2}}, json{{"product_id", 3}}};
        QVERIFY(a == b);
        b.paid = 1;
        QVERIFY(!(a == b));
        UpdateInvoice u{7, 1, QStringLiteral("sale"), 5, 0, QStringLiteral("d"), {}, {}, {}, 0};
        UpdateInvoice v = u;
        v.items = {json{{"product_id", 2}}};
        QVERIFY(u == v);
        v.id = 8;
        QVERIFY(!(u == v));
    }
};

// Supplies main() with the application object whose event loop the waiting macros run. The moc
// file has to be included below because the Q_OBJECT class is defined in this source file, not in
// a header.
QTEST_MAIN(TestInvoicesBloc)
#include "tst_invoices_bloc.moc"
