#pragma once

#include "core/bloc/account_list_bloc.h"
#include "features/customers/presentation/bloc/customers_event.h"
#include "features/customers/presentation/bloc/customers_state.h"

class CustomersRepository;

// What the customers' list does its own way: searched pages are narrowed again here (name or
// phone, any letter case), an empty narrowed page ends the list, and a next page on its way
// shows as `isLoadingMore`.
struct CustomerListRules : AccountListTypes<CustomersRepository, CustomerModel, CustomersEvent, CustomersState,
                                            CustomersLoading, CustomersLoaded, CustomersError, CustomerDetailsLoaded>
{
    static std::vector<CustomerModel> narrowed(std::vector<CustomerModel> page, const QString &search);
    static CustomersLoaded firstPage(const std::vector<CustomerModel> &customers, bool hasMore, const QString &search);
    static CustomersLoaded nextPage(const CustomersLoaded &base, const std::vector<CustomerModel> &customers, int page,
                                    bool hasMore);
    static std::optional<CustomersLoaded> fetchingMore(const CustomersLoaded &base);
};

// Behind every customer screen: the list with its search and paging, one customer's details,
// and adding, changing and deleting customers.
class CustomersBloc : public AccountListBloc<CustomerListRules>
{
    Q_OBJECT
public:
    explicit CustomersBloc(CustomersRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text ("Exception: …"), by fragments of its lower-case form.
    static QString _handleErrorMessage(const QString &failureText);
    // Whether a customer matches a search text (name, or phone when there is one, any case).
    static bool matchesSearch(const CustomerModel &customer, const QString &search);

protected:
    QCoro::Task<> mapEvent(CustomersEvent event) override;

private:
    QCoro::Task<> on(LoadCustomers event) { return loadFirstPage(event.search); }
    QCoro::Task<> on(LoadMoreCustomers) { return loadNextPage(); }
    QCoro::Task<> on(LoadCustomerDetails event) { return loadDetails(event.id); }
    QCoro::Task<> on(AddCustomer event);
    QCoro::Task<> on(UpdateCustomer event);
    QCoro::Task<> on(DeleteCustomer event);
    QCoro::Task<> save(QCoro::Task<void> change);
};
