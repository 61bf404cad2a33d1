#pragma once

#include "core/pdf/account_statement_pdf.h"
#include "features/suppliers/data/models/supplier_model.h"
#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The supplier's account statement: printed through the print preview or saved as a PDF file on
// the desktop. The total printed is the supplier's balance (below 0: the shop owes the supplier).
// Every failure (a font that cannot be read, a print preview that fails, no desktop folder, a
// file that cannot be written) reaches the caller as a PdfError.
class SupplierPdfHelper
{
public:
    // Opens the print preview of the statement over `parent` (window-modal, never exec()) and
    // completes when it has closed; the job is named after the supplier.
    static QCoro::Task<void> previewAndPrintPdf(SupplierModel supplier, QPointer<QWidget> parent = {},
                                                std::function<void()> opening = {});

    // Writes the statement to the desktop folder as "كشف_حساب_<name>.pdf" and returns the file's
    // full path, never an empty one.
    static QCoro::Task<QString> sharePdfDirectly(SupplierModel supplier);

private:
    // By value, as the customer's: the invoices are moved on, not copied.
    static AccountStatement _statementOf(SupplierModel supplier);
    static pdf::PdfDocument _buildPdfDocument(const SupplierModel &supplier);
};
