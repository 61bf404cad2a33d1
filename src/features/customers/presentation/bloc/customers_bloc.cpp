/*
 * Answers the customers' events: mapEvent sends each to the overload for its type, which works
 * through the repository and emits states. Loading and paging belong to the AccountListBloc base,
 * which the constructor hands the two read methods and the message function, with
 * CustomerListRules supplying the list's own steps. Adding and updating share save, while deleting
 * tracks the ids under way and ends by loading the list again.
 */
#include "features/customers/presentation/bloc/customers_bloc.h"

#include "core/utils/app_exception.h"
#include "features/customers/data/repositories/customers_repository.h"

#include <algorithm>

std::vector<CustomerModel> CustomerListRules::narrowed(std::vector<CustomerModel> page, const QString &search)
{
    if (search.isEmpty())
        return page;
    // Rows are dropped after the fetch, so a narrowed page can be shorter than the one received,
    // or empty.
    std::erase_if(page, [&search](const CustomerModel &c) { return !CustomersBloc::matchesSearch(c, search); });
    return page;
}

CustomersLoaded CustomerListRules::firstPage(const std::vector<CustomerModel> &customers, bool hasMore, const QString &)
{
    return CustomersLoaded{customers, 1, hasMore, false};
}

CustomersLoaded CustomerListRules::nextPage(const CustomersLoaded &base, const std::vector<CustomerModel> &customers,
                                            int page, bool hasMore)
{
    // copyWith replaces the list and appends nothing, so rows of `base` that are missing from
    // `customers` are gone.
    return base.copyWith(false, customers, page, hasMore);
}

std::optional<CustomersLoaded> CustomerListRules::fetchingMore(const CustomersLoaded &base)
{
    return base.copyWith(true);
}

CustomersBloc::CustomersBloc(CustomersRepository &repository, QObject *parent)
    : AccountListBloc(repository, {&CustomersRepository::readCustomers, &CustomersRepository::readCustomerDetails,
                                   &CustomersBloc::_handleErrorMessage}, parent)
{}

QCoro::Task<> CustomersBloc::mapEvent(CustomersEvent event)
{
    // Each event type needs its own overload of `on`, or this does not compile.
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
    // A match anywhere in the text counts, so "ALI" finds "Khalil"; without a phone only the name
    // is compared.
    return customer.name.toLower().contains(needle) || (customer.phone && customer.phone->toLower().contains(needle));
}

QCoro::Task<> CustomersBloc::save(QCoro::Task<void> change)
{
    auto reply = co_await request(this, std::move(change));
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(CustomerActionFailure{_handleErrorMessage(reply.failure())});
    else
        emit(CustomerActionSuccess{QStringLiteral("تمت العملية بنجاح")});
}

QCoro::Task<> CustomersBloc::on(AddCustomer event)
{
    emit(CustomersLoading{});
    co_await save(m_repository.addCustomer(event.name, event.phone, event.address));
}

QCoro::Task<> CustomersBloc::on(UpdateCustomer event)
{
    emit(CustomersLoading{});
    co_await save(m_repository.updateCustomer(event.id, event.name, event.phone, event.address));
}

QCoro::Task<> CustomersBloc::on(DeleteCustomer event)
{
    // a second delete of the same customer would meet it in the trash ("not found")
    if (m_deleting.contains(event.id))
        co_return;
    // Entered before the first wait, so a second event arriving while the request runs finds the
    // id. It is taken out again on success and on failure, which lets a failed delete be retried.
    m_deleting.insert(event.id);
    // Kept from before the request, because the state may have changed by the time the reply
    // comes.
    const CustomersState before = state();
    auto reply = co_await request(this, m_repository.deleteCustomer(event.id));
    if (reply.gone())
        co_return;
    m_deleting.remove(event.id);
    if (reply.failed()) {
        emit(CustomerActionFailure{_handleErrorMessage(reply.failure())});
        // the details screen shows its customer again
        if (std::holds_alternative<CustomerDetailsLoaded>(before))
            emit(before);
        co_return;
    }
    // The outcome is emitted ahead of the reload, whose states would otherwise come first. The
    // reload carries no search, so a searched list comes back whole.
    emit(CustomerActionSuccess{QStringLiteral("تم حذف الزبون بنجاح")});
    add(LoadCustomers{});
}
