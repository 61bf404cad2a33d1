#pragma once

#include "features/payments/presentation/bloc/payments_event.h"
#include "features/payments/presentation/bloc/payments_state.h"
#include "kit/bloc/bloc.h"

class PaymentsRepository;

// The payment form's state holder: sends one payment, against an invoice or a whole account.
class PaymentsBloc : public Bloc<PaymentsEvent, PaymentsState>
{
    Q_OBJECT
public:
    explicit PaymentsBloc(PaymentsRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text, by fragments of its lower-case form.
    static QString _handleError(const QString &failureText);

    static QString invoicePaidMessage() { return QStringLiteral("تم تسجيل دفعة الفاتورة بنجاح "); }
    static QString bulkPaidMessage() { return QStringLiteral("تم تسجيل الدفعة وتوزيعها على الحساب بنجاح "); }

protected:
    QCoro::Task<> mapEvent(PaymentsEvent event) override;

private:
    QCoro::Task<> on(CreatePayment event);
    QCoro::Task<> on(CreateBulkPayment event);
    QCoro::Task<> run(QCoro::Task<void> payment, QString successMessage);

    PaymentsRepository &m_repository;
};
