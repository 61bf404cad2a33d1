#pragma once

#include "features/customers/presentation/bloc/customers_event.h"
#include "features/customers/presentation/bloc/customers_state.h"
#include "kit/bloc/bloc.h"

#include <QSet>

class CustomersRepository;

// Behind every customer screen: the list with its search and paging, one customer's details,
// and adding, changing and deleting customers. Searched pages are narrowed again here (name or
// phone, any letter case).
//
// Every LoadCustomers has a generation: the answer of a load that a newer one superseded is
// dropped, and so is a next page asked for before it, so the list always belongs to the last
// search sent.
class CustomersBloc : public Bloc<CustomersEvent, CustomersState>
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
    QCoro::Task<> on(LoadCustomers event);
    QCoro::Task<> on(LoadMoreCustomers event);
    QCoro::Task<> on(LoadCustomerDetails event);
    QCoro::Task<> on(AddCustomer event);
    QCoro::Task<> on(UpdateCustomer event);
    QCoro::Task<> on(DeleteCustomer event);
    QCoro::Task<> save(QCoro::Task<void> request);
    void _applyLocalSearch();

    CustomersRepository &m_repository;
    std::vector<CustomerModel> m_customers;  // the pages so far
    QString m_search;
    bool m_loadingMore = false;
    quint64 m_loadMoreRun = 0;
    quint64 m_generation = 0;
    quint64 m_detailsGeneration = 0;  // a details reply that a newer load superseded is dropped
    QSet<qint64> m_deleting;          // customers whose delete is on its way: no second one
};
