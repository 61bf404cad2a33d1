/*
 * Turns sign-in and sign-out events into states for the screens that listen. Each handler emits
 * AuthLoading first, awaits its work through request(), and ends without a further state when the
 * reply is gone. Signing in ends in AuthSuccess or AuthFailure. Signing out asks the repository
 * and then clears the local data itself, so its final state depends on that clearing alone.
 */
#include "features/auth/presentation/bloc/auth_bloc.h"

#include "core/utils/app_exception.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/auth/data/repositories/auth_repository.h"

#include "kit/bloc/request.h"

#include <QDebug>

AuthBloc::AuthBloc(AuthRepository &repository, QObject *parent)
    : Bloc(AuthInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> AuthBloc::mapEvent(AuthEvent event)
{
    // The alternative held picks the on() overload, so a new event type needs its own overload
    // before this compiles.
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString AuthBloc::loginFailureMessage(const QString &failureText)
{
    // The order of the tests matters: "401: connection closed" holds fragments of both groups and
    // gets the wrong-credentials message.
    const QString text = failureText.toLower();
    if (text.contains(QLatin1String("credentials")) || text.contains(QLatin1String("401")))
        return QStringLiteral("البريد الإلكتروني أو كلمة المرور غير صحيحة");
    if (text.contains(QLatin1String("connection")) || text.contains(QLatin1String("timeout")))
        return QStringLiteral("تأكد من اتصالك بالإنترنت أو أن السيرفر يعمل");
    return QStringLiteral("حدث خطأ في تسجيل الدخول");
}

QCoro::Task<> AuthBloc::on(LoginSubmitted event)
{
    emit(AuthLoading{});
    auto reply = co_await request(this, m_repository.login(event.email, event.password));
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(AuthFailure{loginFailureMessage(reply.failure())});
    else
        emit(AuthSuccess{reply.take()});
}

namespace {
// The token and the preferences leave this device; false or a failure when they could not.
QCoro::Task<bool> clearLocalData()
{
    co_await SecureStorageHelper::deleteToken();
    const bool cleared = co_await CacheHelper::clearAll();
    co_return cleared;
}
} // namespace

QCoro::Task<> AuthBloc::on(LogoutRequested)
{
    emit(AuthLoading{});
    // signing out locally does not depend on the back end hearing about it
    const auto loggedOut = co_await request(this, m_repository.logout());
    // Only a gone reply stops here; a failed request goes on to the clearing below.
    if (loggedOut.gone())
        co_return;
    auto cleared = co_await request(this, clearLocalData());
    if (cleared.gone())
        co_return;
    // Only a thrown failure has text to log; a plain false from clearAll() goes unlogged but still
    // ends in AuthFailure.
    if (cleared.failed())
        qDebug("sign-out: local data could not be removed: %s", qUtf8Printable(cleared.failure()));
    if (cleared.succeeded() && cleared.value())
        emit(AuthInitial{});
    else
        emit(AuthFailure{QStringLiteral("تعذر تسجيل الخروج، يرجى المحاولة مرة أخرى")});
}
