#pragma once

#include "core/pdf/account_statement_pdf.h"
#include "features/customers/data/models/customer_model.h"
#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The customer's account statement: printed through the print preview or saved as a PDF file on
// the desktop. Every failure (a font that cannot be read, a print preview that fails, no desktop
// folder, a file that cannot be written) reaches the caller as a PdfError.
class CustomerPdfHelper
{
public:
    // Opens the print preview of the statement over `parent` (window-modal, never exec()) and
    // completes when it has closed; the job is named after the customer. `debt` is the debt the
    // caller shows, printed in the total box.
    static QCoro::Task<void> previewAndPrintPdf(CustomerModel customer, double debt, QPointer<QWidget> parent = {},
                                                std::function<void()> opening = {});

    // Writes the statement to the desktop folder as "كشف_حساب_<name>.pdf" and returns the file's
    // full path, never an empty one.
    static QCoro::Task<QString> sharePdfDirectly(CustomerModel customer, double debt);

private:
    // Takes the customer by value: a long account's invoices are moved, not copied, on the way
    // to the worker that builds the statement.
    static AccountStatement _statementOf(CustomerModel customer, double debt);
    static pdf::PdfDocument _buildPdfDocument(const CustomerModel &customer, double debt);
};
