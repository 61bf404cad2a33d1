#pragma once

#include "features/invoices/data/models/invoice_model.h"

#include <QColor>
#include <QString>

// How the invoice screens write an invoice's figures and names.
namespace InvoiceTexts {

// A type that contains "return".
bool isReturn(const QString &type);
// The invoice's number, or its id when it has none.
QString numberOrId(const InvoiceModel &invoice);
// The date up to its first "T" (a time part cut off), or the whole text.
QString dateOnly(const QString &date);
// "مبيعات", "مرتجع مبيعات", "مشتريات", "مرتجع مشتريات"; empty for any other type.
QString typeLabel(const QString &type);
// "$ 150.0", "- $ 35.0" on a return: the net total in its shortest decimal form, one decimal
// kept for whole numbers, never cut to cents.
QString totalText(const InvoiceModel &invoice);

// The list's and the grid's status badge, by the status as sent: "paid", "partial", anything
// else unpaid.
struct Badge
{
    QString text;
    QColor ink;
    QColor fill;
};
Badge listBadge(const QString &status);

// The colours that tell a return (rose) from any other invoice.
inline const QColor roseInk{0xE1, 0x1D, 0x48};
inline const QColor roseFill{0xFF, 0xF1, 0xF2};
inline const QColor roseBorder{0xFE, 0xCD, 0xD3};
inline const QColor amberInk{0xD9, 0x77, 0x06};
inline const QColor amberFill{0xFE, 0xF3, 0xC7};

} // namespace InvoiceTexts
