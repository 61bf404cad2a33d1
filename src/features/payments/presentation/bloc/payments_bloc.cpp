/*
 * Turns each payment event into one repository call and reports its course as states. An event
 * passes through mapEvent() to the on() overload for its type, which emits the loading state,
 * starts the call and leaves the ending to run(). The result is then one success or one error
 * state, or none if the bloc went away meanwhile.
 */
#include "features/payments/presentation/bloc/payments_bloc.h"

#include "core/utils/app_exception.h"
#include "features/payments/data/repositories/payments_repository.h"

#include "kit/bloc/request.h"

PaymentsBloc::PaymentsBloc(PaymentsRepository &repository, QObject *parent)
    : Bloc(PaymentsInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> PaymentsBloc::mapEvent(PaymentsEvent event)
{
    // The overload is chosen at compile time, so a new event type in the variant needs its own
    // on().
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString PaymentsBloc::_handleError(const QString &failureText)
{
    static const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
    // the back end refuses a payment without an invoice where it needs one
    static const QString chooseInvoice = QStringLiteral("عذراً، يجب اختيار فاتورة محددة لهذه العملية.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("invoice_id is required"), chooseInvoice},
        {QStringLiteral("invoice_id مطلوب"), chooseInvoice},
    });
}

QCoro::Task<> PaymentsBloc::run(QCoro::Task<void> payment, QString successMessage)
{
    auto reply = co_await request(this, std::move(payment));
    // Tested before anything else, because emit() would touch a bloc that no longer exists.
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(PaymentsError{_handleError(reply.failure())});
    else
        emit(PaymentSuccess{successMessage});
}

QCoro::Task<> PaymentsBloc::on(CreatePayment event)
{
    emit(PaymentsLoading{});
    co_await run(m_repository.createInvoicePayment(event.invoiceId, event.amount, event.date, event.note),
                 invoicePaidMessage());
}

QCoro::Task<> PaymentsBloc::on(CreateBulkPayment event)
{
    emit(PaymentsLoading{});
    co_await run(m_repository.createBulkPayment(event.customerId, event.supplierId, event.amount, event.date, event.note),
                 bulkPaidMessage());
}
