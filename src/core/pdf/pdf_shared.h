#pragma once

#include "kit/pdf/pdf_theme.h"

#include <QString>

#include <exception>

// What the shop's PDF documents (statements and invoices) share.
namespace PdfShared {

inline constexpr const char *regularFontAsset = "assets/fonts/Cairo-Regular.ttf";
inline constexpr const char *boldFontAsset = "assets/fonts/Cairo-Bold.ttf";

// The Cairo faces, read from the application's bundled fonts for every document. Throws
// PdfError when a face cannot be read.
pdf::PdfTheme cairoTheme();

// The shop's name: the preferences value "shop_name" in its text form, read anew at every call;
// "اسم المحل التجاري" when nothing is stored.
QString shopName();

// "$ " followed by the amount with exactly two decimals, exact to the cent, no thousands
// separator: 1250.5 gives "$ 1250.50", -12 gives "$ -12.00".
QString money(double dollars);
QString moneyFromCents(qint64 cents);

// A date up to its first "T" (the whole text when it has none).
QString dateOnly(const QString &date);

// Today's local date as yyyy-mm-dd.
QString today();

// Why a PDF could not be saved, in the user's words, for the notice after "تعذّرت مشاركة …: ";
// empty for a failure that is not a file that could not be saved.
QString saveFailureReason(const std::exception_ptr &failure);
// `notice` alone, or followed by ": " and the reason when there is one.
QString withSaveFailureReason(const QString &notice, const std::exception_ptr &failure);

} // namespace PdfShared
