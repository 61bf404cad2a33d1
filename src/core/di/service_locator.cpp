/*
 * Fills the process-wide registry with one factory for the shared client and one for each
 * repository. Registration only stores the factories; the first get for a repository type runs its
 * factory, which in turn asks the registry for the client. The repositories are therefore built on
 * the same client object, whichever is asked for first. A get before initServiceLocator has run
 * throws std::logic_error.
 */
#include "core/di/service_locator.h"

#include "core/network/dio_client.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/dashboard/data/repositories/dashboard_repository.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/payments/data/repositories/payments_repository.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "features/settings/data/repositories/profile_repository.h"
#include "features/settings/data/repositories/trash_repository.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"

// Defined at namespace scope, so the factories below use it without capturing anything.
ServiceLocator sl;

namespace {
// The client lives as long as the process; the registry only hands out the one instance.
std::shared_ptr<DioClient> sharedClient()
{
    // The deleter does nothing because this pointer does not own the object behind instance(); a
    // default deleter would delete it when the registry drops its entry.
    return std::shared_ptr<DioClient>(&DioClient::instance(), [](DioClient *) {});
}
} // namespace

// Run it once: registering a type again replaces its entry, dropping an instance that references
// from get may still point to, and adds its name to registrationOrder a second time.
QCoro::Task<void> initServiceLocator()
{
    // The order is fixed; each repository holds the one client and nothing else. Repositories of
    // features not built yet join here in their place when they are.
    sl.registerLazySingleton<DioClient>(QStringLiteral("DioClient"), sharedClient);
    sl.registerLazySingleton<AuthRepository>(QStringLiteral("AuthRepository"), [] {
        // This nested get creates the client if nothing has asked for it yet, so the registration
        // order does not decide the creation order.
        return std::make_shared<AuthRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<CategoriesRepository>(QStringLiteral("CategoriesRepository"), [] {
        return std::make_shared<CategoriesRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<CustomersRepository>(QStringLiteral("CustomersRepository"), [] {
        return std::make_shared<CustomersRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<DashboardRepository>(QStringLiteral("DashboardRepository"), [] {
        return std::make_shared<DashboardRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<ExpensesRepository>(QStringLiteral("ExpensesRepository"), [] {
        return std::make_shared<ExpensesRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<InvoicesRepository>(QStringLiteral("InvoicesRepository"), [] {
        return std::make_shared<InvoicesRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<PaymentsRepository>(QStringLiteral("PaymentsRepository"), [] {
        return std::make_shared<PaymentsRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<ProductsRepository>(QStringLiteral("ProductsRepository"), [] {
        return std::make_shared<ProductsRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<ReportsRepository>(QStringLiteral("ReportsRepository"), [] {
        return std::make_shared<ReportsRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<ProfileRepository>(QStringLiteral("ProfileRepository"), [] {
        return std::make_shared<ProfileRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<TrashRepository>(QStringLiteral("TrashRepository"), [] {
        return std::make_shared<TrashRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<SuppliersRepository>(QStringLiteral("SuppliersRepository"), [] {
        return std::make_shared<SuppliersRepository>(sl.get<DioClient>());
    });
    // Nothing above awaits; this statement is what makes the function a coroutine.
    co_return;
}
