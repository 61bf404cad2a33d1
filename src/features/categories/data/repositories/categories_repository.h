#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"
#include "features/categories/data/models/category_model.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <vector>

class DioClient;

// The categories of the shop: pages of ten from the back end, each written to the cache (page 1
// replaces the cached table); when the page cannot be had or read, the same page from the cache.
// Adding, renaming and deleting send one request each and let the client's failure through.
class CategoriesRepository
{
public:
    explicit CategoriesRepository(DioClient &client) : m_client(client) {}

    QCoro::Task<std::vector<CategoryModel>> getCategories(int page);
    // The same, with the back end's failure when the cache stood in (see `ListPage`).
    QCoro::Task<ListPage<std::vector<CategoryModel>>> readCategories(int page);
    // Every category, for the products' chips and the product form's chooser: the pages in turn
    // (each cached as getCategories does) until one short of a full page, one that brings no
    // category not seen yet, or, after the first, one the cache stood in for without rows.
    QCoro::Task<std::vector<CategoryModel>> getAllCategories();
    // The same, with the back end's failure when the cache stood in for any of the pages.
    QCoro::Task<ListPage<std::vector<CategoryModel>>> readAllCategories();
    QCoro::Task<void> addCategory(QString name);
    QCoro::Task<void> updateCategory(qint64 id, QString name);
    QCoro::Task<void> deleteCategory(qint64 id);

    // The categories of a reply body: "data" (or the body itself when "data" is null or absent),
    // an empty list when that is no list. Throws JsonTypeError for a body that is neither a map
    // nor null, or an element that is no category.
    static std::vector<CategoryModel> readPage(const nlohmann::json &body);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
