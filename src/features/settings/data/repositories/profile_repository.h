#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class DioClient;

// The signed-in user's own profile on the back end. Uses no cache; failures reach the caller as
// the client's AppException.
class ProfileRepository
{
public:
    explicit ProfileRepository(DioClient &client) : m_client(client) {}

    // The decoded body of the profile reply, whatever its shape.
    QCoro::Task<nlohmann::json> getUserProfile();
    // Sends the new name and phone; the reply is not read.
    QCoro::Task<void> updateUserProfile(QString name, QString phone);

private:
    DioClient &m_client;
};
