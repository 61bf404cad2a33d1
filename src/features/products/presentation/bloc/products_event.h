/*
 * Carries what the product screens ask of ProductsBloc as plain value types gathered in one
 * variant, so a single entry point takes loading, paging, filtering and saving, and the type held
 * picks the handler.
 */
#pragma once

#include <QString>
#include <optional>
#include <variant>

struct LoadProducts
{
    QString search;
    std::optional<qint64> inStock;  // 1: in stock, 0: out of stock, none: all
    bool operator==(const LoadProducts &) const = default;
};

struct LoadMoreProducts
{
    bool operator==(const LoadMoreProducts &) const = default;
};

struct FilterProductsByCategory
{
    qint64 categoryId = 0;  // 0: every category
    bool operator==(const FilterProductsByCategory &) const = default;
};

// What the product form sends; the picture file takes no part in the comparison.
struct ProductInput
{
    QString name;
    std::optional<qint64> categoryId;
    QString buyPrice;
    QString sellPrice;
    QString quantity;
    QString description;
    // Set when a picture was picked during this visit to the form; none otherwise, also while
    // editing a product that already has one.
    std::optional<QString> imagePath;

    bool operator==(const ProductInput &other) const
    {
        return name == other.name && categoryId == other.categoryId && buyPrice == other.buyPrice
               && sellPrice == other.sellPrice && quantity == other.quantity && description == other.description;
    }
};

struct SubmitAddProduct
{
    ProductInput input;
    bool operator==(const SubmitAddProduct &) const = default;
};

struct UpdateProduct
{
    // The form sends 0 here when the product's map yields no id.
    qint64 id = 0;
    ProductInput input;
    bool operator==(const UpdateProduct &) const = default;
};

struct DeleteProduct
{
    qint64 id = 0;
    bool operator==(const DeleteProduct &) const = default;
};

using ProductsEvent = std::variant<LoadProducts, LoadMoreProducts, FilterProductsByCategory, SubmitAddProduct,
                                   UpdateProduct, DeleteProduct>;
