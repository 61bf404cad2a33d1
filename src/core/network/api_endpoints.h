#pragma once

#include <QString>

// The back end's endpoint addresses: the back end's address, "/api/" and a path.
namespace ApiEndpoints {

// The back end's address (without "/api"), fixed at build time.
QString baseUrl();
// Test seam: points every address at another server. Production never calls it.
void setBaseUrlForTesting(const QString &url);

QString login();
QString logout();
QString me();
QString profileUpdate();
QString dashboard();
QString categories();
QString customers();
QString suppliers();
QString products();
QString invoices();
QString expenses();
QString payments();
QString trash();
QString reportsSales();
QString reportsProfitLoss();
QString reportsInventory();
QString reportsCustomerDebts();
QString reportsSupplierDebts();

QString categoryById(qint64 id);
QString customerById(qint64 id);
QString supplierById(qint64 id);
QString productById(qint64 id);
QString invoiceById(qint64 id);
QString invoiceDetails(qint64 id);
QString trashCategory(const QString &type);
QString trashRestore(const QString &type, qint64 id);

} // namespace ApiEndpoints
