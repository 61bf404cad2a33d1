// The endpoint table: every address is the back end's address, "/api/" and its path.
#include "core/network/api_endpoints.h"

#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(std::function<QString()>)

class TestApiEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInAddress()
    {
        ApiEndpoints::setBaseUrlForTesting(QString());
        QCOMPARE(ApiEndpoints::baseUrl(), QStringLiteral(VORTELAN_API_BASE_URL));
        QCOMPARE(ApiEndpoints::login(), QStringLiteral(VORTELAN_API_BASE_URL "/api/login"));
    }

    void addresses_data()
    {
        QTest::addColumn<std::function<QString()>>("address");
        QTest::addColumn<QString>("path");
        using namespace ApiEndpoints;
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
            expected.remove(QStringLiteral("#details"));
            QTest::newRow(path) << function << expected;
        }
    }

    void addresses()
    {
        QFETCH(std::function<QString()>, address);
        QFETCH(QString, path);
        ApiEndpoints::setBaseUrlForTesting(QStringLiteral("https://shop.example.com/"));
        QCOMPARE(address(), QStringLiteral("https://shop.example.com/api/") + path);
        ApiEndpoints::setBaseUrlForTesting(QString());
    }
};

QTEST_MAIN(TestApiEndpoints)
#include "tst_api_endpoints.moc"
