#pragma once

#include "features/invoices/data/models/invoice_model.h"
#include "kit/pdf/pdf_blocks.h"
#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// One invoice as an A4 PDF in Arabic: shown in the print preview or saved as a file on the
// desktop. Every failure (a font that cannot be read, a preview that fails, no desktop folder, a
// file that cannot be written) reaches the caller as a pdf::PdfError; the caller shows
// "تعذّرت مشاركة الفاتورة" (or its print message) for it.
class InvoicePdfHelper
{
public:
    // Opens the print preview of the invoice over `parent` (window-modal, never exec(); through
    // the page's Navigator, so it closes with the page) and completes when it has closed. The
    // document is laid out and written off the user-interface thread first; `opening` is called
    // as the preview is about to open (the caller's busy state ends). The print job is named
    // jobName(invoice).
    static QCoro::Task<void> previewAndPrintPdf(InvoiceModel invoice, QPointer<QWidget> parent = {},
                                                std::function<void()> opening = {});

    // Writes the invoice to the desktop folder as fileName(invoice) and returns the file's full
    // path, never an empty one.
    static QCoro::Task<QString> sharePdfDirectly(InvoiceModel invoice);

    // The number printed in the header: the invoice's own, "INV-" and the id when it has none.
    static QString printedNumber(const InvoiceModel &invoice);
    // "فاتورة_" + the person's name with blanks as "_" + "_INV-" + the id + ".pdf"; any other
    // character is kept (it names a print job, not a file).
    static QString jobName(const InvoiceModel &invoice);
    // "فاتورة_" + the cleaned name + "_" + the cleaned number (the id when the number is empty)
    // + ".pdf": nothing in the name or the number can leave the desktop folder.
    static QString fileName(const InvoiceModel &invoice);

    // The title: "فاتورة مبيعات" for a sale, "فاتورة مشتريات" for a purchase, "فاتورة مرتجع
    // مبيعات" and "فاتورة مرتجع مشتريات" for the returns.
    static QString title(const QString &type);
    // "الزبون" for a type that contains "sale", else "المورد".
    static QString partyLabel(const QString &type);

    // The document both operations write (they build it on a worker thread); reads the shop's
    // name and the fonts anew. Throws PdfError when a font cannot be read.
    static pdf::PdfDocument _buildPdfDocument(const InvoiceModel &invoice);
    // One summary box: the label over the amount in `colour`.
    static pdf::Block _buildStatBox(const QString &label, const QString &value, QRgb colour);
};
