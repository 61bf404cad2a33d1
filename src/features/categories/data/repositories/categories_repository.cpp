#include "features/categories/data/repositories/categories_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"

#include <QSet>

#include <optional>

std::vector<CategoryModel> CategoriesRepository::readPage(const nlohmann::json &body)
{
    if (!body.is_object() && !body.is_null())
        throw JsonTypeError("the categories reply is neither a map nor empty");
    const nlohmann::json *data = body.is_null() ? nullptr : jsonField(body, "data");
    const nlohmann::json &list = data ? *data : body;
    std::vector<CategoryModel> categories;
    if (!list.is_array())
        return categories;
    categories.reserve(list.size());
    for (const nlohmann::json &element : list)
        categories.push_back(CategoryModel::fromJson(element));
    return categories;
}

QCoro::Task<std::vector<CategoryModel>> CategoriesRepository::getCategories(int page)
{
    ListPage<std::vector<CategoryModel>> read = co_await readCategories(page);
    std::vector<CategoryModel> categories = std::move(read.rows);
    co_return categories;
}

QCoro::Task<ListPage<std::vector<CategoryModel>>> CategoriesRepository::readCategories(int page)
{
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<std::vector<CategoryModel>> fetched;
    std::exception_ptr failure;
    try {
        const QueryParameters query{{QStringLiteral("page"), page},
                                    {QStringLiteral("per_page"), DatabaseHelper::pageSize}};
        const QString address = ApiEndpoints::categories();
        const ApiResponse response = co_await m_client.get(address, query);
        fetched = readPage(response.data);
    } catch (const std::exception &) {
        // a failed request or an unreadable page: the cached page stands in for it
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // a reply overtaken by a newer page 1 is not cached; a failed cache write must not hide
        // what the back end sent
        const QString key = QStringLiteral("categories");
        if (page == 1 ? m_writeOrder.claim(key, ticket) : m_writeOrder.isCurrent(key, ticket))
            co_await DatabaseHelper::writeQuietly(db.saveCategories(*fetched, page == 1, CachedPage{page, ticket.epoch}));
        ListPage<std::vector<CategoryModel>> result{std::move(*fetched), nullptr};
        co_return result;
    }
    std::vector<CategoryModel> cached = co_await db.getLocalCategories(page);
    ListPage<std::vector<CategoryModel>> result{std::move(cached), failure};
    co_return result;
}

QCoro::Task<std::vector<CategoryModel>> CategoriesRepository::getAllCategories()
{
    ListPage<std::vector<CategoryModel>> read = co_await readAllCategories();
    std::vector<CategoryModel> all = std::move(read.rows);
    co_return all;
}

QCoro::Task<ListPage<std::vector<CategoryModel>>> CategoriesRepository::readAllCategories()
{
    // far beyond a shop's categories; only a back end that makes up new ones on every page gets here
    constexpr int pageLimit = 1000;
    ListPage<std::vector<CategoryModel>> all;
    QSet<qint64> seen;
    for (int page = 1; page <= pageLimit; ++page) {
        ListPage<std::vector<CategoryModel>> read = co_await readCategories(page);
        if (read.fromCache() && !all.failure)
            all.failure = read.failure;
        if (page > 1 && read.missing())
            break;  // offline, and the cache holds no more: what was had stands
        bool added = false;
        for (CategoryModel &category : read.rows) {
            if (seen.contains(category.id))
                continue;
            seen.insert(category.id);
            all.rows.push_back(std::move(category));
            added = true;
        }
        // a short page ends the list; a page of nothing new is a back end that ignores the page
        if (int(read.rows.size()) < DatabaseHelper::pageSize || !added)
            break;
    }
    co_return all;
}

QCoro::Task<void> CategoriesRepository::addCategory(QString name)
{
    const RequestBody body = nlohmann::ordered_json{{"name", toStd(name)}};
    const QString address = ApiEndpoints::categories();
    co_await m_client.post(address, body);
}

QCoro::Task<void> CategoriesRepository::updateCategory(qint64 id, QString name)
{
    const RequestBody body = nlohmann::ordered_json{{"name", toStd(name)}};
    const QString address = ApiEndpoints::categoryById(id);
    co_await m_client.put(address, body);
}

QCoro::Task<void> CategoriesRepository::deleteCategory(qint64 id)
{
    const QString address = ApiEndpoints::categoryById(id);
    co_await m_client.del(address);
}
