#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"
#include "features/suppliers/data/models/supplier_model.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <vector>

class DioClient;

// The shop's suppliers on the back end, with the local cache as the stand-in when a page or a
// supplier cannot be had: pages of ten with a search text (sent only when not empty), one
// supplier with its invoices, and creating, changing and deleting one with a body the state
// holder builds.
class SuppliersRepository
{
public:
    explicit SuppliersRepository(DioClient &client) : m_client(client) {}

    // The report cache key of one supplier's details.
    static QString detailsCacheKey(qint64 id) { return QStringLiteral("supplier_details_") + QString::number(id); }

    // Page `page` (from 1), in the order received, cached like the customers' pages (page 1 without
    // a search replaces the cached table); a failed request or an unreadable reply is answered from
    // the cache, whose own failure alone reaches the caller.
    QCoro::Task<std::vector<SupplierModel>> getSuppliers(int page, QString search);
    // The same, with the back end's failure when the cache stood in (see `ListPage`).
    QCoro::Task<ListPage<std::vector<SupplierModel>>> readSuppliers(int page, QString search);
    // One supplier with its invoices. Only a reply whose value is a map counts: anything else is a
    // failure like a failed request, answered by the cached supplier when there is one (a map),
    // else passed on. Only values that were read are cached.
    QCoro::Task<SupplierModel> getSupplierDetails(qint64 id);
    // The same, saying whether the cached supplier stood in for the back end's.
    QCoro::Task<RecordRead<SupplierModel>> readSupplierDetails(qint64 id);

    // The back end's answer is not read; failures reach the caller as they came.
    QCoro::Task<void> createSupplier(nlohmann::ordered_json body);
    QCoro::Task<void> updateSupplier(qint64 id, nlohmann::ordered_json body);
    QCoro::Task<void> deleteSupplier(qint64 id);

    // The suppliers of a list reply: "data", or the body itself when "data" is missing or null; no
    // list there is an empty page. Throws JsonTypeError for a body or an element that is not a map.
    static std::vector<SupplierModel> readPage(const nlohmann::json &body);

private:
    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
