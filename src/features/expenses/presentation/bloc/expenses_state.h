#pragma once

#include "kit/bloc/paged_list.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <variant>

struct ExpensesInitial
{
    bool operator==(const ExpensesInitial &) const = default;
};

struct ExpensesLoading
{
    bool operator==(const ExpensesLoading &) const = default;
};

// Every item loaded since the last first page, in arrival order: the back end's maps online, the
// cache rows offline.
struct ExpensesLoaded
{
    PagedItems<nlohmann::json> expenses;
    int currentPage = 1;                   // the last page loaded
    bool hasMore = false;                  // more pages may follow
    std::optional<QString> loadMoreError;  // a failed next page's message
    // How many expenses the books hold, as page 1's reply said; nothing when it did not say
    // (or the cache answered): a sum of the rows then covers those rows only.
    std::optional<qint64> totalCount;
    bool fromCache = false;  // some of the rows are the copy saved on this device, not the back end's

    // The error is always replaced by what `error` yields (nothing clears it); an omitted list or
    // page stays as it is, and so do the count and the cache mark.
    ExpensesLoaded copyWith(bool more, const std::function<std::optional<QString>()> &error,
                            std::optional<PagedItems<nlohmann::json>> newExpenses = std::nullopt,
                            std::optional<int> page = std::nullopt) const
    {
        return ExpensesLoaded{newExpenses ? std::move(*newExpenses) : expenses, page.value_or(currentPage), more,
                              error(), totalCount, fromCache};
    }

    bool operator==(const ExpensesLoaded &) const = default;
};

struct ExpensesError
{
    QString message;
    bool operator==(const ExpensesError &) const = default;
};

struct ExpenseActionSuccess
{
    QString message;
    bool operator==(const ExpenseActionSuccess &) const = default;
};

using ExpensesState = std::variant<ExpensesInitial, ExpensesLoading, ExpensesLoaded, ExpensesError, ExpenseActionSuccess>;
