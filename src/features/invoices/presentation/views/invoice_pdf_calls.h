#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Where the invoice screens reach the invoice PDF: the print preview and the file saved to the
// desktop (its path). Failures reach the caller.
namespace InvoicePdfCalls {
QCoro::Task<void> preview(InvoiceModel invoice, QPointer<QWidget> parent, std::function<void()> opening);
QCoro::Task<QString> save(InvoiceModel invoice);
} // namespace InvoicePdfCalls
