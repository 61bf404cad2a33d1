#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

class DioClient;

// Records payments on the back end: one against an invoice, or a bulk payment against a whole
// customer or supplier account, which the back end spreads over that account. No cache, nothing
// read back. Amounts are dollars, sent as JSON numbers rounded to the cent (50 goes as 50.0).
class PaymentsRepository
{
public:
    explicit PaymentsRepository(DioClient &client) : m_client(client) {}

    QCoro::Task<void> createInvoicePayment(qint64 invoiceId, double amount, QString date, QString notes);
    // Exactly one of the ids is expected; a customer's payment is a "receipt", else a "payment".
    QCoro::Task<void> createBulkPayment(std::optional<qint64> customerId, std::optional<qint64> supplierId,
                                        double amount, QString date, QString notes);

    // The bodies as sent, keys in this order: {"invoice_id", "amount", "date", "notes"} and
    // {"amount", "date", "notes", "is_bulk", "type", and "customer_id" and/or "supplier_id" for
    // the ids given}.
    static nlohmann::ordered_json invoicePaymentBody(qint64 invoiceId, double amount, const QString &date,
                                                     const QString &notes);
    static nlohmann::ordered_json bulkPaymentBody(std::optional<qint64> customerId, std::optional<qint64> supplierId,
                                          double amount, const QString &date, const QString &notes);

private:
    QCoro::Task<void> send(nlohmann::ordered_json body);

    DioClient &m_client;
};
