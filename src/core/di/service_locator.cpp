#include "core/di/service_locator.h"

#include "core/network/dio_client.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/products/data/repositories/products_repository.h"

ServiceLocator sl;

namespace {
// The client lives as long as the process; the registry only hands out the one instance.
std::shared_ptr<DioClient> sharedClient()
{
    return std::shared_ptr<DioClient>(&DioClient::instance(), [](DioClient *) {});
}
} // namespace

QCoro::Task<void> initServiceLocator()
{
    // The order is fixed; each repository holds the one client and nothing else. Repositories of
    // features not built yet join here in their place when they are.
    sl.registerLazySingleton<DioClient>(QStringLiteral("DioClient"), sharedClient);
    sl.registerLazySingleton<AuthRepository>(QStringLiteral("AuthRepository"), [] {
        return std::make_shared<AuthRepository>(sl.get<DioClient>());
    });
    sl.registerLazySingleton<CategoriesRepository>(QStringLiteral("CategoriesRepository"), [] {
        return std::make_shared<CategoriesRepository>(sl.get<DioClient>());
    });
    // customers, dashboard, expenses, invoices, payments
    sl.registerLazySingleton<ProductsRepository>(QStringLiteral("ProductsRepository"), [] {
        return std::make_shared<ProductsRepository>(sl.get<DioClient>());
    });
    // reports, profile, trash, suppliers
    co_return;
}
