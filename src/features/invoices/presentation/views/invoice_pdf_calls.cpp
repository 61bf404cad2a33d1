#include "features/invoices/presentation/views/invoice_pdf_calls.h"

#include "features/invoices/utils/invoice_pdf_helper.h"

namespace InvoicePdfCalls {

QCoro::Task<void> preview(InvoiceModel invoice, QPointer<QWidget> parent, std::function<void()> opening)
{
    QCoro::Task<void> previewing =
        InvoicePdfHelper::previewAndPrintPdf(std::move(invoice), std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> save(InvoiceModel invoice)
{
    QCoro::Task<QString> saving = InvoicePdfHelper::sharePdfDirectly(std::move(invoice));
    const QString path = co_await saving;
    co_return path;
}

} // namespace InvoicePdfCalls
