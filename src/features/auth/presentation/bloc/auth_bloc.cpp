#include "features/auth/presentation/bloc/auth_bloc.h"

#include "core/utils/app_exception.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/auth/data/repositories/auth_repository.h"

#include <QDebug>

AuthBloc::AuthBloc(AuthRepository &repository, QObject *parent)
    : Bloc(AuthInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> AuthBloc::mapEvent(AuthEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString AuthBloc::loginFailureMessage(const QString &failureText)
{
    const QString text = failureText.toLower();
    if (text.contains(QLatin1String("credentials")) || text.contains(QLatin1String("401")))
        return QStringLiteral("البريد الإلكتروني أو كلمة المرور غير صحيحة");
    if (text.contains(QLatin1String("connection")) || text.contains(QLatin1String("timeout")))
        return QStringLiteral("تأكد من اتصالك بالإنترنت أو أن السيرفر يعمل");
    return QStringLiteral("حدث خطأ في تسجيل الدخول");
}

QCoro::Task<> AuthBloc::on(LoginSubmitted event)
{
    QPointer<AuthBloc> self(this);
    emit(AuthLoading{});
    QString token;
    QString failure;
    bool failed = false;
    try {
        token = co_await m_repository.login(event.email, event.password);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failed)
        emit(AuthFailure{loginFailureMessage(failure)});
    else
        emit(AuthSuccess{token});
}

QCoro::Task<> AuthBloc::on(LogoutRequested)
{
    QPointer<AuthBloc> self(this);
    emit(AuthLoading{});
    try {
        co_await m_repository.logout();
    } catch (const std::exception &) {
        // Signing out locally does not depend on the back end hearing about it.
    }
    if (!self)
        co_return;
    bool cleared = true;
    try {
        co_await SecureStorageHelper::deleteToken();
        const bool preferencesCleared = co_await CacheHelper::clearAll();
        cleared = preferencesCleared;
    } catch (const std::exception &e) {
        cleared = false;
        qDebug("sign-out: local data could not be removed: %s", e.what());
    }
    if (!self)
        co_return;
    if (cleared)
        emit(AuthInitial{});
    else
        emit(AuthFailure{QStringLiteral("تعذر تسجيل الخروج، يرجى المحاولة مرة أخرى")});
}
