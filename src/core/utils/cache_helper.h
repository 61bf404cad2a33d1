#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <optional>

// The preferences store: plain facts about the signed-in user and shop. Values keep their JSON
// type (text, integer, boolean, double) across restarts; the file is written atomically.
// Process-wide; init() runs once at start-up before any other call.
class CacheHelper
{
public:
    // Loads the store from `filePath`, or from preferences.json in the application's config folder
    // when empty. A corrupt file is set aside and an empty store used.
    static QCoro::Task<void> init(const QString &filePath = {});

    // Stores a text, integer, boolean or double; any other value stores nothing and yields false.
    // Yields false too when the file could not be written.
    static QCoro::Task<bool> saveData(const QString &key, const nlohmann::json &value);

    // The stored value, or nullopt when the key is absent.
    static std::optional<nlohmann::json> getData(const QString &key);

    // Typed read: nullopt when absent; throws std::runtime_error when the stored value is of
    // another type.
    static std::optional<QString> getString(const QString &key);
    static std::optional<qint64> getInt(const QString &key);
    static std::optional<bool> getBool(const QString &key);

    // Removes every key.
    static QCoro::Task<bool> clearAll();

    // The account flag as every reader sees it: false only for the boolean false or the text
    // "false"; true for anything else, also when nothing is stored. Never throws.
    static bool isActive();

    static QString filePath();
};
