/*
 * Keeps a flat map of preferences in one process-wide store, loaded from a JSON file by init and
 * read from memory afterwards. A save builds a complete new map, writes it out, and replaces the
 * map in memory only when the write succeeded. getData and the writers go through
 * initializedStore, which throws before init, while isActive, filePath and isInitialized answer at
 * any time. The same test of storable types guards values being saved and files being loaded, so
 * the map never holds a null, list or nested map.
 */
#include "core/utils/cache_helper.h"

#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct Store
{
    bool initialized = false;
    QString path;
    nlohmann::json values = nlohmann::json::object();
};

Store &store()
{
    static Store s;
    return s;
}

const Store &initializedStore()
{
    const Store &s = store();
    if (!s.initialized)
        throw std::logic_error("CacheHelper used before init");
    return s;
}

// NaN and infinity are excluded: JSON has no form for them (they would be written as null and
// spoil the file).
bool isStorableType(const nlohmann::json &value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    return value.is_string() || value.is_number() || value.is_boolean();
}

// Names for error messages only; both integer kinds share one name, in line with sameType.
const char *typeName(nlohmann::json::value_t type)
{
    switch (type) {
    case nlohmann::json::value_t::string: return "text";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "double";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::array: return "list";
    case nlohmann::json::value_t::object: return "map";
    default: return "other";
    }
}

// Unsigned and signed integers are one type to the callers: both are "an integer".
bool sameType(const nlohmann::json &value, nlohmann::json::value_t expected)
{
    using T = nlohmann::json::value_t;
    // The JSON parser reads a non-negative integer as unsigned, so a 5 saved as signed comes back
    // unsigned after a restart. Without this folding, getInt would reject it.
    if (expected == T::number_integer || expected == T::number_unsigned)
        return value.is_number_integer();
    return value.type() == expected;
}

// Writes the whole document; true once the file on disk holds it.
bool writeFile(const QString &path, const nlohmann::json &values)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
    // midway leaves the former file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // With the replace handler, invalid UTF-8 in a text becomes U+FFFD; the default handler would
    // throw.
    const std::string text = values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Moves an unreadable file out of the way, keeping it for inspection.
void setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // QFile::rename does not overwrite, so a taken name gets "-1", "-2" and so on.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, target))
        qWarning("Preferences file could not be read; kept as %s, starting empty", qPrintable(target));
    else
        qWarning("Preferences file could not be read nor set aside; starting empty");
}

// The stored document, or nullopt when the file cannot be read or is not one this store writes.
std::optional<nlohmann::json> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CacheHelper::readStoreText(file.readAll());
}

} // namespace

std::optional<nlohmann::json> CacheHelper::readStoreText(const QByteArray &bytes)
{
    std::optional<nlohmann::json> doc = readJson(bytes);
    if (!doc || !doc->is_object())
        return std::nullopt;
    // One unsuitable value rejects the whole document: {"a":1,"b":null} yields nullopt, not a map
    // with just "a".
    for (const auto &item : doc->items()) {
        if (!isStorableType(item.value()))
            return std::nullopt;
    }
    return doc;
}

QCoro::Task<void> CacheHelper::init(QString filePath)
{
    Store &s = store();
    QString path = filePath;
    if (path.isEmpty()) {
        path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                   .filePath(QStringLiteral("preferences.json"));
    }
    nlohmann::json values = nlohmann::json::object();
    // A missing file is normal and nothing is created here; writeFile makes the folder and file at
    // the first save.
    if (QFileInfo::exists(path)) {
        if (auto doc = readFile(path))
            values = std::move(*doc);
        else
            setAside(path);
    }
    // The store is touched only after loading has finished, with the flag set last.
    s.path = path;
    s.values = std::move(values);
    s.initialized = true;
    co_return;
}

QCoro::Task<bool> CacheHelper::saveData(QString key, nlohmann::json value)
{
    std::vector<std::pair<QString, nlohmann::json>> values;
    values.emplace_back(std::move(key), std::move(value));
    return saveAll(std::move(values));
}

