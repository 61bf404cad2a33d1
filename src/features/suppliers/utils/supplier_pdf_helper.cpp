#include "features/suppliers/utils/supplier_pdf_helper.h"

#include "core/pdf/account_statement_pdf.h"

pdf::PdfDocument SupplierPdfHelper::_buildPdfDocument(const SupplierModel &supplier)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::supplier;
    statement.name = supplier.name;
    statement.phone = supplier.phone;
    statement.total = supplier.balance;
    statement.invoices = supplier.invoices;
    return AccountStatementPdf::build(statement);
}

QCoro::Task<void> SupplierPdfHelper::previewAndPrintPdf(SupplierModel supplier, QPointer<QWidget> parent)
{
    pdf::PdfDocument document = _buildPdfDocument(supplier);
    co_await AccountStatementPdf::previewAndPrint(std::move(document), supplier.name, std::move(parent));
}

QCoro::Task<QString> SupplierPdfHelper::sharePdfDirectly(SupplierModel supplier)
{
    pdf::PdfDocument document = _buildPdfDocument(supplier);
    const QString path = co_await AccountStatementPdf::saveToDesktop(std::move(document), supplier.name);
    co_return path;
}
