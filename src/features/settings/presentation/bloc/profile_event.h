#pragma once

#include <QString>
#include <variant>

struct FetchUserProfile
{
    bool operator==(const FetchUserProfile &) const = default;
};

// The screen hands both texts over trimmed.
struct UpdateUserProfile
{
    QString name;
    QString phone;
    bool operator==(const UpdateUserProfile &) const = default;
};

using ProfileEvent = std::variant<FetchUserProfile, UpdateUserProfile>;
