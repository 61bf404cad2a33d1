/*
 * Describes where signing in or out stands as one variant; success carries the token, failure the
 * text shown to the user.
 */
#pragma once

#include <QString>
#include <variant>

struct AuthInitial
{
    bool operator==(const AuthInitial &) const = default;
};

struct AuthLoading
{
    bool operator==(const AuthLoading &) const = default;
};

struct AuthSuccess
{
    QString token;
    bool operator==(const AuthSuccess &) const = default;
};

struct AuthFailure
{
    QString message;
    bool operator==(const AuthFailure &) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthSuccess, AuthFailure>;
