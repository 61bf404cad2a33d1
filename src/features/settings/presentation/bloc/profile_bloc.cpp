/*
 * Turns profile events into states. A fetch publishes the stored name and phone first and the back
 * end's user after that; an update sends the change, stores it and queues a fetch. The two
 * handlers share the preferences store, which is written after a successful reply and read at the
 * start of the next fetch. Both check reply.gone() directly after request() and return before
 * using the bloc again.
 */
#include "features/settings/presentation/bloc/profile_bloc.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "features/settings/data/repositories/profile_repository.h"

#include "kit/bloc/request.h"

#include <QDebug>

#include <stdexcept>

namespace {

const QString kUserName = QStringLiteral("user_name");
const QString kUserPhone = QStringLiteral("user_phone");

// A stored text preference, empty when absent; a value of another type shows as its text form.
QString storedText(const QString &key)
{
    const auto value = CacheHelper::getData(key);
    return value ? jsonTextForm(*value) : QString();
}

// `object[key]` when present and not null, else `object` itself.
const nlohmann::json &innerOrSelf(const nlohmann::json &object, const char *key)
{
    // The result refers into `object`, so it is valid only as long as the caller's JSON value is.
    const auto it = object.find(key);
    return (it == object.end() || it->is_null()) ? object : *it;
}

QString textOf(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return (it == object.end() || it->is_null()) ? QString() : jsonTextForm(*it);
}

} // namespace

ProfileBloc::ProfileBloc(ProfileRepository &repository, QObject *parent)
    : Bloc(ProfileInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> ProfileBloc::mapEvent(ProfileEvent event)
{
    // Overload resolution on the event's type picks the matching on(); a new alternative in
    // ProfileEvent does not compile until it has one.
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

nlohmann::json ProfileBloc::userOf(const nlohmann::json &body)
{
    if (!body.is_object())
        throw JsonTypeError("the profile reply is not a map");
    // {"data": {"user": {"name": "A"}}} is unwrapped twice to {"name": "A"}, while a bare {"name":
    // "A"} passes both steps unchanged.
    const nlohmann::json &data = innerOrSelf(body, "data");
    if (!data.is_object())
        throw JsonTypeError("the profile's \"data\" is not a map");
    const nlohmann::json &user = innerOrSelf(data, "user");
    if (!user.is_object())
        throw JsonTypeError("the profile's \"user\" is not a map");
    // Returned as a copy, since `user` refers into the caller's body.
    return user;
}

namespace {

// The user object of the back end's profile, or a failure (a reply that is no profile too).
QCoro::Task<nlohmann::json> fetchUser(ProfileRepository *repository)
{
    const nlohmann::json body = co_await repository->getUserProfile();
    co_return ProfileBloc::userOf(body);
}

// Sends the change, then mirrors it on this device; a failure when either did not happen.
QCoro::Task<> sendAndMirror(ProfileRepository *repository, QString name, QString phone)
{
    // The back end goes first: when it refuses the change, the exception leaves here and the
    // stored copy keeps the old values.
    co_await repository->updateUserProfile(name, phone);
    std::vector<std::pair<QString, nlohmann::json>> values;
    values.emplace_back(kUserName, toStd(name));
    values.emplace_back(kUserPhone, toStd(phone));
    const bool saved = co_await CacheHelper::saveAll(std::move(values));
    if (!saved)
        throw std::runtime_error("the profile could not be stored on this device");
}

} // namespace

QCoro::Task<> ProfileBloc::on(FetchUserProfile)
{
    emit(ProfileLoading{});
    const QString storedName = storedText(kUserName);
    // The stored name alone decides: without it a stored phone is not published, and a failed
    // fetch ends in ProfileError.
    const bool publishedStored = !storedName.isEmpty();
    if (publishedStored)
        emit(ProfileLoaded{{{"name", toStd(storedName)}, {"phone", toStd(storedText(kUserPhone))}}});
    auto reply = co_await request(this, fetchUser(&m_repository));
    if (reply.gone())
        co_return;
    if (reply.failed()) {
        qDebug().noquote() << "FetchUserProfile error: " + reply.failure();
        // When stored data is already on show, the failure is only logged, so the state stays
        // ProfileLoaded.
        if (!publishedStored)
            emit(ProfileError{QStringLiteral("فشل تحميل بيانات المستخدم")});
        co_return;
    }
    const nlohmann::json user = reply.take();
    // The mirror is refreshed without waiting; the state below does not depend on it.
    std::vector<std::pair<QString, nlohmann::json>> mirror;
    // A field the reply lacks is stored as empty text, replacing the earlier value.
    mirror.emplace_back(kUserName, toStd(textOf(user, "name")));
    mirror.emplace_back(kUserPhone, toStd(textOf(user, "phone")));
    CacheHelper::saveAll(std::move(mirror));
    emit(ProfileLoaded{user});
}

QCoro::Task<> ProfileBloc::on(UpdateUserProfile event)
{
    emit(ProfileLoading{});
    auto reply = co_await request(this, sendAndMirror(&m_repository, event.name, event.phone));
    if (reply.gone())
        co_return;
    if (reply.failed()) {
        qDebug().noquote() << "UpdateUserProfile error: " + reply.failure();
        emit(ProfileError{QStringLiteral("فشل تحديث البيانات، يرجى المحاولة لاحقاً")});
        co_return;
    }
    emit(ProfileActionSuccess{QStringLiteral("تم حفظ التعديلات بنجاح")});
    // The values were stored before the reply succeeded, so this fetch starts by publishing the
    // new name, not the old one.
    add(FetchUserProfile{});
}
