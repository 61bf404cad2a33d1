#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

// The one way the invoice screens open the invoice editor: for a new invoice of `type`, or for
// `invoice` (its own type) to change it; as a page over `context`, or in the desktop dialog
// frame (at most 70 % of the window's width and 90 % of its height). True when it saved.
QCoro::Task<bool> openInvoiceEditor(QWidget *context, std::optional<InvoiceModel> invoice, QString type, bool inDialog);

// Edits the invoice `id` on its details read afresh from the back end, never on a copy the
// screen holds (a card's or a cached one: its paid amount may be older than the books, and an
// unchanged save would take a payment back). When only the cache answers or the read fails it
// says so over `context` and opens nothing: nullopt. Otherwise whether the editor saved.
QCoro::Task<std::optional<bool>> editInvoiceAfresh(QPointer<QWidget> context, qint64 id, bool inDialog);

// What the editor is not opened with when the back end cannot be read.
QString invoiceEditNeedsConnectionMessage();
