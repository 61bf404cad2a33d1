/*
 * Carries what a screen can ask of the sign-in bloc, as one comparable variant.
 */
#pragma once

#include <QString>
#include <variant>

struct LoginSubmitted
{
    QString email;
    QString password;
    bool operator==(const LoginSubmitted &) const = default;
};

struct LogoutRequested
{
    bool operator==(const LogoutRequested &) const = default;
};

using AuthEvent = std::variant<LoginSubmitted, LogoutRequested>;
