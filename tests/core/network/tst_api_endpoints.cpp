// The endpoint table: every address is the back end's address, "/api/" and its path.
#include "core/network/api_endpoints.h"
#include "core/network/local_backend.h"

#include <QtTest>
#include <functional>

// Checks that the address functions join one base address with "/api/" and a path, and that a test
// or an environment variable can replace that base. The base is shared by the whole process, so
// the tests that change it end by setting an empty string, which brings back the built-in address.
// The address table holds functions instead of finished strings, because each address must be
// built after the test has set its base. That needs the function type to be known to Qt's
// meta-type system, which is done here.
Q_DECLARE_METATYPE(std::function<QString()>)

class TestApiEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInAddress()
    {
        ApiEndpoints::setBaseUrlForTesting(QString());
        QCOMPARE(ApiEndpoints::baseUrl(), QStringLiteral(VORTELAN_API_BASE_URL));
        // The macro has to expand to a string literal: the compiler joins it with the path next to
        // it.
        QCOMPARE(ApiEndpoints::login(), QStringLiteral(VORTELAN_API_BASE_URL "/api/login"));
    }

    void addresses_data()
    {
        QTest::addColumn<std::function<QString()>>("address");
        QTest::addColumn<QString>("path");
        using namespace ApiEndpoints;
        // The first member serves twice, as the row's name and as the expected path after "/api/".
        const QList<QPair<const char *, std::function<QString()>>> rows = {
            {"login", login}, {"logout", logout}, {"me", me}, {"profile/update", profileUpdate},
            {"dashboard", dashboard}, {"categories", categories}, {"customers", customers},
            {"suppliers", suppliers}, {"products", products}, {"invoices", invoices},
            {"expenses", expenses}, {"payments", payments}, {"trash", trash},
            {"reports/sales", reportsSales}, {"reports/profit-loss", reportsProfitLoss},
            {"reports/inventory", reportsInventory}, {"reports/customer-debts", reportsCustomerDebts},
            {"reports/supplier-debts", reportsSupplierDebts},
            {"categories/7", [] { return categoryById(7); }},
            {"customers/12", [] { return customerById(12); }},
            {"suppliers/3", [] { return supplierById(3); }},
            {"products/1234567890123", [] { return productById(1234567890123); }},
            {"invoices/9", [] { return invoiceById(9); }},
            {"invoices/9#details", [] { return invoiceDetails(9); }},
            {"trash/products", [] { return trashCategory(QStringLiteral("products")); }},
            {"trash/customers/5/restore", [] { return trashRestore(QStringLiteral("customers"), 5); }},
            // A type is one path segment whatever it holds.
            {"trash/a%2Fb%3Fc", [] { return trashCategory(QStringLiteral("a/b?c")); }},
        };
        for (const auto &[path, function] : rows) {
            QString expected = QString::fromUtf8(path);
            // "#details" only keeps the row names apart: invoiceById(9) and invoiceDetails(9) both
            // have to give invoices/9.
            expected.remove(QStringLiteral("#details"));
            QTest::newRow(path) << function << expected;
        }
    }

    void localBackendFromEnvironment_data();
    void localBackendFromEnvironment();

    void addresses()
    {
        QFETCH(std::function<QString()>, address);
        QFETCH(QString, path);
        ApiEndpoints::setBaseUrlForTesting(QStringLiteral("https://shop.example.com/"));
        QCOMPARE(address(), QStringLiteral("https://shop.example.com/api/") + path);
        ApiEndpoints::setBaseUrlForTesting(QString());
    }
};

// The environment's local back end: taken only for an address on this machine, never one that
// would send the sign-in elsewhere.
void TestApiEndpoints::localBackendFromEnvironment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");  // empty: the built-in address stays
    QTest::newRow("loopback http") << "http://127.0.0.1:9123" << "http://127.0.0.1:9123";
    QTest::newRow("trailing slash") << "http://127.0.0.1:9123/" << "http://127.0.0.1:9123";
    QTest::newRow("anywhere in 127/8") << "http://127.4.5.6:80" << "http://127.4.5.6:80";
    QTest::newRow("localhost https") << "https://localhost:8443" << "https://localhost:8443";
    QTest::newRow("ipv6 loopback") << "http://[::1]:9123" << "http://[::1]:9123";
    QTest::newRow("remote https") << "https://shop.example.com" << "";
    QTest::newRow("private network") << "http://192.168.1.10:8765" << "";
    // The text starts like a loopback address but names a remote host, so comparing prefixes would
    // not be enough.
    QTest::newRow("host named like loopback") << "http://127.0.0.1.example.com" << "";
    // The host after the "@" is loopback, yet an address carrying user info is refused as a whole.
    QTest::newRow("user info") << "http://evil.example@127.0.0.1:9123" << "";
    QTest::newRow("path") << "http://127.0.0.1:9123/other" << "";
    QTest::newRow("other scheme") << "ftp://127.0.0.1" << "";
    QTest::newRow("not an address") << "127.0.0.1:9123" << "";
}

void TestApiEndpoints::localBackendFromEnvironment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // Starting from the built-in address shows that a refused value leaves the base as it was.
    ApiEndpoints::setBaseUrlForTesting(QString());
    qputenv("VORTELAN_LOCAL_BACKEND_URL", value.toUtf8());
    // The expectation must be set before the call that warns. Qt Test fails the row if the warning
    // never comes, so each refusal has to be logged.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("VORTELAN_LOCAL_BACKEND_URL ignored")));
    QCOMPARE(ApiEndpoints::useLocalBackendFromEnvironment(), !expected.isEmpty());
    QCOMPARE(ApiEndpoints::baseUrl(), expected.isEmpty() ? QStringLiteral(VORTELAN_API_BASE_URL) : expected);
    QCOMPARE(ApiEndpoints::login(), ApiEndpoints::baseUrl() + QStringLiteral("/api/login"));
    // The variable belongs to the whole process and would otherwise be seen by whatever runs next.
    qunsetenv("VORTELAN_LOCAL_BACKEND_URL");
    ApiEndpoints::setBaseUrlForTesting(QString());
}

QTEST_MAIN(TestApiEndpoints)
#include "tst_api_endpoints.moc"
