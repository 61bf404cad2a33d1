/*
 * Turns a supplier into the account statement that AccountStatementPdf previews or saves. Both
 * public methods go through _statementOf(), which empties the supplier it is given, so what each
 * caller passes, a moved value or a copy, decides whether the supplier can still be used
 * afterwards.
 */
#include "features/suppliers/utils/supplier_pdf_helper.h"

#include "core/pdf/account_statement_pdf.h"

AccountStatement SupplierPdfHelper::_statementOf(SupplierModel supplier)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::supplier;
    statement.name = std::move(supplier.name);
    statement.phone = std::move(supplier.phone);
    statement.total = supplier.balance;
    statement.invoices = std::move(supplier.invoices);
    return statement;
}

pdf::PdfDocument SupplierPdfHelper::_buildPdfDocument(const SupplierModel &supplier)
{
    return AccountStatementPdf::build(_statementOf(supplier));
}

QCoro::Task<void> SupplierPdfHelper::previewAndPrintPdf(SupplierModel supplier, QPointer<QWidget> parent,
                                                   std::function<void()> opening)
{
    QCoro::Task<void> previewing =
        AccountStatementPdf::previewAndPrint(_statementOf(std::move(supplier)), std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> SupplierPdfHelper::sharePdfDirectly(SupplierModel supplier)
{
    // Goes through a const reference, so _statementOf() consumes a copy and supplier.name is still
    // there to name the file below.
    pdf::PdfDocument document = _buildPdfDocument(supplier);
    const QString path = co_await AccountStatementPdf::saveToDesktop(std::move(document), supplier.name);
    co_return path;
}
