/*
 * Turns supplier events into repository requests and publishes their outcomes as states. mapEvent
 * hands each event to its `on` overload; loads go on to the base class, while creating, changing
 * and deleting end in run, which publishes the success or the error. A change first reads the
 * supplier's present balance, and a delete keeps its id in m_deleting while it runs, so that a
 * repeat is dropped.
 */
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"

#include "core/utils/app_exception.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"

#include <QPointer>

SuppliersBloc::SuppliersBloc(SuppliersRepository &repository, QObject *parent)
    : AccountListBloc(repository, {&SuppliersRepository::readSuppliers, &SuppliersRepository::readSupplierDetails,
                                   &SuppliersBloc::_handleError}, parent)
{}

// Overload resolution picks the handler, so an alternative added to SuppliersEvent without an `on`
// of its own does not compile. The event is moved into a by-value parameter: the handler's
// coroutine owns it across its suspensions.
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
    // toStdString gives UTF-8, which the JSON library expects. A blank field still goes out, as
    // "", not left out or null.
    return nlohmann::ordered_json{{"name", name.toStdString()},
                          {"contact_name", contactName.toStdString()},
                          {"phone", phone.toStdString()},
                          {"address", address.toStdString()},
                          {"balance", balance}};
}

QCoro::Task<bool> SuppliersBloc::run(QCoro::Task<void> change, QString successMessage)
{
    auto reply = co_await request(this, std::move(change));
    // The bloc may have been destroyed during the wait; then no member may be touched and nothing
    // is published.
    if (reply.gone())
        co_return false;
    if (reply.failed())
        emit(SuppliersError{_handleError(reply.failure())});
    else
        emit(SupplierActionSuccess{successMessage});
    co_return reply.succeeded();
}

QCoro::Task<> SuppliersBloc::on(CreateSupplier event)
{
    emit(SuppliersLoading{});
    co_await run(m_repository.createSupplier(
                     supplierBody(event.name, event.phone, event.contactName, event.address, event.balance)),
                 createdMessage());
}

QCoro::Task<> SuppliersBloc::on(UpdateSupplier event)
{
    emit(SuppliersLoading{});
    // The balance is the back end's, read just before: the one the form was opened with would
    // undo a payment recorded meanwhile (here or on another machine).
    auto current = co_await request(this, m_repository.getSupplierDetails(event.id));
    if (current.gone())
        co_return;
    if (current.failed()) {
        // Without the present balance there is nothing correct to send, so the change is given up
        // here; the error also replaces the loading state.
        emit(SuppliersError{_handleError(current.failure())});
        co_return;
    }
    // Example: form opened at 500, a payment since then leaves 300; 300 is sent and event.balance
    // is not used.
    const double balance = current.value().balance;
    co_await run(m_repository.updateSupplier(
                     event.id, supplierBody(event.name, event.phone, event.contactName, event.address, balance)),
                 updatedMessage());
}

QCoro::Task<> SuppliersBloc::on(DeleteSupplier event)
{
    // no loading state: the screen or form stays as it is while the request runs; a second
    // delete of the same supplier meanwhile would meet it in the trash ("not found")
    if (m_deleting.contains(event.id))
        co_return;
    // Entered before the first suspension, so a second event for this id finds it while the
    // request runs.
    m_deleting.insert(event.id);
    QPointer<SuppliersBloc> self(this);
    const bool succeeded = co_await run(m_repository.deleteSupplier(event.id), deletedMessage());
    // run yields false for a destroyed bloc as well as for a failure, so only the guarded pointer
    // tells whether m_deleting may still be touched.
    if (!self)
        co_return;
    // Taken out before the signal, so that a listener which answers with a new delete of the same
    // supplier is not turned away.
    self->m_deleting.remove(event.id);
    if (!self->isClosed())
        Q_EMIT self->deleteFinished(succeeded);
}
