/*
 * Carries the profile between the app and the back end through the shared client, without catching
 * its exceptions.
 */
#include "features/settings/data/repositories/profile_repository.h"

#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_text.h"

QCoro::Task<nlohmann::json> ProfileRepository::getUserProfile()
{
    const QString address = ApiEndpoints::me();
    const ApiResponse response = co_await m_client.get(address);
    nlohmann::json body = response.data;
    co_return body;
}

// Both texts are taken by value, so the coroutine still owns them while the post is suspended.
QCoro::Task<void> ProfileRepository::updateUserProfile(QString name, QString phone)
{
    const QString address = ApiEndpoints::profileUpdate();
    const RequestBody body = nlohmann::ordered_json{{"name", toStd(name)}, {"phone", toStd(phone)}};
    co_await m_client.post(address, body);
}
