#include "features/customers/utils/customer_pdf_helper.h"

#include "core/pdf/account_statement_pdf.h"

AccountStatement CustomerPdfHelper::_statementOf(const CustomerModel &customer, double debt)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::customer;
    statement.name = customer.name;
    statement.phone = customer.phone;
    statement.total = debt;
    statement.invoices = customer.invoices;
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
        AccountStatementPdf::previewAndPrint(_statementOf(customer, debt), std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> CustomerPdfHelper::sharePdfDirectly(CustomerModel customer, double debt)
{
    pdf::PdfDocument document = _buildPdfDocument(customer, debt);
    const QString path = co_await AccountStatementPdf::saveToDesktop(std::move(document), customer.name);
    co_return path;
}
