/*
 * Each call throws, and its co_return makes it a coroutine, so the exception is stored in the task
 * and reaches the caller on await.
 */
#include "features/invoices/presentation/views/invoice_pdf_calls.h"

#include <stdexcept>

namespace InvoicePdfCalls {

QCoro::Task<void> preview(InvoiceModel, QPointer<QWidget>, std::function<void()>)
{
    throw std::runtime_error("the invoice PDF is not built yet");
    co_return;
}

QCoro::Task<QString> save(InvoiceModel)
{
    throw std::runtime_error("the invoice PDF is not built yet");
    co_return QString();
}

} // namespace InvoicePdfCalls
