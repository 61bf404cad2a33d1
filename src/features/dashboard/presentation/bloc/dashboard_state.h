#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

enum class DashboardStatus { initial, loading, success, error };

// The shell's one state: the last dashboard data, the selected destination and the account flag
// of the last successful fetch. Fields are never cleared: data stays until newer data replaces it.
struct DashboardState
{
    DashboardStatus status = DashboardStatus::initial;
    std::optional<nlohmann::json> data;
    QString errorMessage;
    int tabIndex = 0;
    bool isActive = true;
    // The data is the copy saved on this device: the last fetch's request failed.
    bool fromCache = false;

    struct Changes
    {
        std::optional<DashboardStatus> status;
        std::optional<nlohmann::json> data;
        std::optional<QString> errorMessage;
        std::optional<int> tabIndex;
        std::optional<bool> isActive;
        std::optional<bool> fromCache;
    };
    // A copy with the given fields replaced; fields left out keep their value.
    DashboardState copyWith(const Changes &changes) const
    {
        DashboardState next = *this;
        if (changes.status)
            next.status = *changes.status;
        if (changes.data)
            next.data = *changes.data;
        if (changes.errorMessage)
            next.errorMessage = *changes.errorMessage;
        if (changes.tabIndex)
            next.tabIndex = *changes.tabIndex;
        if (changes.isActive)
            next.isActive = *changes.isActive;
        if (changes.fromCache)
            next.fromCache = *changes.fromCache;
        return next;
    }

    bool operator==(const DashboardState &) const = default;
};

// The starting state.
inline DashboardState DashboardInitial() { return DashboardState{}; }
