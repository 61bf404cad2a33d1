#include "core/di/service_locator.h"

#include "core/network/dio_client.h"
#include "features/auth/data/repositories/auth_repository.h"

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
    co_return;
}
