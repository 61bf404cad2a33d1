// Payments through their state holder against the test back end: the bodies sent for invoice and
// bulk payments, the balances they change, the states and the message table.
#include "core/network/dio_client.h"
#include "features/payments/data/repositories/payments_repository.h"
#include "features/payments/presentation/bloc/payments_bloc.h"
#include "support/json_checks.h"
#include "support/shop_fixture.h"
#include "support/state_recorder.h"

#include <QtTest>

#include <set>

using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/payments");
// The values are compared with the state indexes that the recorder returns, so their order must
// follow that of the states: loading is 1, success 2 and error 3.
enum Kind { initial, loading, success, error };

// A set ignores the order of the keys. bodies() checks the order separately, on the raw text.
std::set<std::string> keysOf(const json &object)
{
    std::set<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.insert(it.key());
    return keys;
}

} // namespace

// A test sends an event through run() and then looks at three places: the recorded states, the
// request that arrived and the back end's own records.
class TestPaymentsBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<PaymentsRepository> m_repository;
    std::unique_ptr<PaymentsBloc> m_bloc;
    std::unique_ptr<StateRecorder<PaymentsBloc>> m_states;

    TestBackend &backend() { return m_shop->backend(); }
    // Reads the back end's record and not the client's state, so a balance is checked where the
    // payment was booked.
    double figure(const char *collection, qint64 id, const char *key)
    {
        // NaN, which equals nothing, when the record or its number is missing
        const std::optional<json> record = backend().shop().find(collection, id);
        return record ? valueAs<double>(fieldOf(*record, key)).value_or(qQNaN()) : qQNaN();
    }

    // Waits until no handler is running any more, so the state, the requests and the balances are
    // settled when the caller reads them.
    void run(PaymentsEvent event)
    {
        m_bloc->add(std::move(event));
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 20000);
    }

