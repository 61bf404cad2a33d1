/*
 * Maps a customer to an AccountStatement and hands it to AccountStatementPdf, for the print
 * preview or for a file on the desktop. Both routes use _statementOf(), so they carry the same
 * data.
 */
#include "features/customers/utils/customer_pdf_helper.h"

#include "core/pdf/account_statement_pdf.h"

AccountStatement CustomerPdfHelper::_statementOf(CustomerModel customer, double debt)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::customer;
    statement.name = std::move(customer.name);
    statement.phone = std::move(customer.phone);
    // The total is the caller's figure, not customer.debt, which can be 0 while invoices are still
    // open.
    statement.total = debt;
    statement.invoices = std::move(customer.invoices);
    return statement;
}

pdf::PdfDocument CustomerPdfHelper::_buildPdfDocument(const CustomerModel &customer, double debt)
{
    return AccountStatementPdf::build(_statementOf(customer, debt));
}

QCoro::Task<void> CustomerPdfHelper::previewAndPrintPdf(CustomerModel customer, double debt, QPointer<QWidget> parent,
                                                   std::function<void()> opening)
{
    QCoro::Task<void> previewing =
        AccountStatementPdf::previewAndPrint(_statementOf(std::move(customer), debt), std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> CustomerPdfHelper::sharePdfDirectly(CustomerModel customer, double debt)
{
    // Passed by reference and copied inside, because the customer's name is still needed for
    // saving.
    pdf::PdfDocument document = _buildPdfDocument(customer, debt);
    const QString path = co_await AccountStatementPdf::saveToDesktop(std::move(document), customer.name);
    co_return path;
}
