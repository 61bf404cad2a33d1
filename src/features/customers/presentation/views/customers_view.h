#pragma once

#include "core/widgets/account_list_scaffold.h"
#include "core/widgets/saved_copy_notice.h"
#include "features/customers/data/models/customer_model.h"
#include "features/customers/presentation/bloc/customers_state.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <vector>

class CustomersBloc;
class QTimer;

// The customers destination: the shop's customers page by page with their debts, searched 500 ms
// after the last keystroke. On narrow windows a row opens the customer's details and the add
// buttons the form, as pages; on desktop a card selects the customer for the side panel, whose
// edit opens the form in a dialog and whose delete asks first.
class CustomersView : public AccountListScaffold
{
    Q_OBJECT
public:
    explicit CustomersView(QWidget *parent = nullptr);
    ~CustomersView() override;

    CustomersBloc *bloc() const { return m_bloc; }
    const std::optional<CustomerModel> &selectedCustomer() const { return m_selected; }

    // The pause after the last keystroke before a search is sent (500 ms); tests shorten it.
    static void setSearchDelay(std::chrono::milliseconds delay);

    // Where a customer's details open: a pushed page on narrow windows (the list reloads when it
    // closes), the side panel on desktop. The details themselves are CustomerDetailsView.
    QCoro::Task<> openCustomerDetails(CustomerModel customer);

private:
    void render(const CustomersState &state);
    void react(const CustomersState &state);
    void onSearchChanged(const QString &text);
    void onNearEnd();
    void onTileClicked(int index);
    void select(std::optional<CustomerModel> customer);
    void reload();
    QCoro::Task<> addFromAppBar();
    QCoro::Task<> addFromFloatingButton();
    QCoro::Task<> addFromDesktop();
    QCoro::Task<> editSelected();
    QCoro::Task<> deleteSelected();

    CustomersBloc *m_bloc;
    std::vector<CustomerModel> m_customers;  // what the list shows
    std::optional<CustomerModel> m_selected;
    QTimer *m_searchTimer;
    QString m_pendingSearch;
    // tells once that the screen shows the copy saved on this device
    SavedCopyNotice m_savedCopy{QStringLiteral("الزبائن")};
};
