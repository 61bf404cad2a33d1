#pragma once

#include <QString>
#include <QCoro/QCoroTask>

class DioClient;

// Signs the shop's owner in and out and keeps what the sign-in reply says about the user and the
// shop in the two stores.
class AuthRepository
{
public:
    explicit AuthRepository(DioClient &client) : m_client(client) {}

    // Posts the credentials, stores the account data and returns the token. Throws the client's
    // AppException, or AppException("Token not received"), or a store failure (in which case the
    // token has been removed again, so a failed sign-in never opens signed in next time).
    QCoro::Task<QString> login(QString email, QString password);

    // Posts the sign-out, then clears both stores. A failed request skips the clearing.
    QCoro::Task<void> logout();

private:
    QCoro::Task<void> _clearLocalData();
    // Empties the read cache when it was filled for another shop, and records `shopId` as its owner.
    QCoro::Task<void> claimCacheForShop(qint64 shopId);

    DioClient &m_client;
};
