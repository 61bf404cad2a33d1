/*
 * Builds the JSON bodies of payment requests and posts them to the payments endpoint. Each public
 * operation makes its body with a static function that needs no client, then passes it to send,
 * the one place that uses the client; the content of the reply is dropped.
 */
#include "features/payments/data/repositories/payments_repository.h"

#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/typed_amount.h"

namespace {

// Two decimals at most, exact to the cent; a value that has no cents (not finite) goes as it is
// and the back end refuses it.
nlohmann::ordered_json amountValue(double amount)
{
    // Going through whole cents removes stray decimals: 50.004 becomes 5000 cents and is sent as
    // 50.0. In the fallback, nlohmann's dump writes NaN and infinity as null.
    const std::optional<qint64> cents = toCents(amount);
    return cents ? nlohmann::ordered_json(centsToDollars(*cents)) : nlohmann::ordered_json(amount);
}

} // namespace

nlohmann::ordered_json PaymentsRepository::invoicePaymentBody(qint64 invoiceId, double amount, const QString &date,
                                                              const QString &notes)
{
    // ordered_json keeps the keys as written, where nlohmann::json would sort them. toStdString
    // gives UTF-8, which the library requires of its strings.
    return nlohmann::ordered_json{{"invoice_id", invoiceId},
                          {"amount", amountValue(amount)},
                          {"date", date.toStdString()},
                          {"notes", notes.toStdString()}};
}

nlohmann::ordered_json PaymentsRepository::bulkPaymentBody(std::optional<qint64> customerId,
                                                           std::optional<qint64> supplierId, double amount,
                                                           const QString &date, const QString &notes)
{
    nlohmann::ordered_json body{{"amount", amountValue(amount)},
                        {"date", date.toStdString()},
                        {"notes", notes.toStdString()},
                        {"is_bulk", true},
                        // money received from a customer, or paid to a supplier
                        {"type", customerId ? "receipt" : "payment"}};
    // An id that is not given leaves its key out instead of sending null. If both are given, both
    // are sent and the type stays "receipt".
    if (customerId)
        body["customer_id"] = *customerId;
    if (supplierId)
        body["supplier_id"] = *supplierId;
    return body;
}

QCoro::Task<void> PaymentsRepository::send(nlohmann::ordered_json body)
{
    // The request and the endpoint are locals of the coroutine, so they live until the post has
    // finished.
    const RequestBody request(std::move(body));
    const QString endpoint = ApiEndpoints::payments();
    co_await m_client.post(endpoint, request);
}

QCoro::Task<void> PaymentsRepository::createInvoicePayment(qint64 invoiceId, double amount, QString date, QString notes)
{
    QCoro::Task<void> request = send(invoicePaymentBody(invoiceId, amount, date, notes));
    co_await request;
}

QCoro::Task<void> PaymentsRepository::createBulkPayment(std::optional<qint64> customerId,
                                                        std::optional<qint64> supplierId, double amount, QString date,
                                                        QString notes)
{
    QCoro::Task<void> request = send(bulkPaymentBody(customerId, supplierId, amount, date, notes));
    co_await request;
}
