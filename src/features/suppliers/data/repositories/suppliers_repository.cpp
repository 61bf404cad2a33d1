#include "features/suppliers/data/repositories/suppliers_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"

#include <exception>


std::vector<SupplierModel> SuppliersRepository::readPage(const nlohmann::json &body)
{
    requireJsonObject(body, "the suppliers reply");
    const nlohmann::json &list = jsonDataOrSelf(body);
    std::vector<SupplierModel> suppliers;
    if (!list.is_array())
        return suppliers;
    suppliers.reserve(list.size());
    for (const nlohmann::json &element : list)
        suppliers.push_back(SupplierModel::fromJson(element));
    return suppliers;
}

QCoro::Task<std::vector<SupplierModel>> SuppliersRepository::getSuppliers(int page, QString search)
{
    ListPage<std::vector<SupplierModel>> read = co_await readSuppliers(page, std::move(search));
    std::vector<SupplierModel> rows = std::move(read.rows);
    co_return rows;
}

QCoro::Task<ListPage<std::vector<SupplierModel>>> SuppliersRepository::readSuppliers(int page, QString search)
{
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<std::vector<SupplierModel>> fetched;
    std::exception_ptr failure;
    try {
        QueryParameters query{{QStringLiteral("page"), page}, {QStringLiteral("per_page"), DatabaseHelper::pageSize}};
        if (!search.isEmpty())
            query.emplace_back(QStringLiteral("search"), search.toStdString());
        const QString address = ApiEndpoints::suppliers();
        const ApiResponse response = co_await m_client.get(address, query);
        fetched = readPage(response.data);
    } catch (const std::exception &) {
        // a failed request or an unreadable page: the cached page stands in for it
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // Only the unfiltered list replaces the table (its page 1) and gives rows their place. Its
        // page 1 is not cached once a page 1 sent after it has been; any other page, once a page 1
        // sent after it has been.
        const bool ownList = search.isEmpty();
        const QString key = QStringLiteral("suppliers");
        const bool current = ownList && page == 1 ? m_writeOrder.claim(key, ticket) : m_writeOrder.isCurrent(key, ticket);
        if (current)
            co_await DatabaseHelper::writeQuietly(db.saveSuppliers(
                *fetched, ownList && page == 1, CachedPage{ownList ? std::optional<int>(page) : std::nullopt, ticket.epoch}));
        ListPage<std::vector<SupplierModel>> result{std::move(*fetched), nullptr};
        co_return result;
    }
    std::vector<SupplierModel> cached = co_await db.getLocalSuppliers(page, search);
    ListPage<std::vector<SupplierModel>> result{std::move(cached), failure};
    co_return result;
}

QCoro::Task<SupplierModel> SuppliersRepository::getSupplierDetails(qint64 id)
{
    RecordRead<SupplierModel> read = co_await readSupplierDetails(id);
    SupplierModel supplier = std::move(read.value);
    co_return supplier;
}

QCoro::Task<RecordRead<SupplierModel>> SuppliersRepository::readSupplierDetails(qint64 id)
{
    const QString key = detailsCacheKey(id);
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::exception_ptr failure;
    std::optional<SupplierModel> fetched;
    nlohmann::json value;
    try {
        const QString address = ApiEndpoints::supplierById(id);
        // a long history is read with its invoices' lines and payments as text, so it fits
        ApiResponse response = co_await m_client.get(address, {}, &readAccountDetailsJson);
        value = jsonDataOrSelf(std::move(response.data));
        // anything but a map is no supplier (not one with id 0 and a zero balance)
        if (!value.is_object())
            throw JsonTypeError(std::string("the supplier reply is not a map but ") + value.type_name());
        fetched = SupplierModel::fromJson(value);
    } catch (...) {
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // a reply overtaken by a newer one of the same supplier is not cached
        if (m_writeOrder.claim(key, ticket))
            co_await DatabaseHelper::writeQuietly(db.saveReport(key, std::move(value), ticket.epoch));
        RecordRead<SupplierModel> fresh{std::move(*fetched), false};
        co_return fresh;
    }
    std::optional<nlohmann::json> cached;
    try {
        cached = co_await db.getLocalReport(key);
    } catch (const std::exception &) {
        // an unreadable cache tells the user less than the request's own failure
    }
    // an entry an older version stored that is not a map stands for nothing either
    if (!cached || !cached->is_object())
        std::rethrow_exception(failure);
    RecordRead<SupplierModel> saved{SupplierModel::fromJson(*cached), true};
    co_return saved;
}

QCoro::Task<void> SuppliersRepository::createSupplier(nlohmann::ordered_json body)
{
    const RequestBody request(std::move(body));
    const QString endpoint = ApiEndpoints::suppliers();
    co_await m_client.post(endpoint, request);
}

QCoro::Task<void> SuppliersRepository::updateSupplier(qint64 id, nlohmann::ordered_json body)
{
    const RequestBody request(std::move(body));
    const QString endpoint = ApiEndpoints::supplierById(id);
    co_await m_client.put(endpoint, request);
}

QCoro::Task<void> SuppliersRepository::deleteSupplier(qint64 id)
{
    const QString endpoint = ApiEndpoints::supplierById(id);
    co_await m_client.del(endpoint);
}
