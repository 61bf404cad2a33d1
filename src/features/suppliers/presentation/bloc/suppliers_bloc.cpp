#include "features/suppliers/presentation/bloc/suppliers_bloc.h"

#include "core/utils/app_exception.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"

#include <QPointer>

namespace {

bool fullPage(std::size_t size)
{
    return size >= 10;
}

} // namespace

SuppliersBloc::SuppliersBloc(SuppliersRepository &repository, QObject *parent)
    : Bloc(SuppliersInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> SuppliersBloc::mapEvent(SuppliersEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString SuppliersBloc::_handleError(const QString &failureText)
{
    static const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("not found"), QStringLiteral("المورد غير موجود.")},
        {QStringLiteral("phone"), QStringLiteral("رقم الهاتف مستخدم لمورد آخر.")},
    });
}

nlohmann::ordered_json SuppliersBloc::supplierBody(const QString &name, const QString &phone,
                                                   const QString &contactName, const QString &address, double balance)
{
    return nlohmann::ordered_json{{"name", name.toStdString()},
                          {"contact_name", contactName.toStdString()},
                          {"phone", phone.toStdString()},
                          {"address", address.toStdString()},
                          {"balance", balance}};
}

QCoro::Task<> SuppliersBloc::on(LoadSuppliers event)
{
    QPointer<SuppliersBloc> self(this);
    const quint64 generation = ++m_generation;
    emit(SuppliersLoading{});
    m_search = event.search;
    const QString search = m_search;
    std::vector<SupplierModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getSuppliers(1, search);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self || generation != self->m_generation)
        co_return;
    if (failed) {
        self->emit(SuppliersError{_handleError(failure)});
        co_return;
    }
    self->m_suppliers = std::move(page);
    self->m_loadingMore = false;
    ++self->m_loadMoreRun;
    self->emit(SuppliersLoaded{self->m_suppliers, 1, fullPage(self->m_suppliers.size()), search});
}

QCoro::Task<> SuppliersBloc::on(LoadMoreSuppliers)
{
    const auto *loaded = std::get_if<SuppliersLoaded>(&state());
    if (m_loadingMore || !loaded || !loaded->hasMore)
        co_return;
    QPointer<SuppliersBloc> self(this);
    const SuppliersLoaded base = *loaded;
    const quint64 generation = m_generation;
    const quint64 run = ++m_loadMoreRun;
    const QString search = m_search;
    m_loadingMore = true;
    std::vector<SupplierModel> page;
    QString failure;
    bool failed = false;
    try {
        page = co_await m_repository.getSuppliers(base.currentPage + 1, search);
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
        self->emit(SuppliersError{_handleError(failure)});
        self->emit(base);
        co_return;
    }
    if (page.empty()) {
        self->emit(base.copyWith(false));
        co_return;
    }
    const bool more = fullPage(page.size());
    self->m_suppliers.insert(self->m_suppliers.end(), std::make_move_iterator(page.begin()),
                             std::make_move_iterator(page.end()));
    self->emit(base.copyWith(more, self->m_suppliers, base.currentPage + 1));
}

QCoro::Task<> SuppliersBloc::on(LoadSupplierDetails event)
{
    QPointer<SuppliersBloc> self(this);
    const quint64 generation = ++m_detailsGeneration;
    emit(SuppliersLoading{});
    std::optional<SupplierModel> supplier;
    QString failure;
    try {
        supplier = co_await m_repository.getSupplierDetails(event.id);
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!self || generation != self->m_detailsGeneration)
        co_return;
    if (supplier)
        self->emit(SupplierDetailsLoaded{std::move(*supplier)});
    else
        self->emit(SuppliersError{_handleError(failure)});
}

QCoro::Task<bool> SuppliersBloc::run(QCoro::Task<void> request, QString successMessage)
{
    QPointer<SuppliersBloc> self(this);
    QString failure;
    bool failed = false;
    try {
        co_await request;
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    if (!self)
        co_return false;
    if (failed)
        self->emit(SuppliersError{_handleError(failure)});
    else
        self->emit(SupplierActionSuccess{successMessage});
    co_return !failed;
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> SuppliersBloc::on(CreateSupplier event)
{
    emit(SuppliersLoading{});
    QCoro::Task<bool> request = run(m_repository.createSupplier(
                                    supplierBody(event.name, event.phone, event.contactName, event.address, event.balance)),
                                createdMessage());
    co_await request;
}

QCoro::Task<> SuppliersBloc::on(UpdateSupplier event)
{
    QPointer<SuppliersBloc> self(this);
    emit(SuppliersLoading{});
    // The balance is the back end's, read just before: the one the form was opened with would
    // undo a payment recorded meanwhile (here or on another machine).
    std::optional<double> balance;
    QString failure;
    try {
        QCoro::Task<SupplierModel> reading = m_repository.getSupplierDetails(event.id);
        const SupplierModel current = co_await reading;
        balance = current.balance;
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (!balance) {
        self->emit(SuppliersError{_handleError(failure)});
        co_return;
    }
    QCoro::Task<bool> request = self->run(self->m_repository.updateSupplier(
                                              event.id, supplierBody(event.name, event.phone, event.contactName,
                                                                     event.address, *balance)),
                                          updatedMessage());
    co_await request;
}

QCoro::Task<> SuppliersBloc::on(DeleteSupplier event)
{
    // no loading state: the screen or form stays as it is while the request runs; a second
    // delete of the same supplier meanwhile would meet it in the trash ("not found")
    if (m_deleting.contains(event.id))
        co_return;
    m_deleting.insert(event.id);
    QPointer<SuppliersBloc> self(this);
    QCoro::Task<bool> request = run(m_repository.deleteSupplier(event.id), deletedMessage());
    const bool succeeded = co_await request;
    if (!self)
        co_return;
    self->m_deleting.remove(event.id);
    if (!self->isClosed())
        Q_EMIT self->deleteFinished(succeeded);
}
