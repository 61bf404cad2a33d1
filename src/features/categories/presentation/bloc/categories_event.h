/*
 * The requests a category screen can make of its bloc, as plain values gathered in one variant.
 */
#pragma once

#include <QString>
#include <variant>

struct LoadCategories
{
    bool operator==(const LoadCategories &) const = default;
};

/* Carries no page number: the bloc takes the next page from its own paging record. */
struct LoadMoreCategories
{
    bool operator==(const LoadMoreCategories &) const = default;
};

struct AddCategory
{
    QString name;
    bool operator==(const AddCategory &) const = default;
};

struct UpdateCategory
{
    qint64 id = 0;
    QString name;
    bool operator==(const UpdateCategory &) const = default;
};

struct DeleteCategory
{
    qint64 id = 0;
    bool operator==(const DeleteCategory &) const = default;
};

using CategoriesEvent = std::variant<LoadCategories, LoadMoreCategories, AddCategory, UpdateCategory, DeleteCategory>;
