/*
 * Defines the profile's states as plain values compared by content; the variant holds exactly one
 * at a time.
 */
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <variant>

struct ProfileInitial
{
    bool operator==(const ProfileInitial &) const = default;
};

struct ProfileLoading
{
    bool operator==(const ProfileLoading &) const = default;
};

// The back end's user object as received, or {"name", "phone"} from the preferences store.
struct ProfileLoaded
{
    // Defaults to an empty map instead of JSON null, so lookups by key still work.
    nlohmann::json user = nlohmann::json::object();
    bool operator==(const ProfileLoaded &) const = default;
};

struct ProfileError
{
    QString message;
    bool operator==(const ProfileError &) const = default;
};

// Holds no user data; ProfileBloc queues a fetch after it.
struct ProfileActionSuccess
{
    QString message;
    bool operator==(const ProfileActionSuccess &) const = default;
};

using ProfileState = std::variant<ProfileInitial, ProfileLoading, ProfileLoaded, ProfileError, ProfileActionSuccess>;
