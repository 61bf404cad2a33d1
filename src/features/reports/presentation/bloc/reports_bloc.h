#pragma once

#include "core/local_db/list_page.h"
#include "features/reports/presentation/bloc/reports_event.h"
#include "features/reports/presentation/bloc/reports_state.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"

class ReportsRepository;

// Behind the reports screen: one report at a time, the sales and the profit and loss as maps,
// the inventory and the debts page by page.
//
// Every fetch starts a new generation: whatever an older fetch brings back later (its report,
// its failure, a next page it had asked for) publishes nothing, so the screen always shows the
// last report asked for: "week" then "month" quickly shows the month, and a customers' page that
// arrives after the suppliers were asked for never joins their list.
class ReportsBloc : public Bloc<ReportsEvent, ReportsState>
{
    Q_OBJECT
public:
    explicit ReportsBloc(ReportsRepository &repository, QObject *parent = nullptr);

    // The message of a failure's text: "تأكد من اتصالك بالإنترنت" when it speaks of a connection
    // or a time-out (any letter case), else the generic load message.
    static QString _handleError(const QString &failureText);

    // The rows of an inventory payload: its "products", else its "data"; none for a payload that
    // is not a map.
    static nlohmann::json inventoryRows(const nlohmann::json &payload);

    // The kind of the last debts fetch started: true for suppliers.
    bool isSupplierDebts() const { return _isSupplierDebts; }

protected:
    QCoro::Task<> mapEvent(ReportsEvent event) override;

private:
    QCoro::Task<> on(FetchSalesReport event);
    QCoro::Task<> on(FetchProfitLoss event);
    QCoro::Task<> on(FetchInventory event);
    QCoro::Task<> on(LoadMoreInventory event);
    QCoro::Task<> on(FetchCustomerDebts event);
    QCoro::Task<> on(FetchSupplierDebts event);
    QCoro::Task<> on(LoadMoreDebts event);
    QCoro::Task<> fetchMap(QCoro::Task<RecordRead<nlohmann::json>> task, ProfitLossLoaded::Report report,
                           QString period);
    QCoro::Task<> fetchDebts(bool supplier);

    ReportsRepository &m_repository;
    bool _isSupplierDebts = false;
    PagedItems<nlohmann::json> _debtsItems;
    double _debtsTotal = 0.0;
    PagedItems<nlohmann::json> _inventoryItems;
    // page, next page in flight (the load-more guards) and full-page rule of the two paged reports
    PagedList m_inventoryPages;
    PagedList m_debtsPages;
    quint64 m_generation = 0;
};
