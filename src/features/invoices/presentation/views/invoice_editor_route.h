#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The one way the invoice screens open the invoice editor: for a new invoice of `type`, or for
// `invoice` (its own type) to change it; as a page over `context`, or in the desktop dialog
// frame (at most 70 % of the window's width and 90 % of its height). True when it saved.
QCoro::Task<bool> openInvoiceEditor(QWidget *context, std::optional<InvoiceModel> invoice, QString type, bool inDialog);
