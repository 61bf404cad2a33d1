#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"
#include "features/customers/data/models/customer_model.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <vector>

class DioClient;

// The shop's customers on the back end, with the local cache as the stand-in when a page or a
// customer cannot be had: pages of ten with a search text (always sent, also empty), one customer
// with its invoices, and adding, changing and deleting one.
class CustomersRepository
{
public:
    explicit CustomersRepository(DioClient &client) : m_client(client) {}

    // The report cache key of one customer's details.
    static QString detailsCacheKey(qint64 id) { return QStringLiteral("customer_details_") + QString::number(id); }

    // Page `page` (from 1), in the order received. Each fetched page is written to the cache (page 1
    // without a search replaces the cached table; a failed write is only logged). When the request
    // fails or its reply cannot be read, the same page comes from the cache; only a failing cache
    // read reaches the caller.
    QCoro::Task<std::vector<CustomerModel>> getCustomers(int page, QString search);
    // The same, with the back end's failure when the cache stood in (see `ListPage`).
    QCoro::Task<ListPage<std::vector<CustomerModel>>> readCustomers(int page, QString search);
    // One customer with its invoices. A reply is cached only after it was read; when the request
    // fails or the reply cannot be read, the cached customer answers, and with none cached the
    // failure itself reaches the caller.
    QCoro::Task<CustomerModel> getCustomerDetails(qint64 id);
    // The same, saying whether the cached customer stood in for the back end's.
    QCoro::Task<RecordRead<CustomerModel>> readCustomerDetails(qint64 id);

    // The back end's answer is not read; failures reach the caller as they came.
    QCoro::Task<void> addCustomer(QString name, QString phone, QString address);
    QCoro::Task<void> updateCustomer(qint64 id, QString name, QString phone, QString address);
    QCoro::Task<void> deleteCustomer(qint64 id);

    // The customers of a list reply: "data", or the body itself when "data" is missing or null; no
    // list there is an empty page. Throws JsonTypeError for a body that is not a map and for an
    // element that cannot be read as a customer.
    static std::vector<CustomerModel> readPage(const nlohmann::json &body);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
