#include "features/dashboard/presentation/bloc/dashboard_bloc.h"

#include "core/network/books_changes.h"
#include "core/utils/app_exception.h"
#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "core/utils/secure_storage_helper.h"
#include "features/dashboard/data/repositories/dashboard_repository.h"
#include "kit/bloc/request.h"

namespace {

// The map under `key`, an empty map when it is missing; a present value of another kind fails.
nlohmann::json mapField(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nlohmann::json::object();
    if (!it->is_object())
        throw JsonTypeError(std::string("\"") + key + "\" is not a map");
    return *it;
}

// The flag kept in the secure store: active when nothing is kept, else whether it reads as the
// JSON true. Text that is no JSON fails.
bool storedFlag(const std::optional<QString> &stored)
{
    if (!stored)
        return true;
    const nlohmann::json value = jsonParse(*stored);
    return value.is_boolean() && value.get<bool>();
}

// The dashboard data and the account flag it resolves to.
struct Resolved
{
    nlohmann::json data;
    bool active = true;
    bool fromCache = false;
};

// Resolves the account flag of fetched dashboard data; the flag of a fresh reply is written to
// both stores. Any step that fails fails the whole.
QCoro::Task<Resolved> resolveFlag(DashboardReply reply)
{
    Resolved resolved{std::move(reply.data), true, reply.fromCache};
    const nlohmann::json user = mapField(resolved.data, "user");
    const nlohmann::json shop = mapField(user, "shop");
    const std::optional<QString> stored = co_await SecureStorageHelper::getData(SecureStorageHelper::isActiveKey);
    const auto flag = shop.find("is_active");
    const bool replyHasFlag = flag != shop.end() && !flag->is_null();
    if (reply.fromCache) {
        // Cached data is old: a suspension recorded since (a 403) must not be undone by it,
        // so the stores decide and nothing is written back.
        resolved.active = storedFlag(stored);
        co_return resolved;
    }
    if (replyHasFlag && !flag->is_boolean())
        throw JsonTypeError("the shop's \"is_active\" is not a boolean");
    resolved.active = replyHasFlag ? flag->get<bool>() : storedFlag(stored);
    const QString activeText = resolved.active ? QStringLiteral("true") : QStringLiteral("false");
    co_await SecureStorageHelper::saveData(SecureStorageHelper::isActiveKey, activeText);
    const nlohmann::json activeValue = resolved.active;
    const bool saved = co_await CacheHelper::saveData(QStringLiteral("is_active"), activeValue);
    if (!saved)
        throw AppException(QStringLiteral("the account flag could not be stored"));
    co_return resolved;
}

} // namespace

DashboardBloc::DashboardBloc(DashboardRepository &repository, QObject *parent)
    : Bloc(DashboardInitial(), parent), m_repository(repository)
{}

QCoro::Task<> DashboardBloc::mapEvent(DashboardEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString DashboardBloc::errorMessageFor(const QString &failureText)
{
    const QString text = failureText.toLower();
    if (text.contains(QLatin1String("connection")) || text.contains(QLatin1String("timeout")))
        return QStringLiteral("تأكد من اتصالك بالإنترنت");
    if (text.contains(QLatin1String("401")))
        return QStringLiteral("الجلسة منتهية، يرجى تسجيل الدخول مجدداً");
    return QStringLiteral("فشل تحميل بيانات لوحة التحكم");
}

bool DashboardBloc::behindTheBooks() const
{
    return m_changesSeen && *m_changesSeen != BooksChanges::count();
}

QCoro::Task<> DashboardBloc::on(FetchDashboardData)
{
    const quint64 generation = ++m_generation;
    m_changesSeen = BooksChanges::count();
    emit(state().copyWith({.status = DashboardStatus::loading, .errorMessage = QString()}));
    const auto fail = [this](const QString &failure) {
        emit(state().copyWith({.status = DashboardStatus::error, .errorMessage = errorMessageFor(failure)}));
    };
    auto fetched = co_await request(this, m_repository.getDashboardData());
    // a reply that a newer fetch superseded is dropped before its flag reaches the stores
    if (fetched.gone() || generation != m_generation)
        co_return;
    if (fetched.failed()) {
        fail(fetched.failure());
        co_return;
    }
    auto reply = co_await request(this, resolveFlag(fetched.take()));
    if (reply.gone() || generation != m_generation)
        co_return;
    if (reply.failed()) {
        fail(reply.failure());
        co_return;
    }
    Resolved resolved = reply.take();
    emit(state().copyWith({.status = DashboardStatus::success,
                           .data = std::move(resolved.data),
                           .isActive = resolved.active,
                           .fromCache = resolved.fromCache}));
}

QCoro::Task<> DashboardBloc::on(TabChangedEvent event)
{
    emit(state().copyWith({.tabIndex = event.index}));
    co_return;
}
