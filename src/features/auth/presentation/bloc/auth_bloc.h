#pragma once

#include "features/auth/presentation/bloc/auth_event.h"
#include "features/auth/presentation/bloc/auth_state.h"
#include "kit/bloc/bloc.h"

class AuthRepository;

// Signing in and out, application-wide: the root provides one instance to every screen.
class AuthBloc : public Bloc<AuthEvent, AuthState>
{
    Q_OBJECT
public:
    explicit AuthBloc(AuthRepository &repository, QObject *parent = nullptr);

    // The message shown for a failed sign-in, chosen by fragments of the failure's text.
    static QString loginFailureMessage(const QString &failureText);

protected:
    QCoro::Task<> mapEvent(AuthEvent event) override;

private:
    QCoro::Task<> on(LoginSubmitted event);
    QCoro::Task<> on(LogoutRequested event);

    AuthRepository &m_repository;
};
