#include "features/customers/presentation/bloc/customers_bloc.h"

#include "core/utils/app_exception.h"
#include "features/customers/data/repositories/customers_repository.h"

#include <QPointer>

#include <algorithm>

namespace {

// A page of ten or more means that more may follow.
bool fullPage(std::size_t size)
{
    return size >= 10;
}

std::vector<CustomerModel> matching(std::vector<CustomerModel> customers, const QString &search)
{
    if (search.isEmpty())
        return customers;
    customers.erase(std::remove_if(customers.begin(), customers.end(),
                                   [&search](const CustomerModel &c) { return !CustomersBloc::matchesSearch(c, search); }),
                    customers.end());
    return customers;
}

} // namespace

CustomersBloc::CustomersBloc(CustomersRepository &repository, QObject *parent)
    : Bloc(CustomersInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> CustomersBloc::mapEvent(CustomersEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString CustomersBloc::_handleErrorMessage(const QString &failureText)
{
    static const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("socket"), connection},
        {QStringLiteral("not found"), QStringLiteral("الزبون غير موجود.")},
        {QStringLiteral("phone"), QStringLiteral("رقم الهاتف مستخدم مسبقاً.")},
    });
}

bool CustomersBloc::matchesSearch(const CustomerModel &customer, const QString &search)
{
    const QString needle = search.toLower();
    return customer.name.toLower().contains(needle) || (customer.phone && customer.phone->toLower().contains(needle));
}

void CustomersBloc::_applyLocalSearch()
{
    m_customers = matching(std::move(m_customers), m_search);
}

QCoro::Task<> CustomersBloc::on(LoadCustomers event)
{
    QPointer<CustomersBloc> self(this);
    const quint64 generation = ++m_generation;
    emit(CustomersLoading{});
    m_search = event.search;
    const QString search = m_search;
    std::vector<CustomerModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getCustomers(1, search);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self || generation != self->m_generation)
        co_return;
    if (failed) {
        self->emit(CustomersError{_handleErrorMessage(failure)});
        co_return;
    }
    self->m_customers = std::move(page);
    self->_applyLocalSearch();
    // a next page of the list this one replaces no longer counts
    self->m_loadingMore = false;
    ++self->m_loadMoreRun;
    self->emit(CustomersLoaded{self->m_customers, 1, fullPage(self->m_customers.size()), false});
}

QCoro::Task<> CustomersBloc::on(LoadMoreCustomers)
{
    const auto *loaded = std::get_if<CustomersLoaded>(&state());
    if (m_loadingMore || !loaded || !loaded->hasMore)
        co_return;
    QPointer<CustomersBloc> self(this);
    const CustomersLoaded base = *loaded;
    const quint64 generation = m_generation;
    const quint64 run = ++m_loadMoreRun;
    const QString search = m_search;
    m_loadingMore = true;
    emit(base.copyWith(true));
    std::vector<CustomerModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getCustomers(base.currentPage + 1, search);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (self->m_loadMoreRun == run)
        self->m_loadingMore = false;
    if (generation != self->m_generation)
        co_return;
    if (failed) {
        self->emit(CustomersError{_handleErrorMessage(failure)});
        // the same page is asked for again at the next request
        self->emit(base.copyWith(false));
        co_return;
    }
    std::vector<CustomerModel> fresh = matching(std::move(page), search);
    if (fresh.empty()) {
        self->emit(base.copyWith(false, std::nullopt, std::nullopt, false));
        co_return;
    }
    const bool more = fullPage(fresh.size());
    self->m_customers.insert(self->m_customers.end(), std::make_move_iterator(fresh.begin()),
                             std::make_move_iterator(fresh.end()));
    self->emit(base.copyWith(false, self->m_customers, base.currentPage + 1, more));
}

QCoro::Task<> CustomersBloc::on(LoadCustomerDetails event)
{
    QPointer<CustomersBloc> self(this);
    const quint64 generation = ++m_detailsGeneration;
    emit(CustomersLoading{});
    std::optional<CustomerModel> customer;
    QString failure;
    try {
        customer = co_await m_repository.getCustomerDetails(event.id);
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!self || generation != self->m_detailsGeneration)
        co_return;
    if (customer)
        self->emit(CustomerDetailsLoaded{std::move(*customer)});
    else
        self->emit(CustomersError{_handleErrorMessage(failure)});
}

QCoro::Task<> CustomersBloc::save(QCoro::Task<void> request)
{
    QPointer<CustomersBloc> self(this);
    QString failure;
    bool failed = false;
    try {
        co_await request;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failed)
        self->emit(CustomerActionFailure{_handleErrorMessage(failure)});
    else
        self->emit(CustomerActionSuccess{QStringLiteral("تمت العملية بنجاح")});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> CustomersBloc::on(AddCustomer event)
{
    emit(CustomersLoading{});
    QCoro::Task<> run = save(m_repository.addCustomer(event.name, event.phone, event.address));
    co_await run;
}

QCoro::Task<> CustomersBloc::on(UpdateCustomer event)
{
    emit(CustomersLoading{});
    QCoro::Task<> run = save(m_repository.updateCustomer(event.id, event.name, event.phone, event.address));
    co_await run;
}

QCoro::Task<> CustomersBloc::on(DeleteCustomer event)
{
    // a second delete of the same customer would meet it in the trash ("not found")
    if (m_deleting.contains(event.id))
        co_return;
    m_deleting.insert(event.id);
    QPointer<CustomersBloc> self(this);
    const CustomersState before = state();
    QString failure;
    bool failed = false;
    try {
        QCoro::Task<void> request = m_repository.deleteCustomer(event.id);
        co_await request;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return;
    self->m_deleting.remove(event.id);
    if (failed) {
        self->emit(CustomerActionFailure{_handleErrorMessage(failure)});
        // the details screen shows its customer again
        if (std::holds_alternative<CustomerDetailsLoaded>(before))
            self->emit(before);
        co_return;
    }
    self->emit(CustomerActionSuccess{QStringLiteral("تم حذف الزبون بنجاح")});
    self->add(LoadCustomers{});
}
