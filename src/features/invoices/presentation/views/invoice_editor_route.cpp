#include "features/invoices/presentation/views/invoice_editor_route.h"

#include "core/widgets/form_page.h"
#include "features/invoices/presentation/views/create_invoice_view.h"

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
