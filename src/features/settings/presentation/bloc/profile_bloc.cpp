#include "features/settings/presentation/bloc/profile_bloc.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "features/settings/data/repositories/profile_repository.h"

#include <QDebug>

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
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

nlohmann::json ProfileBloc::userOf(const nlohmann::json &body)
{
    if (!body.is_object())
        throw JsonTypeError("the profile reply is not a map");
    const nlohmann::json &data = innerOrSelf(body, "data");
    if (!data.is_object())
        throw JsonTypeError("the profile's \"data\" is not a map");
    const nlohmann::json &user = innerOrSelf(data, "user");
    if (!user.is_object())
        throw JsonTypeError("the profile's \"user\" is not a map");
    return user;
}

QCoro::Task<> ProfileBloc::on(FetchUserProfile)
{
    QPointer<ProfileBloc> self(this);
    emit(ProfileLoading{});
    const QString storedName = storedText(kUserName);
    const bool publishedStored = !storedName.isEmpty();
    if (publishedStored)
        emit(ProfileLoaded{{{"name", toStd(storedName)}, {"phone", toStd(storedText(kUserPhone))}}});

    bool failed = false;
    QString failure;
    nlohmann::json user;
    try {
        const nlohmann::json body = co_await m_repository.getUserProfile();
        user = userOf(body);
    } catch (const std::exception &e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failed) {
        qDebug().noquote() << "FetchUserProfile error: " + failure;
        if (!publishedStored)
            emit(ProfileError{QStringLiteral("فشل تحميل بيانات المستخدم")});
        co_return;
    }
    // The mirror is refreshed without waiting; the state below does not depend on it.
    CacheHelper::saveData(kUserName, toStd(textOf(user, "name")));
    CacheHelper::saveData(kUserPhone, toStd(textOf(user, "phone")));
    emit(ProfileLoaded{user});
}

QCoro::Task<> ProfileBloc::on(UpdateUserProfile event)
{
    QPointer<ProfileBloc> self(this);
    emit(ProfileLoading{});
    bool failed = false;
    QString failure;
    try {
        co_await m_repository.updateUserProfile(event.name, event.phone);
        const nlohmann::json name = toStd(event.name);
        const nlohmann::json phone = toStd(event.phone);
        const bool nameSaved = co_await CacheHelper::saveData(kUserName, name);
        const bool phoneSaved = co_await CacheHelper::saveData(kUserPhone, phone);
        if (!nameSaved || !phoneSaved)
            throw std::runtime_error("the profile could not be stored on this device");
    } catch (const std::exception &e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failed) {
        qDebug().noquote() << "UpdateUserProfile error: " + failure;
        emit(ProfileError{QStringLiteral("فشل تحديث البيانات، يرجى المحاولة لاحقاً")});
        co_return;
    }
    emit(ProfileActionSuccess{QStringLiteral("تم حفظ التعديلات بنجاح")});
    add(FetchUserProfile{});
}