QCoro::Task<bool> CacheHelper::saveAll(std::vector<std::pair<QString, nlohmann::json>> values)
{
    const Store &current = initializedStore();
    // Work on a copy: each early return below drops it and leaves the store unchanged.
    nlohmann::json next = current.values;
    bool changed = false;
    for (auto &[key, value] : values) {
        if (!isStorableType(value))
            co_return false;
        // Indexing creates a null slot for a new key, and since null is not storable, a null slot
        // means the key was absent. The type is compared as well because the JSON library holds 1
        // and 1.0 equal; without that, replacing 1 by 1.0 would be skipped and a later getDouble
        // would throw. When a key occurs twice in the list, the later value wins.
        nlohmann::json &slot = next[toStd(key)];
        // the file is written (and synced) only when it would hold something new
        if (!slot.is_null() && sameType(slot, value.type()) && slot == value)
            continue;
        slot = std::move(value);
        changed = true;
    }
    // The store already holds every value given, or the list was empty, which counts as success.
    if (!changed)
        co_return true;
    if (!writeFile(current.path, next))
        co_return false;
    store().values = std::move(next);
    co_return true;
}

std::optional<nlohmann::json> CacheHelper::getData(const QString &key)
{
    const Store &s = initializedStore();
    const auto it = s.values.find(toStd(key));
    if (it == s.values.end())
        return std::nullopt;
    return *it;
}

std::optional<nlohmann::json> CacheHelper::getData(const QString &key, nlohmann::json::value_t expected)
{
    auto value = getData(key);
    // An absent key is not a type error; it passes through as nullopt.
    if (value && !sameType(*value, expected)) {
        throw CacheTypeError("Preference \"" + toStd(key) + "\" holds " + typeName(value->type())
                             + ", not " + typeName(expected));
    }
    return value;
}

std::optional<QString> CacheHelper::getString(const QString &key)
{
    const auto value = getData(key, nlohmann::json::value_t::string);
    if (!value)
        return std::nullopt;
    return toQString(value->get_ref<const std::string &>());
}

std::optional<qint64> CacheHelper::getInt(const QString &key)
{
    const auto value = getData(key, nlohmann::json::value_t::number_integer);
    if (!value)
        return std::nullopt;
    // The type check admits unsigned values too, and one such as 9223372036854775808 would turn
    // negative in the conversion below.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw CacheTypeError("Preference \"" + toStd(key) + "\" is beyond the integer range");
    return value->get<qint64>();
}

std::optional<bool> CacheHelper::getBool(const QString &key)
{
    const auto value = getData(key, nlohmann::json::value_t::boolean);
    if (!value)
        return std::nullopt;
    return value->get<bool>();
}

std::optional<double> CacheHelper::getDouble(const QString &key)
{
    // A stored integer throws here. Doubles survive a restart as doubles because the library
    // writes 1.0 as "1.0", not "1".
    const auto value = getData(key, nlohmann::json::value_t::number_float);
    if (!value)
        return std::nullopt;
    return value->get<double>();
}

QCoro::Task<bool> CacheHelper::clearAll()
{
    const Store &current = initializedStore();
    // The file stays in place, holding an empty map.
    if (!writeFile(current.path, nlohmann::json::object()))
        co_return false;
    store().values = nlohmann::json::object();
    co_return true;
}

bool CacheHelper::isStorable(const nlohmann::json &value)
{
    return isStorableType(value);
}

bool CacheHelper::isActive()
{
    // Reads the store directly, since initializedStore would throw before init.
    const Store &s = store();
    if (!s.initialized)
        return true;
    const auto it = s.values.find("is_active");
    if (it == s.values.end())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    // The comparison is exact: "False" and "0" both count as active.
    if (it->is_string())
        return it->get_ref<const std::string &>() != "false";
    return true;
}

QString CacheHelper::filePath()
{
    return store().path;
}

bool CacheHelper::isInitialized()
{
    return store().initialized;
}
