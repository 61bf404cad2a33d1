/*
 * Opens the invoice editor for the invoice screens and hands back whether it saved.
 * editInvoiceAfresh reads the invoice first and then goes through openInvoiceEditor, so new and
 * edited invoices share one choice between dialog and page.
 */
#include "features/invoices/presentation/views/invoice_editor_route.h"

#include "core/di/service_locator.h"
#include "core/widgets/form_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "kit/bloc/request.h"

QCoro::Task<bool> openInvoiceEditor(QWidget *context, std::optional<InvoiceModel> invoice, QString type, bool inDialog)
{
    QWidget *editor = new CreateInvoiceView(std::move(invoice), std::move(type));
    if (inDialog) {
        QCoro::Task<bool> shown = showFormDialog(context, editor, 0.7, 0.9);
        const bool saved = co_await shown;
        co_return saved;
    }
    QCoro::Task<bool> shown = pushFormPage(context, editor);
    const bool saved = co_await shown;
    co_return saved;
}

QString invoiceEditNeedsConnectionMessage()
{
    return QStringLiteral("تعذّر جلب الفاتورة من الخادم، لا يمكن تعديلها دون اتصال");
}

QCoro::Task<std::optional<bool>> editInvoiceAfresh(QPointer<QWidget> context, qint64 id, bool inDialog)
{
    if (!context)
        co_return std::nullopt;
    QCoro::Task<InvoicesRepository::Details> reading = sl.get<InvoicesRepository>().readInvoiceDetails(id);
    auto reply = co_await request(context.data(), std::move(reading));
    // The view may have been deleted while the read was suspended, so `context` is tested again
    // before anything is shown over it.
    if (reply.gone() || !context)
        co_return std::nullopt;
    if (reply.failed() || reply.value().fromCache) {
        showAppSnackBar(context, invoiceEditNeedsConnectionMessage(), true);
        co_return std::nullopt;
    }
    InvoiceModel invoice = reply.take().invoice;
    // Copied out before the move: the call below takes both the moved invoice and its type, and
    // reading the type there would depend on the order in which the arguments are evaluated.
    const QString type = invoice.type;
    QCoro::Task<bool> editing = openInvoiceEditor(context, std::move(invoice), type, inDialog);
    const bool saved = co_await editing;
    co_return std::optional<bool>(saved);
}
