#pragma once

#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

struct InvoiceModel;

// One person's account as the customer and supplier statements print it.
struct AccountStatement
{
    enum class Kind { customer, supplier };

    Kind kind = Kind::customer;
    QString name;
    std::optional<QString> phone;
    // The customer's debt as shown (its sign kept), or the supplier's balance (below 0 the shop
    // owes the supplier).
    double total = 0;
    // The account's invoices as received; an entry that cannot be read as an invoice prints no
    // row and the rest of the statement is printed.
    std::vector<nlohmann::json> invoices;
};

// The account statement document: an A4 header with the shop's name and today's date, the
// person's box, the returns and total boxes, a table of every invoice and return flowing over as
// many pages as it needs (its header on every page), and signature lines and "page i of n" at the
// foot of every page. Shared by the customer and supplier statements, which differ only in the
// texts and colours of their kind.
class AccountStatementPdf
{
public:
    // Reads the shop's name and the fonts anew. Throws PdfError when a font cannot be read.
    static pdf::PdfDocument build(const AccountStatement &statement);
    // The same with the shop's name given: it reads nothing of the user-interface thread's, so it
    // can run on a worker thread.
    static pdf::PdfDocument build(const AccountStatement &statement, const QString &shopName);

    // "كشف_حساب_" + the name with blanks as "_" + ".pdf"; any character is kept.
    static QString jobName(const QString &name);
    // The same without the characters a file name cannot hold.
    static QString fileName(const QString &name);

    // The print preview over `parent`, the statement built, laid out and written off the
    // user-interface thread; completes when it has closed. Throws PdfError. `opening` is called
    // as the preview is about to open, once the document is prepared.
    static QCoro::Task<void> previewAndPrint(AccountStatement statement, QPointer<QWidget> parent,
                                             std::function<void()> opening = {});
    // Writes the document to the desktop folder and returns the file's path (never empty).
    // Throws PdfError when no folder is known or the file cannot be written.
    static QCoro::Task<QString> saveToDesktop(pdf::PdfDocument document, QString name);

    // The discount one invoice gave, in cents; nullopt when there is none to print (no value,
    // a value not above 0, or a percentage of 100 or more on an invoice without lines, whose
    // gross amount cannot be known).
    static std::optional<qint64> discountCents(const InvoiceModel &invoice);
};
