#pragma once

#include <variant>

struct FetchDashboardData
{
    bool operator==(const FetchDashboardData &) const = default;
};

// The navigation destination chosen (the shell gives the meaning of the index).
struct TabChangedEvent
{
    int index = 0;
    bool operator==(const TabChangedEvent &) const = default;
};

using DashboardEvent = std::variant<FetchDashboardData, TabChangedEvent>;
