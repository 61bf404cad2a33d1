#pragma once

#include "features/categories/data/models/category_model.h"
#include "kit/bloc/paged_list.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One product map, shared by the states and views that hold it. Compares by value.
class ProductRef
{
public:
    ProductRef() : m_map(empty()) {}
    explicit ProductRef(nlohmann::json map) : m_map(std::make_shared<const nlohmann::json>(std::move(map))) {}

    const nlohmann::json &map() const { return *m_map; }
    const nlohmann::json &operator*() const { return *m_map; }
    const nlohmann::json *operator->() const { return m_map.get(); }

    bool operator==(const ProductRef &other) const { return m_map == other.m_map || *m_map == *other.m_map; }

private:
    static const std::shared_ptr<const nlohmann::json> &empty()
    {
        static const auto map = std::make_shared<const nlohmann::json>(nlohmann::json::object());
        return map;
    }

    std::shared_ptr<const nlohmann::json> m_map;
};

// The products loaded so far, shared by the state holder, its states and the screen: a page
// appended costs its own rows, not a copy of every product's pointer (and its count) at each step.
using ProductList = PagedItems<ProductRef>;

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
    ProductList products;
    std::vector<CategoryModel> categories;
    qint64 selectedCategoryId = 0;
    int currentPage = 1;
    bool hasMore = false;
    std::optional<QString> loadMoreError;
    bool fromCache = false;  // some rows (or the categories) are the copy saved on this device

    // The categories, the selected category and fromCache are carried over; loadMoreError is not.
    ProductsLoaded copyWith(bool newHasMore, std::optional<ProductList> newProducts = std::nullopt,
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
