#pragma once

#include "test_backend/http_request.h"
#include "test_backend/http_response.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class TestBackend;

// The back end's routes, one function per area; a new area adds a file and a line in
// registerAllRoutes.
void registerAllRoutes(TestBackend &backend);
void registerAuthRoutes(TestBackend &backend);       // login, logout, me, profile/update
void registerDashboardRoutes(TestBackend &backend);  // dashboard
void registerCatalogRoutes(TestBackend &backend);    // categories, products
void registerAccountRoutes(TestBackend &backend);    // customers, suppliers
void registerPaymentRoutes(TestBackend &backend);    // payments (one invoice, or bulk on an account)
void registerInvoiceRoutes(TestBackend &backend);    // invoices, and restoring one from the trash
void registerTrashRoutes(TestBackend &backend);      // trash/{type}, trash/{type}/{id}/restore
void registerExpenseRoutes(TestBackend &backend);    // expenses
void registerReportRoutes(TestBackend &backend);     // reports/sales, profit-loss, inventory, customer-debts, supplier-debts

// Helpers shared by the route files.
namespace routes {

// 422 in the usual validation shape: {"message": …, "errors": {field: [message]}}.
HttpResponse validationError(const QString &field, const QString &message);
HttpResponse notFound(const QString &what);
// A trimmed, non-empty text field, or nullopt.
std::optional<QString> requiredText(const HttpRequest &request, const QString &field);
// A text field as JSON: the text, or null when absent or empty.
nlohmann::json optionalText(const HttpRequest &request, const QString &field);
// A number field ("12.5", 12.5); nullopt when absent, an error text when it is no number.
struct NumberField
{
    std::optional<double> value;
    bool invalid = false;
};
NumberField numberField(const HttpRequest &request, const QString &field);
// Money is kept in cents, so repeated payments leave no binary crumbs in the balances: a record's
// number field in cents (0 when missing or no number), and cents back to dollars.
qint64 centsOf(const nlohmann::json &record, const char *key);
double dollars(qint64 cents);
// Case-insensitive "contains" of `needle` in any of the record's text fields named.
bool matchesSearch(const nlohmann::json &record, const QString &needle, std::initializer_list<const char *> fields);
// A record's place in a list of the newest first: the later date first, then the higher id (a
// stable sort keeps records alike in both in the order they are stored). The keys are read once
// per record, not at every comparison.
struct NewestFirst
{
    std::string date;
    qint64 id = 0;
    const nlohmann::json *record = nullptr;
    bool operator<(const NewestFirst &other) const { return date != other.date ? date > other.date : id > other.id; }
};

} // namespace routes
