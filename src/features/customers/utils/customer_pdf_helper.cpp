#include "features/customers/utils/customer_pdf_helper.h"

#include "core/pdf/account_statement_pdf.h"

pdf::PdfDocument CustomerPdfHelper::_buildPdfDocument(const CustomerModel &customer, double debt)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::customer;
    statement.name = customer.name;
    statement.phone = customer.phone;
    statement.total = debt;
    statement.invoices = customer.invoices;
    return AccountStatementPdf::build(statement);
}

QCoro::Task<void> CustomerPdfHelper::previewAndPrintPdf(CustomerModel customer, double debt, QPointer<QWidget> parent)
{
    pdf::PdfDocument document = _buildPdfDocument(customer, debt);
    co_await AccountStatementPdf::previewAndPrint(std::move(document), customer.name, std::move(parent));
}

QCoro::Task<QString> CustomerPdfHelper::sharePdfDirectly(CustomerModel customer, double debt)
{
    pdf::PdfDocument document = _buildPdfDocument(customer, debt);
    const QString path = co_await AccountStatementPdf::saveToDesktop(std::move(document), customer.name);
    co_return path;
}
