#pragma once

#include "features/categories/data/models/category_model.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <variant>
#include <vector>

struct ProductsInitial
{
    bool operator==(const ProductsInitial &) const = default;
};

struct ProductsLoading
{
    bool operator==(const ProductsLoading &) const = default;
};

struct ProductsLoaded
{
    std::vector<nlohmann::json> products;
    std::vector<CategoryModel> categories;
    qint64 selectedCategoryId = 0;
    int currentPage = 1;
    bool hasMore = false;
    std::optional<QString> loadMoreError;

    // The categories and the selected category are carried over; loadMoreError is not.
    ProductsLoaded copyWith(bool newHasMore, std::optional<std::vector<nlohmann::json>> newProducts = std::nullopt,
                            std::optional<int> newCurrentPage = std::nullopt,
                            std::optional<QString> newLoadMoreError = std::nullopt) const
    {
        ProductsLoaded copy = *this;
        copy.hasMore = newHasMore;
        if (newProducts)
            copy.products = std::move(*newProducts);
        if (newCurrentPage)
            copy.currentPage = *newCurrentPage;
        copy.loadMoreError = std::move(newLoadMoreError);
        return copy;
    }

    bool operator==(const ProductsLoaded &) const = default;
};

struct ProductsError
{
    QString message;
    bool operator==(const ProductsError &) const = default;
};

struct ProductAddLoading
{
    bool operator==(const ProductAddLoading &) const = default;
};

struct ProductAddSuccess
{
    bool operator==(const ProductAddSuccess &) const = default;
};

struct ProductDeleteSuccess
{
    bool operator==(const ProductDeleteSuccess &) const = default;
};

using ProductsState = std::variant<ProductsInitial, ProductsLoading, ProductsLoaded, ProductsError, ProductAddLoading,
                                   ProductAddSuccess, ProductDeleteSuccess>;
