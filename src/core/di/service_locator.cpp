#include "core/di/service_locator.h"

#include "core/network/dio_client.h"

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
    sl.registerLazySingleton<DioClient>(QStringLiteral("DioClient"), sharedClient);
    co_return;
}
