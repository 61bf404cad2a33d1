#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"
#include "features/invoices/data/models/invoice_model.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <vector>

class DioClient;

// The shop's invoices on the back end, with the local cache standing in when a page or an
// invoice cannot be had: pages of ten of one type ("sale", "purchase"; "all" for every type)
// narrowed by payment status ("all" for none), one invoice with its lines and payments, and
// creating, changing and deleting one (those touch no cache).
class InvoicesRepository
{
public:
    explicit InvoicesRepository(DioClient &client) : m_client(client) {}

    // The report cache key of one invoice's details.
    static QString detailsCacheKey(qint64 id) { return QStringLiteral("invoice_details_") + QString::number(id); }

    // Page `page` (from 1) in the order received. A fetched page is written to the cache (page 1
    // first drops the cached invoices of its type's list only; a failed write is only logged),
    // unless a page 1 of the same type asked for after it has been written meanwhile. When the
    // request fails or its reply cannot be read (no list in it included), the same page comes
    // from the cache with the same type and status; only a failing cache read reaches the caller.
    QCoro::Task<std::vector<InvoiceModel>> getInvoices(int page, QString status, QString type);
    // The same, with the back end's failure when the cache stood in: a next page the cache does
    // not hold is then empty, which is no end of the list (see `nextPageRows`).
    QCoro::Task<ListPage<std::vector<InvoiceModel>>> readInvoices(int page, QString status, QString type);
    // One invoice. A reply is read before it is cached, so an unreadable one never replaces a good
    // cached copy; when the request fails or the reply cannot be read, the cached copy answers,
    // and with none cached the failure itself reaches the caller (a failing cache read instead).
    QCoro::Task<InvoiceModel> getInvoiceDetails(qint64 id);
    // The same, saying whether the answer is the back end's own or the cached copy standing in
    // for it: a screen that offers changes offers them only on the back end's copy.
    struct Details
    {
        InvoiceModel invoice;
        bool fromCache = false;
    };
    QCoro::Task<Details> readInvoiceDetails(qint64 id);

    // The body goes as given, its keys in the order written; the back end's answer is not read;
    // failures reach the caller.
    QCoro::Task<void> createInvoice(nlohmann::ordered_json body);
    QCoro::Task<void> updateInvoice(qint64 id, nlohmann::ordered_json body);
    QCoro::Task<void> deleteInvoice(qint64 id);

    // The invoices of a list reply: "data", or the body itself when "data" is missing or null.
    // Throws JsonTypeError for a body that is not a map, for no list there and for an element
    // that cannot be read as an invoice.
    static std::vector<InvoiceModel> readPage(const nlohmann::json &body);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
