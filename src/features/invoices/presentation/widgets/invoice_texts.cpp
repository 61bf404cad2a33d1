/*
 * Turns an invoice's stored values into the short texts and badge colours shown on screen. The
 * functions keep no state; totalText relies on isReturn for its sign.
 */
#include "features/invoices/presentation/widgets/invoice_texts.h"

#include "core/utils/json_text.h"
#include "core/widgets/account_invoice_card.h"

namespace InvoiceTexts {

bool isReturn(const QString &type)
{
    return type.contains(QLatin1String("return"));
}

QString numberOrId(const InvoiceModel &invoice)
{
    return invoice.number.isEmpty() ? QString::number(invoice.id) : invoice.number;
}

QString dateOnly(const QString &date)
{
    // Cuts the text without parsing a date, so "2024-05-01T10:30" gives "2024-05-01" and an empty
    // text stays empty.
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

QString typeLabel(const QString &type)
{
    if (type == InvoiceModel::typeSale)
        return QStringLiteral("مبيعات");
    if (type == InvoiceModel::typeSaleReturn)
        return QStringLiteral("مرتجع مبيعات");
    if (type == InvoiceModel::typePurchase)
        return QStringLiteral("مشتريات");
    if (type == InvoiceModel::typePurchaseReturn)
        return QStringLiteral("مرتجع مشتريات");
    return QString();
}

QString totalText(const InvoiceModel &invoice)
{
    const QString amount = QStringLiteral("$ ") + jsonTextForm(nlohmann::json(invoice.total));
    // The minus depends on the type alone, not on the sign of the total, and stands before the
    // dollar sign.
    return isReturn(invoice.type) ? QStringLiteral("- ") + amount : amount;
}

Badge listBadge(const QString &status)
{
    // the same table as an account's invoice cards
    const AccountInvoiceCard::Chip chip = AccountInvoiceCard::chipFor(status);
    return {chip.text, chip.ink, chip.fill};
}

} // namespace InvoiceTexts
