/*
 * The states a category screen draws itself from, held one at a time in a variant. A load passes
 * through loading to loaded or error, while an add, rename or delete ends in an action success or
 * failure that carries the text to show.
 */
#pragma once

#include "features/categories/data/models/category_model.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

struct CategoriesInitial
{
    bool operator==(const CategoriesInitial &) const = default;
};

struct CategoriesLoading
{
    bool operator==(const CategoriesLoading &) const = default;
};

struct CategoriesLoaded
{
    std::vector<CategoryModel> categories;
    int currentPage = 1;
    bool hasMore = false;
    bool isLoadingMore = false;
    bool fromCache = false;  // some rows are the copy saved on this device, not the back end's

    // An omitted argument keeps the present value, and an empty vector that is passed does replace
    // the rows. fromCache has no parameter and is carried over, so a caller that needs another
    // value sets it on the copy.
    CategoriesLoaded copyWith(bool newIsLoadingMore, std::optional<std::vector<CategoryModel>> newCategories = {},
                              std::optional<int> newCurrentPage = {}, std::optional<bool> newHasMore = {}) const
    {
        CategoriesLoaded copy = *this;
        copy.isLoadingMore = newIsLoadingMore;
        if (newCategories)
            copy.categories = std::move(*newCategories);
        if (newCurrentPage)
            copy.currentPage = *newCurrentPage;
        if (newHasMore)
            copy.hasMore = *newHasMore;
        return copy;
    }

    bool operator==(const CategoriesLoaded &) const = default;
};

struct CategoriesError
{
    QString message;
    bool operator==(const CategoriesError &) const = default;
};

struct CategoryActionSuccess
{
    QString message;
    bool operator==(const CategoryActionSuccess &) const = default;
};

struct CategoryActionFailure
{
    QString message;
    bool operator==(const CategoryActionFailure &) const = default;
};

using CategoriesState = std::variant<CategoriesInitial, CategoriesLoading, CategoriesLoaded, CategoriesError,
                                     CategoryActionSuccess, CategoryActionFailure>;
