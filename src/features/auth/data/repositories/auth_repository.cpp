#include "features/auth/data/repositories/auth_repository.h"

#include "core/local_db/cache_error.h"
#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_exception.h"
#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/number_parse.h"
#include "core/utils/secure_storage_helper.h"

#include <QDebug>

namespace {

const QString kCacheOwnerKey = QStringLiteral("cache_owner_shop_id");

const nlohmann::json &mapOrEmpty(const nlohmann::json &parent, const char *key)
{
    static const nlohmann::json empty = nlohmann::json::object();
    if (!parent.is_object())
        return empty;
    const auto it = parent.find(key);
    return (it != parent.end() && it->is_object()) ? *it : empty;
}

// The value under `key`, or null when absent.
nlohmann::json valueOf(const nlohmann::json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nlohmann::json(nullptr) : *it;
}

QString textOrEmpty(const nlohmann::json &value)
{
    return value.is_null() ? QString() : jsonTextForm(value);
}

// A value the store cannot hold (a list or a map from the back end) is left out and the sign-in
// goes on without it; only a store that cannot be written fails the sign-in.
void addPreference(std::vector<std::pair<QString, nlohmann::json>> &values, const QString &key,
                   nlohmann::json value)
{
    if (!CacheHelper::isStorable(value)) {
        qDebug("sign-in: \"%s\" is not stored: its value is neither a text, a number nor a flag",
               qPrintable(key));
        return;
    }
    values.emplace_back(key, std::move(value));
}

QCoro::Task<void> savePreferences(std::vector<std::pair<QString, nlohmann::json>> values)
{
    // Awaited into a local first: g++ 12 miscompiles co_await inside an if condition.
    const bool saved = co_await CacheHelper::saveAll(std::move(values));
    if (!saved)
        throw AppException(QStringLiteral("could not save the account's preferences"));
}

} // namespace

QCoro::Task<QString> AuthRepository::login(QString email, QString password)
{
    const RequestBody body = nlohmann::ordered_json{{"email", toStd(email)}, {"password", toStd(password)}};
    const QString address = ApiEndpoints::login();
    const ApiResponse response = co_await m_client.post(address, body);
    const nlohmann::json &reply = response.data;

    const QString token = textOrEmpty(valueOf(reply, "token"));
    if (token.isEmpty())
        throw AppException(QStringLiteral("Token not received"));

    const nlohmann::json &user = mapOrEmpty(reply, "user");
    const nlohmann::json &shop = mapOrEmpty(user, "shop");
    const qint64 shopId = jsonToInt(valueOf(shop, "id")).value_or(0);

    co_await claimCacheForShop(shopId);

    co_await SecureStorageHelper::saveToken(token);
    // Every value is computed before the writes: g++ 12 mishandles temporaries (a ?: above all)
    // inside co_await expressions.
    const nlohmann::json shopIdValue = shopId;
    const nlohmann::json userName = toStd(textOrEmpty(valueOf(user, "name")));
    nlohmann::json shopName = valueOf(shop, "name");
    if (shopName.is_null())
        shopName = "بدون اسم";
    const QString phone = textOrEmpty(valueOf(user, "phone"));
    nlohmann::json active = valueOf(shop, "is_active");
    if (active.is_null())
        active = true;
    const QString activeText = jsonDump(active);

    // The account's three preferences in one write (the file is synced once, not once a value),
    // then the stores in turn.
    std::vector<std::pair<QString, nlohmann::json>> account;
    addPreference(account, QStringLiteral("shop_id"), shopIdValue);
    addPreference(account, QStringLiteral("user_name"), userName);
    addPreference(account, QStringLiteral("shop_name"), shopName);
    std::vector<std::pair<QString, nlohmann::json>> activeFlag;
    addPreference(activeFlag, QStringLiteral("is_active"), active);

    std::exception_ptr failure;
    try {
        co_await savePreferences(std::move(account));
        co_await SecureStorageHelper::saveData(QStringLiteral("user_phone"), phone);
        co_await savePreferences(std::move(activeFlag));
        co_await SecureStorageHelper::saveData(QStringLiteral("is_active"), activeText);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Half-stored account data must not leave a usable token behind.
        try {
            co_await SecureStorageHelper::deleteToken();
        } catch (const std::exception &) {
            qDebug("sign-in: the token could not be removed after a failed store write");
        }
        std::rethrow_exception(failure);
    }
    co_return token;
}

QCoro::Task<void> AuthRepository::claimCacheForShop(qint64 shopId)
{
    // The cache only mirrors the back end: when it cannot be used, signing in goes on without it.
    try {
        auto &db = DatabaseHelper::instance();
        // An owner row that cannot be read (a damaged value) leaves the owner unknown: the
        // cache is emptied as for another shop, never shown to the wrong one.
        std::optional<nlohmann::json> cachedOwner;
        try {
            cachedOwner = co_await db.getLocalReport(kCacheOwnerKey);
        } catch (const CacheError &e) {
            qDebug("sign-in: the cache owner could not be read: %s", e.detail().c_str());
        }
        if (!cachedOwner || !cachedOwner->is_number_integer() || cachedOwner->get<qint64>() != shopId) {
            co_await db.clearAll();
            const nlohmann::json owner = shopId;
            co_await db.saveReport(kCacheOwnerKey, owner);
        }
    } catch (const std::exception &e) {
        qDebug("sign-in: the read cache could not be checked: %s", e.what());
    }
}

QCoro::Task<void> AuthRepository::logout()
{
    // the session ends here: nothing it asked for is cached once it is over
    CacheEpoch::advance();
    const QString address = ApiEndpoints::logout();
    co_await m_client.post(address);
    co_await _clearLocalData();
}

QCoro::Task<void> AuthRepository::_clearLocalData()
{
    co_await SecureStorageHelper::clearAll();
    co_await CacheHelper::clearAll();
}
