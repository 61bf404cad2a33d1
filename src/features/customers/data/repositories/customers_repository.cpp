#include "features/customers/data/repositories/customers_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_type_error.h"

#include <exception>


std::vector<CustomerModel> CustomersRepository::readPage(const nlohmann::json &body)
{
    requireJsonObject(body, "the customers reply");
    const nlohmann::json &list = jsonDataOrSelf(body);
    std::vector<CustomerModel> customers;
    if (!list.is_array())
        return customers;
    customers.reserve(list.size());
    for (const nlohmann::json &element : list)
        customers.push_back(CustomerModel::fromJson(element));
    return customers;
}

QCoro::Task<std::vector<CustomerModel>> CustomersRepository::getCustomers(int page, QString search)
{
    ListPage<std::vector<CustomerModel>> read = co_await readCustomers(page, std::move(search));
    std::vector<CustomerModel> rows = std::move(read.rows);
    co_return rows;
}

QCoro::Task<ListPage<std::vector<CustomerModel>>> CustomersRepository::readCustomers(int page, QString search)
{
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<std::vector<CustomerModel>> fetched;
    std::exception_ptr failure;
    try {
        const QueryParameters query{{QStringLiteral("page"), page},
                                    {QStringLiteral("per_page"), DatabaseHelper::pageSize},
                                    {QStringLiteral("search"), search.toStdString()}};
        const QString address = ApiEndpoints::customers();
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
        // sent after it has been. A
        // failed cache write must not hide what the back end sent.
        const bool ownList = search.isEmpty();
        const QString key = QStringLiteral("customers");
        const bool current = ownList && page == 1 ? m_writeOrder.claim(key, ticket) : m_writeOrder.isCurrent(key, ticket);
        if (current)
            co_await DatabaseHelper::writeQuietly(db.saveCustomers(
                *fetched, ownList && page == 1, CachedPage{ownList ? std::optional<int>(page) : std::nullopt, ticket.epoch}));
        ListPage<std::vector<CustomerModel>> result{std::move(*fetched), nullptr};
        co_return result;
    }
    std::vector<CustomerModel> cached = co_await db.getLocalCustomers(page, search);
    ListPage<std::vector<CustomerModel>> result{std::move(cached), failure};
    co_return result;
}

QCoro::Task<CustomerModel> CustomersRepository::getCustomerDetails(qint64 id)
{
    RecordRead<CustomerModel> read = co_await readCustomerDetails(id);
    CustomerModel customer = std::move(read.value);
    co_return customer;
}

QCoro::Task<RecordRead<CustomerModel>> CustomersRepository::readCustomerDetails(qint64 id)
{
    const QString key = detailsCacheKey(id);
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::exception_ptr failure;
    std::optional<CustomerModel> fetched;
    nlohmann::json value;
    try {
        const QString address = ApiEndpoints::customerById(id);
        // a long history is read with its invoices' lines and payments as text, so it fits
        ApiResponse response = co_await m_client.get(address, {}, &readAccountDetailsJson);
        value = jsonDataOrSelf(std::move(response.data));
        // read first: a reply that cannot be read never replaces a good cached customer
        fetched = CustomerModel::fromJson(value);
    } catch (...) {
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // a reply overtaken by a newer one of the same customer is not cached
        if (m_writeOrder.claim(key, ticket))
            co_await DatabaseHelper::writeQuietly(db.saveReport(key, std::move(value), ticket.epoch));
        RecordRead<CustomerModel> fresh{std::move(*fetched), false};
        co_return fresh;
    }
    std::optional<nlohmann::json> cached;
    try {
        cached = co_await db.getLocalReport(key);
    } catch (const std::exception &) {
        // an unreadable cache tells the user less than the request's own failure
    }
    if (!cached)
        std::rethrow_exception(failure);
    RecordRead<CustomerModel> saved{CustomerModel::fromJson(*cached), true};
    co_return saved;
}

QCoro::Task<void> CustomersRepository::addCustomer(QString name, QString phone, QString address)
{
    const RequestBody body(nlohmann::ordered_json{{"name", name.toStdString()},
                                          {"phone", phone.toStdString()},
                                          {"address", address.toStdString()}});
    const QString endpoint = ApiEndpoints::customers();
    co_await m_client.post(endpoint, body);
}

QCoro::Task<void> CustomersRepository::updateCustomer(qint64 id, QString name, QString phone, QString address)
{
    const RequestBody body(nlohmann::ordered_json{{"name", name.toStdString()},
                                          {"phone", phone.toStdString()},
                                          {"address", address.toStdString()}});
    const QString endpoint = ApiEndpoints::customerById(id);
    co_await m_client.put(endpoint, body);
}

QCoro::Task<void> CustomersRepository::deleteCustomer(qint64 id)
{
    const QString endpoint = ApiEndpoints::customerById(id);
    co_await m_client.del(endpoint);
}
