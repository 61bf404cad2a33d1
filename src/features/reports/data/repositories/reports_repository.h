#pragma once

#include "core/local_db/cache_write_order.h"
#include "core/local_db/list_page.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

class DioClient;

// The five reports of the reports screen: sales of a period, profit and loss, and the inventory
// and the customers' and suppliers' debts page by page ("page" alone: the page size is the back
// end's). Each reply's payload (its "data", or the whole body when it has none) is kept in the
// report cache under a key of its own, and a failed request is answered with the last payload
// kept there; the plain readers do not tell a fresh report from a cached one, the `read` ones do.
//
// Only a payload of the kind the report needs is kept: a map holding at least one of the
// report's own keys, or for the paged reports a list. Any other reply (an error map
// answered with 200 among them) leaves the last good entry in place and is answered from it. A
// reply overtaken by a newer one for the same key is returned but not kept. A failed cache write
// is only logged; the fresh report still comes back.
class ReportsRepository
{
public:
    static inline const QString noSavedData = QStringLiteral("لا توجد بيانات محفوظة");

    explicit ReportsRepository(DioClient &client) : m_client(client) {}

    static QString salesKey(const QString &period) { return QStringLiteral("sales_report_") + period; }
    static QString profitLossKey() { return QStringLiteral("profit_loss_report"); }
    static QString inventoryKey(int page) { return QStringLiteral("inventory_report_page_") + QString::number(page); }
    static QString customerDebtsKey(int page) { return QStringLiteral("customer_debts_report_page_") + QString::number(page); }
    static QString supplierDebtsKey(int page) { return QStringLiteral("supplier_debts_report_page_") + QString::number(page); }

    // A map. Throws AppException(noSavedData) when the request failed and nothing is cached under
    // the key, JsonTypeError when the cached entry is no map, and the cache's own failure when it
    // cannot be read.
    QCoro::Task<nlohmann::json> getSalesReport(QString period);
    QCoro::Task<nlohmann::json> getProfitLossReport();
    // The payload itself (a map or a list); failures as above.
    QCoro::Task<nlohmann::json> getInventoryReport(int page);
    QCoro::Task<nlohmann::json> getCustomerDebts(int page);
    QCoro::Task<nlohmann::json> getSupplierDebts(int page);
    // The same, saying whether the cached payload stood in for the back end's.
    QCoro::Task<RecordRead<nlohmann::json>> readSalesReport(QString period);
    QCoro::Task<RecordRead<nlohmann::json>> readProfitLossReport();
    QCoro::Task<RecordRead<nlohmann::json>> readInventoryReport(int page);
    QCoro::Task<RecordRead<nlohmann::json>> readCustomerDebts(int page);
    QCoro::Task<RecordRead<nlohmann::json>> readSupplierDebts(int page);

    // Which report a fetch is, for the keys its payload must hold.
    enum class Kind { sales, profitLoss, inventory, debts };

private:
    QCoro::Task<RecordRead<nlohmann::json>> fetch(QString address, QString query, nlohmann::json queryValue, QString key,
                                                  Kind kind);
    static QCoro::Task<nlohmann::json> payloadOf(QCoro::Task<RecordRead<nlohmann::json>> reading);

    DioClient &m_client;
    CacheWriteOrder m_writeOrder;
};