private Q_SLOTS:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_repository = std::make_unique<PaymentsRepository>(DioClient::instance());
        m_bloc = std::make_unique<PaymentsBloc>(*m_repository);
        // Attached before any event is added, so that the loading state, which passes quickly, is
        // caught as well.
        m_states = std::make_unique<StateRecorder<PaymentsBloc>>(*m_bloc);
    }

    void cleanup()
    {
        // A handler still at work uses the bloc and the repository, so it has to finish first. The
        // objects then go in the reverse order of their making, each before the one it was built
        // on.
        QTRY_VERIFY_WITH_TIMEOUT(BlocBase::runningHandlers() == 0, 20000);
        m_states.reset();
        m_bloc.reset();
        m_repository.reset();
        m_shop.reset();
    }

    void bodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<json>("expected");
        QTest::addColumn<QStringList>("order");  // the keys as they go out
        QTest::newRow("from a customer")
            << "customer" << 100.0 << QStringLiteral("دفعة")
            << json{{"amount", 100.0}, {"date", "2026-01-15"}, {"notes", "دفعة"}, {"is_bulk", true},
                    {"type", "receipt"}, {"customer_id", 3}}
            << QStringList{"amount", "date", "notes", "is_bulk", "type", "customer_id"};
        // The null QString given as the note must go out as an empty text, not as null and not as
        // a missing key.
        QTest::newRow("to a supplier")
            << "supplier" << 28.91 << QString()
            << json{{"amount", 28.91}, {"date", "2026-01-15"}, {"notes", ""}, {"is_bulk", true},
                    {"type", "payment"}, {"supplier_id", 1}}
            << QStringList{"amount", "date", "notes", "is_bulk", "type", "supplier_id"};
        // The half cent is rounded up, 10.005 to 10.01. This body has neither "is_bulk" nor
        // "type", which belong to the bulk payments.
        QTest::newRow("against an invoice, to the cent")
            << "invoice" << 10.005 << QString()
            << json{{"invoice_id", 75}, {"amount", 10.01}, {"date", "2026-01-15"}, {"notes", ""}}
            << QStringList{"invoice_id", "amount", "date", "notes"};
    }

    void bodies()
    {
        QFETCH(QString, kind);
        QFETCH(double, amount);
        QFETCH(QString, note);
        QFETCH(json, expected);
        QFETCH(QStringList, order);
        const QString date = QStringLiteral("2026-01-15");
        if (kind == QLatin1String("customer"))
            run(CreateBulkPayment{3, std::nullopt, amount, date, note});
        else if (kind == QLatin1String("supplier"))
            run(CreateBulkPayment{std::nullopt, 1, amount, date, note});
        else
            run(CreatePayment{75, amount, date, note});
        // Exactly one loading and one success: a repeated state or one in between would fail.
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, success}));
        const auto request = backend().lastRequestTo(kPath);
        // Both optionals are checked here because the next line dereferences them.
        QVERIFY(request && request->jsonBody());
        const json body = *request->jsonBody();
        // exactly these keys: no "supplier_id" on a customer's payment and no "customer_id" on a supplier's
        QCOMPARE(keysOf(body), keysOf(expected));
        QCOMPARE(body, expected);
        // The comparison above cannot tell, as nlohmann's json treats 100 and 100.0 as equal. The
        // type has to be checked by itself.
        QVERIFY(body["amount"].is_number_float());
        // in the order written
        QStringList sent;
        // Plain json sorts its keys, so the raw body is parsed again as ordered_json. Holding the
        // parsed value in the loop's initializer keeps it alive, since items() only refers to it.
        for (auto it = nlohmann::ordered_json::parse(request->body.toStdString()); const auto &item : it.items())
            sent << QString::fromStdString(item.key());
        QCOMPARE(sent, order);
    }

    void aWholeAmountIsSentWithItsDecimalPoint()
    {
        run(CreateBulkPayment{3, std::nullopt, 50.0, QStringLiteral("2026-01-15"), QString()});
        // Looks at the raw bytes because a parsed number no longer shows how it was written.
        QVERIFY(backend().lastRequestTo(kPath)->body.contains("\"amount\":50.0"));
    }

    void paymentsChangeTheBalances()
    {
        // The payments in this test build on each other. Customer 3 starts with a debt of 111, so
        // paying 100 leaves 11, on the account and on invoice 75 alike.
        run(CreateBulkPayment{3, std::nullopt, 100.0, QStringLiteral("2026-01-15"), QString()});
        QVERIFY(std::holds_alternative<PaymentSuccess>(m_bloc->state()));
        QCOMPARE(std::get<PaymentSuccess>(m_bloc->state()).message,
                 QStringLiteral("تم تسجيل الدفعة وتوزيعها على الحساب بنجاح "));
        QCOMPARE(figure("customers", 3, "debt"), 11.0);
        QCOMPARE(figure("invoices", 75, "remaining"), 11.0);

        // a supplier's bulk payment settles the oldest purchase first
        run(CreateBulkPayment{std::nullopt, 1, 130.0, QStringLiteral("2026-01-15"), QString()});
        // What the shop owes a supplier is negative: the balance was -328.91, and paying 130
        // brings it to -198.91.
        QCOMPARE(figure("suppliers", 1, "balance"), -198.91);
        QCOMPARE(fieldOf(backend().shop().find("invoices", 49).value_or(json()), "status"), json("paid"));

        // Pays exactly the 11 left over from the first payment, which brings the debt to 0 and
        // turns the invoice to paid.
        run(CreatePayment{75, 11.0, QStringLiteral("2026-01-15"), QStringLiteral("آخر دفعة")});
        QVERIFY(std::holds_alternative<PaymentSuccess>(m_bloc->state()));
        // The space at the end belongs to the message and is compared with it.
        QCOMPARE(std::get<PaymentSuccess>(m_bloc->state()).message, QStringLiteral("تم تسجيل دفعة الفاتورة بنجاح "));
        QCOMPARE(figure("customers", 3, "debt"), 0.0);
        QCOMPARE(fieldOf(backend().shop().find("invoices", 75).value_or(json()), "status"), json("paid"));
    }

    void aRefusalIsAnError()
    {
        // more than the invoice's remaining amount: the back end's message, as it sent it
        run(CreatePayment{75, 500.0, QStringLiteral("2026-01-15"), QString()});
        QCOMPARE(m_states->kinds(), (std::vector<std::size_t>{loading, error}));
        QCOMPARE(std::get<PaymentsError>(m_bloc->state()).message,
                 QStringLiteral("لا يمكن أن يتجاوز المبلغ ما تبقى من الفاتورة."));
        // The debt is still the full 111, so the refused payment booked nothing, not even a part.
        QCOMPARE(figure("customers", 3, "debt"), 111.0);
    }

    void messageTable_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString offline = QStringLiteral("تأكد من اتصالك بالإنترنت.");
        const QString chooseInvoice = QStringLiteral("عذراً، يجب اختيار فاتورة محددة لهذه العملية.");
        QTest::newRow("connection") << "Exception: Connection refused" << offline;
        QTest::newRow("timeout") << "Exception: Timeout" << offline;
        // The capitals show that the English wording is recognized whatever its case.
        QTest::newRow("invoice id, English") << "Exception: The INVOICE_ID IS REQUIRED here." << chooseInvoice;
        QTest::newRow("invoice id, Arabic") << QStringLiteral("Exception: invoice_id مطلوب") << chooseInvoice;
        // Only the "Exception: " in front is removed. The rest passes through unchanged, with its
        // last space, and is not replaced by the offline text although it also speaks of the
        // connection.
        QTest::newRow("client's own message") << QStringLiteral("Exception: لا يوجد اتصال بالإنترنت ")
                                              << QStringLiteral("لا يوجد اتصال بالإنترنت ");
    }

    void messageTable()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QCOMPARE(PaymentsBloc::_handleError(failure), message);
    }
};

QTEST_MAIN(TestPaymentsBloc)
#include "tst_payments_bloc.moc"
