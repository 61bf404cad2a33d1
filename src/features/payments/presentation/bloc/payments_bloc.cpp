#include "features/payments/presentation/bloc/payments_bloc.h"

#include "core/utils/app_exception.h"
#include "features/payments/data/repositories/payments_repository.h"

#include <QPointer>

PaymentsBloc::PaymentsBloc(PaymentsRepository &repository, QObject *parent)
    : Bloc(PaymentsInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> PaymentsBloc::mapEvent(PaymentsEvent event)
{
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

QCoro::Task<> PaymentsBloc::run(QCoro::Task<void> request, QString successMessage)
{
    QPointer<PaymentsBloc> self(this);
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
        self->emit(PaymentsError{_handleError(failure)});
    else
        self->emit(PaymentSuccess{successMessage});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> PaymentsBloc::on(CreatePayment event)
{
    emit(PaymentsLoading{});
    QCoro::Task<> request =
        run(m_repository.createInvoicePayment(event.invoiceId, event.amount, event.date, event.note), invoicePaidMessage());
    co_await request;
}

QCoro::Task<> PaymentsBloc::on(CreateBulkPayment event)
{
    emit(PaymentsLoading{});
    QCoro::Task<> request = run(m_repository.createBulkPayment(event.customerId, event.supplierId, event.amount,
                                                               event.date, event.note),
                                bulkPaidMessage());
    co_await request;
}
