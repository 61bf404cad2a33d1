#pragma once

#include "features/settings/presentation/bloc/profile_event.h"
#include "features/settings/presentation/bloc/profile_state.h"
#include "kit/bloc/bloc.h"

class ProfileRepository;

// The user's profile, application-wide: the root provides one instance to every screen, so the
// dashboard's greeting and the basic-information screen share it. The name and phone are mirrored
// in the preferences store so they show at once and without a connection.
class ProfileBloc : public Bloc<ProfileEvent, ProfileState>
{
    Q_OBJECT
public:
    explicit ProfileBloc(ProfileRepository &repository, QObject *parent = nullptr);

    // The user object of a profile reply: "data" (or the body), then its "user" (or itself).
    // Throws JsonTypeError when the body or the result is not a map.
    static nlohmann::json userOf(const nlohmann::json &body);

protected:
    QCoro::Task<> mapEvent(ProfileEvent event) override;

private:
    QCoro::Task<> on(FetchUserProfile event);
    QCoro::Task<> on(UpdateUserProfile event);

    ProfileRepository &m_repository;
};
