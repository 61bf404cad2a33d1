#include "features/invoices/data/repositories/invoices_repository.h"

#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_type_error.h"

#include <exception>
#include <optional>

std::vector<InvoiceModel> InvoicesRepository::readPage(const nlohmann::json &body)
{
    requireJsonObject(body, "the invoices reply");
    const nlohmann::json &list = jsonDataOrSelf(body);
    // a map without a list is no page: taken as an empty one, page 1 would wipe the cached type
    if (!list.is_array())
        throw JsonTypeError("the invoices reply holds no list");
    std::vector<InvoiceModel> invoices;
    invoices.reserve(list.size());
    for (const nlohmann::json &element : list)
        invoices.push_back(InvoiceModel::fromJson(element));
    return invoices;
}

QCoro::Task<std::vector<InvoiceModel>> InvoicesRepository::getInvoices(int page, QString status, QString type)
{
    ListPage<std::vector<InvoiceModel>> read = co_await readInvoices(page, std::move(status), std::move(type));
    std::vector<InvoiceModel> invoices = std::move(read.rows);
    co_return invoices;
}

QCoro::Task<ListPage<std::vector<InvoiceModel>>> InvoicesRepository::readInvoices(int page, QString status, QString type)
{
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::optional<std::vector<InvoiceModel>> fetched;
    std::exception_ptr failure;
    try {
        QueryParameters query{{QStringLiteral("page"), page},
                              {QStringLiteral("per_page"), DatabaseHelper::pageSize},
                              {QStringLiteral("type"), type.toStdString()}};
        if (status != InvoiceModel::filterAll)
            query.emplace_back(QStringLiteral("status"), status.toStdString());
        const QString address = ApiEndpoints::invoices();
        const ApiResponse response = co_await m_client.get(address, query);
        fetched = readPage(response.data);
    } catch (const std::exception &) {
        // a failed request or an unreadable page: the cached page stands in for it
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // page 1 replaces the cached rows of its type whatever their status, so replies of one
        // type are ordered together; a reply overtaken by a newer page 1 is not cached
        const bool current = page == 1 ? m_writeOrder.claim(type, ticket) : m_writeOrder.isCurrent(type, ticket);
        // a failed cache write must not hide what the back end sent
        if (current)
            co_await DatabaseHelper::writeQuietly(db.saveInvoices(*fetched, page == 1, type, CachedPage{page, ticket.epoch}));
        ListPage<std::vector<InvoiceModel>> result{std::move(*fetched), nullptr};
        co_return result;
    }
    std::vector<InvoiceModel> cached = co_await db.getLocalInvoices(page, status, type);
    ListPage<std::vector<InvoiceModel>> result{std::move(cached), failure};
    co_return result;
}

QCoro::Task<InvoiceModel> InvoicesRepository::getInvoiceDetails(qint64 id)
{
    Details details = co_await readInvoiceDetails(id);
    co_return std::move(details.invoice);
}

QCoro::Task<InvoicesRepository::Details> InvoicesRepository::readInvoiceDetails(qint64 id)
{
    const QString key = detailsCacheKey(id);
    const CacheWriteOrder::Ticket ticket = m_writeOrder.take();
    std::exception_ptr failure;
    std::optional<InvoiceModel> fetched;
    nlohmann::json value;
    try {
        const QString address = ApiEndpoints::invoiceDetails(id);
        ApiResponse response = co_await m_client.get(address);
        value = jsonDataOrSelf(std::move(response.data));
        requireJsonObject(value, "the invoice reply");
        // read first: a reply that cannot be read never replaces a good cached invoice
        fetched = InvoiceModel::fromJson(value);
    } catch (...) {
        failure = std::current_exception();
    }
    DatabaseHelper &db = DatabaseHelper::instance();
    if (fetched) {
        // a reply overtaken by a newer one of the same invoice is not cached
        if (m_writeOrder.claim(key, ticket))
            co_await DatabaseHelper::writeQuietly(db.saveReport(key, std::move(value), ticket.epoch));
        Details details{std::move(*fetched), false};
        co_return details;
    }
    // a failing cache read goes on in place of the request's failure
    const std::optional<nlohmann::json> cached = co_await db.getLocalReport(key);
    if (!cached)
        std::rethrow_exception(failure);
    requireJsonObject(*cached, "the cached invoice");
    Details details{InvoiceModel::fromJson(*cached), true};
    co_return details;
}

QCoro::Task<void> InvoicesRepository::createInvoice(nlohmann::ordered_json body)
{
    const RequestBody data(std::move(body));
    const QString endpoint = ApiEndpoints::invoices();
    co_await m_client.post(endpoint, data);
}

QCoro::Task<void> InvoicesRepository::updateInvoice(qint64 id, nlohmann::ordered_json body)
{
    const RequestBody data(std::move(body));
    const QString endpoint = ApiEndpoints::invoiceById(id);
    co_await m_client.put(endpoint, data);
}

QCoro::Task<void> InvoicesRepository::deleteInvoice(qint64 id)
{
    const QString endpoint = ApiEndpoints::invoiceById(id);
    co_await m_client.del(endpoint);
}
