#pragma once

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A typed read found a value of another type under the key.
class CacheTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The preferences store: plain facts about the signed-in user and shop. Values keep their JSON
// type (text, integer, boolean, double) across restarts; the file is written atomically.
// Process-wide, used from the UI thread only; init() runs once at start-up before any other call.
//
// A write is applied to the file first and to the in-memory copy only once the file holds it, so
// a failed write (false) leaves both exactly as they were: reads never show a value the next
// start would not see.
class CacheHelper
{
public:
    // Loads the store from `filePath`, or from preferences.json in the application's config folder
    // when empty. A missing file is an empty store. A file that cannot be read as this store's
    // JSON is set aside beside it (renamed "<name>.corrupt-<timestamp>") and an empty store used.
    // Calling init again reloads from the (new) file.
    static QCoro::Task<void> init(QString filePath = {});

    // Stores a text, integer, boolean or double; any other value stores nothing and yields false.
    // Yields false too when the file could not be written (nothing changes then).
    // A value equal to the stored one (of the same type) is not written again.
    static QCoro::Task<bool> saveData(QString key, nlohmann::json value);
    // Several values with one write: all of them, or none (false) when one of them cannot be
    // stored or the file could not be written.
    static QCoro::Task<bool> saveAll(std::vector<std::pair<QString, nlohmann::json>> values);
    // Whether saveData can hold the value at all (a text, an integer, a boolean, a finite double).
    static bool isStorable(const nlohmann::json &value);

    // The stored value, or nullopt when the key is absent.
    static std::optional<nlohmann::json> getData(const QString &key);
    // The same with an expected type: throws CacheTypeError when the stored value has another
    // type. Integers and doubles are distinct types here (1 is not 1.0).
    static std::optional<nlohmann::json> getData(const QString &key, nlohmann::json::value_t expected);

    // Typed reads: nullopt when absent; throw CacheTypeError when the stored value is of
    // another type.
    static std::optional<QString> getString(const QString &key);
    static std::optional<qint64> getInt(const QString &key);
    static std::optional<bool> getBool(const QString &key);
    static std::optional<double> getDouble(const QString &key);

    // Removes every key. False (and nothing removed) when the file could not be written.
    static QCoro::Task<bool> clearAll();

    // The account flag as every reader sees it: false only for the boolean false or the text
    // "false"; true for anything else, also when nothing is stored or before init. Never throws.
    static bool isActive();

    // What a preferences file's bytes hold: the map of stored values, or nullopt when the bytes
    // are not a file this store writes (malformed JSON, not a map, a value of another type).
    static std::optional<nlohmann::json> readStoreText(const QByteArray &bytes);

    // The file in use (empty before init).
    static QString filePath();
    // True once init has completed.
    static bool isInitialized();
};
