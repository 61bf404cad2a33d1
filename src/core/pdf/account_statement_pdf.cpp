/*
 * Turns one account into an A4 statement, for a customer or a supplier. A style table picked by
 * the account's kind supplies the wording, sizes, colours and the invoice type that counts as a
 * return, while the layout code is shared. Building first reads the entries into invoices and sums
 * what remains on the returns; the block functions then compose header, boxes, table and footer
 * from those values. Amounts are added as whole cents, so sums pick up no floating-point error.
 * Previewing reads the shop name first and hands the build over as a function, and saving turns a
 * finished document into bytes before writing them.
 */
#include "core/pdf/account_statement_pdf.h"

#include "core/pdf/pdf_shared.h"
#include "core/utils/money.h"
#include "features/invoices/data/models/invoice_model.h"
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_files.h"
#include "kit/pdf/pdf_print.h"

#include <new>

namespace {

using namespace pdf;

// The QColor constructor for a QRgb ignores the alpha byte and makes the colour opaque, so
// six-digit values such as 0x263238 work without a leading FF.
QColor hex(QRgb rgb)
{
    return QColor(rgb);
}

// What tells the two statements apart.
struct StatementStyle
{
    // Both styles below are filled by position, so a field added, removed or moved here needs the
    // same change at the same place in each list.
    QRgb shopNameColor;
    QString subtitle;
    double subtitleSize;
    QRgb headerRule;
    QString infoLabel;
    QRgb nameColor;
    // Invoices of this type count as returns: they are summed into the returns box and printed in
    // red with a minus before the net amount.
    QString returnType;
    double spaceBeforeHeading;
    QString heading;
    double headingSize;
    QRgb headingColor;
    QRgb tableHeader;
    // Goes before the invoice number in the table, outside the number's direction isolate.
    QString numberPrefix;
    QString noInvoices;
    // Padding on all four sides of the notice that replaces the table when there are no invoices.
    double noInvoicesSpace;
    QString leftSignature;
    QString rightSignature;
    double signatureSize;
    double footerTextSize;
    double footerLineGap;
};

// The styles are function-local statics, built once on first use. C++ makes that initialisation
// thread-safe, which matters because a build may run on a worker while another thread asks for a
// style. The returned reference stays valid until the program ends.
const StatementStyle &styleFor(AccountStatement::Kind kind)
{
    static const StatementStyle customer{
        0x263238,
        QStringLiteral("كشف حساب مالي (تفصيلي)"),
        16,
        0xB0BEC5,
        QStringLiteral("معلومات الزبون:"),
        0x00695C,
        InvoiceModel::typeSaleReturn,
        30,
        QStringLiteral("سجل الفواتير والحركات:"),
        14,
        0x37474F,
        0x37474F,
        QString(),
        QStringLiteral("لا توجد فواتير مسجلة لهذا الزبون"),
        0,
        QStringLiteral("توقيع المحاسب / الإدارة: ........................"),
        QStringLiteral("توقيع الزبون للمطابقة: ........................"),
        12,
        10,
        5,
    };
    static const StatementStyle supplier{
        0x4A148C,
        QStringLiteral("كشف حساب مورد (تفصيلي)"),
        15,
        0xCE93D8,
        QStringLiteral("بيانات الحساب:"),
        0x4A148C,
        InvoiceModel::typePurchaseReturn,
        25,
        QStringLiteral("سجل الفواتير والحركات المالية:"),
        13,
        0x263238,
        0x6A1B9A,
        QStringLiteral("  "),
        QStringLiteral("لا توجد فواتير أو حركات مسجلة لهذا المورد حالياً"),
        20,
        QStringLiteral("توقيع إدارة المحل: ........................"),
        QStringLiteral("توقيع المندوب / الشركة: ........................"),
        11,
        9,
        3,
    };
    return kind == AccountStatement::Kind::customer ? customer : supplier;
}

const QColor grey = hex(0x9E9E9E);

// Every entry is read as an invoice: one that cannot be read makes the whole build fail, since
// a statement with lines missing handed to a customer is worse than none.
std::vector<InvoiceModel> readInvoices(const std::vector<nlohmann::json> &entries)
{
    // Keeps the order of the entries, which is also the order of the printed rows. The position in
    // an error message counts from 1, so "invoice entry 3" is the entry that would have been row
    // 3.
    std::vector<InvoiceModel> invoices;
    invoices.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json &entry = entries[i];
        if (!entry.is_object())
            throw PdfError("invoice entry " + std::to_string(i + 1) + " is not a map");
        try {
            invoices.push_back(InvoiceModel::fromJson(entry));
        } catch (const std::bad_alloc &) {
            // Running out of memory says nothing about the entry, so it passes through unchanged
            // instead of being reported as an unreadable invoice.
            throw;
        } catch (const std::exception &e) {
            throw PdfError("invoice entry " + std::to_string(i + 1) + " cannot be read: " + e.what());
        }
    }
    return invoices;
}

// An amount box: a label over a large amount, centred.
Block amountBox(const QString &label, const QString &amount, QRgb background, QRgb border,
                QRgb labelColor, QRgb amountColor)
{
    Column content;
    content.items = {
        Text{label, {10, true, hex(labelColor)}, Align::center},
        Space{6},
        Text{isolateLtr(amount), {16, true, hex(amountColor)}, Align::center},
    };
    // The minimum height and the centring match the person's box in the same row, so short
    // contents still line up.
    Box box;
    box.child = content;
    box.padding = Insets::all(5);
    box.background = hex(background);
    box.border = Border::all({1, hex(border)});
    box.radius = Corners::all(8);
    box.minHeight = 75;
    box.childAlign = VAlign::center;
    return box;
}

Block headerBand(const StatementStyle &style, const QString &shopName, const QString &date)
{
    Column titles;
    titles.items = {
        Text{shopName, {26, true, hex(style.shopNameColor)}},
        Space{5},
        Text{style.subtitle, {style.subtitleSize, false, hex(0x546E7A)}},
    };
    Row row;
    // The names take what the date leaves, so a long shop name wraps and the date never does.
    row.items = {RowItem{titles, 1}, RowItem{Text{QStringLiteral("تاريخ الكشف: ") + isolateLtr(date), {12, false, grey}}}};
    // The first item has a flex of 1 and the date has none, so the date is measured at its own
    // width and the names get the remainder.
    row.justify = Justify::spaceBetween;
    row.cross = CrossAlign::center;
    Box band;
    band.child = row;
    band.padding.bottom = 20;
    band.border = Border::bottomOnly({2, hex(style.headerRule)});
    return band;
}

Block summaryBoxes(const AccountStatement &statement, const StatementStyle &style, qint64 returnsCents)
{
    const bool customer = statement.kind == AccountStatement::Kind::customer;
    Column info;
    info.items = {
        Text{style.infoLabel, {11, false, hex(0x546E7A)}},
        Space{2},
        Text{statement.name, {15, true, hex(style.nameColor)}, Align::start, false, 2},  // any length fits the box
    };
    // A missing phone and an empty one are treated alike for a customer, who then gets no phone
    // line at all; a supplier always gets the line.
    const bool hasPhone = statement.phone && !statement.phone->isEmpty();
    if (customer && hasPhone) {
        info.items.push_back(Text{QStringLiteral("هاتف: ") + isolateLtr(*statement.phone), {10, false, hex(0x37474F)}});
    } else if (!customer) {
        // a supplier without a phone says so; one whose phone is an empty text has nothing after
        const QString phone = !statement.phone ? QStringLiteral("لا يوجد رقم")
                              : hasPhone       ? isolateLtr(*statement.phone)
                                               : QString();
        info.items.push_back(Text{QStringLiteral("الهاتف: ") + phone, {10, false, hex(0x37474F)}});
    }
    Box infoBox;
    infoBox.child = info;
    infoBox.padding = Insets::symmetric(12, 8);
    infoBox.background = hex(0xF5F5F5);
    infoBox.border = Border::all({1, hex(0xE0E0E0)});
    infoBox.radius = Corners::all(8);
    infoBox.minHeight = 75;
    infoBox.childAlign = VAlign::center;

    const Block returns = amountBox(QStringLiteral("المتبقي من المرتجعات"), PdfShared::moneyFromCents(returnsCents),
                                    0xFFEBEE, 0xEF9A9A, 0xC62828, 0xB71C1C);
    // The supplier's sign picks the label and is then dropped: a total of -150 prints as 150 in
    // red under the label for what the shop owes, while 0 or more prints in green as credit. A
    // customer's total keeps its sign under a single label.
    Block total;
    if (customer) {
        total = amountBox(QStringLiteral("إجمالي الديون المستحقة"), PdfShared::money(statement.total), 0xFFEBEE,
                          0xEF9A9A, 0xC62828, 0xB71C1C);
    } else if (statement.total < 0) {
        total = amountBox(QStringLiteral("إجمالي الديون (مطلوب منا)"), PdfShared::money(-statement.total), 0xFFEBEE,
                          0xEF9A9A, 0xC62828, 0xB71C1C);
    } else {
        total = amountBox(QStringLiteral("إجمالي الرصيد (لنا عنده)"), PdfShared::money(statement.total), 0xE8F5E9,
                          0xA5D6A7, 0x2E7D32, 0x1B5E20);
    }

    Row row;
    // The person's box takes 4 parts of the width and each amount box 3, after the spacing is
    // taken off.
    row.items = {RowItem{infoBox, 4}, RowItem{returns, 3}, RowItem{total, 3}};
    row.spacing = 10;
    row.cross = CrossAlign::stretch;  // a long name makes all three boxes grow alike
    return row;
}

Block invoiceTable(const std::vector<InvoiceModel> &invoices, const StatementStyle &style)
{
    Table table;
    // Seven relative widths adding up to 19, so the description column gets 4/19 of the table.
    // Widths, header titles and row cells are matched by position: a column added or moved has to
    // change in all three lists.
    for (double flex : {1, 3, 4, 3, 2, 3, 3})
        table.columns.push_back(TableColumn::flexible(flex));
    table.cellPadding = Insets::symmetric(4, 6);
    table.border = Pen{1, hex(0xE0E0E0)};

    const TextStyle headerText{10, true, Qt::white};
    TableRow header;
    for (const char16_t *title : {u"م", u"التاريخ", u"البيان", u"الصافي", u"الحسم", u"المدفوع", u"المتبقي"})
        header.cells.push_back(Text{QString::fromUtf16(title), headerText, Align::center});
    header.background = hex(style.tableHeader);
    table.header = header;

    table.rows.reserve(invoices.size());
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const InvoiceModel &invoice = invoices[i];
        const bool isReturn = invoice.type == style.returnType;
        const TextStyle text = isReturn ? TextStyle{10, true, hex(0xB71C1C)} : TextStyle{10, false, Qt::black};
        // Figures keep to one line, set smaller when a narrow column cannot hold them; a number or
        // date of any length from the back end to two lines at most.
        const auto cell = [&text](const QString &value) { return Text{value, text, Align::center, true, 2}; };
        // An invoice without a number is identified by its id, so the description cell is never
        // just the "#" sign.
        const QString number = invoice.number.isEmpty() ? QString::number(invoice.id) : invoice.number;
        const std::optional<qint64> discount = AccountStatementPdf::discountCents(invoice);

        TableRow row;
        // Numbers, dates and amounts are each wrapped in a direction isolate, so the right-to-left
        // text around them cannot reorder their digits and signs. The minus of a return is put
        // inside the isolate for the same reason: outside it, it could land on the other side of
        // the amount.
        row.cells = {
            cell(QString::number(qulonglong(i + 1))),
            cell(isolateAuto(PdfShared::dateOnly(invoice.date))),
            cell(style.numberPrefix + isolateAuto(number + QLatin1Char('#'))),
            cell(isolateLtr((isReturn ? QStringLiteral("- ") : QString()) + PdfShared::money(invoice.total))),
            cell(discount ? isolateLtr(PdfShared::moneyFromCents(*discount)) : QStringLiteral("-")),
            cell(isolateLtr(PdfShared::money(invoice.paid))),
            cell(isolateLtr(PdfShared::money(invoice.remaining))),
        };
        if (isReturn)
            row.background = hex(0xFFEBEE);
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Built anew for each page, since the page number differs. The signature lines are part of it and
// so repeat at the foot of each page.
Block footer(const StatementStyle &style, const PageContext &page)
{
    const QColor ink = hex(0x37474F);
    Row signatures;
    signatures.items = {RowItem{Text{style.leftSignature, {style.signatureSize, false, ink}}},
                        RowItem{Text{style.rightSignature, {style.signatureSize, false, ink}}}};
    signatures.justify = Justify::spaceAround;
    signatures.cross = CrossAlign::center;
    Column column;
    column.items = {
        Space{20},
        signatures,
        Space{15},
        Divider{1, hex(0xE0E0E0)},
        Space{5},
        Text{QStringLiteral("تم إصدار هذا الكشف بواسطة تطبيق فورتيلان  "), {style.footerTextSize, false, grey},
             Align::center},
        Space{style.footerLineGap},
        Text{QStringLiteral("صفحة %1 من %2").arg(page.pageNumber).arg(page.pagesCount),
             {style.footerTextSize, false, grey}, Align::center},
    };
    return column;
}

} // namespace

std::optional<qint64> AccountStatementPdf::discountCents(const InvoiceModel &invoice)
{
    const double value = invoice.discountValue.value_or(0.0);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // rejected along with zero and negative values.
    if (!(value > 0))
        return std::nullopt;
    std::optional<qint64> cents;
    // Any type other than percentage is taken as an amount of money and converted straight to
    // cents.
    if (invoice.discountType == InvoiceModel::discountPercentage) {
        // The percentage with six decimals, as a whole number, so the arithmetic stays exact.
        constexpr qint64 scale = 1000000;
        // 12.5 % becomes 12500000, and 100 % is 100 * scale = 100000000. A value that does not fit
        // gives no discount.
        const std::optional<qint64> percent = toScaled(value, 6);
        if (!percent)
            return std::nullopt;
        if (!invoice.items.empty()) {
            qint64 subtotal = 0;
            for (const InvoiceItem &item : invoice.items) {
                // A line's own total wins when it is above 0; otherwise quantity times unit price
                // stands in, so 3 pieces at 250 cents give 750. An unreadable price counts as 0
                // and leaves the line without weight.
                const std::optional<qint64> line = item.total > 0 ? toCents(item.total)
                                                                  : mulDivRounded(item.quantity, toCents(item.price).value_or(0), 1);
                // A line that cannot be expressed in cents, or a sum that overflows, drops the
                // whole discount: a share of a partial subtotal would print a wrong figure.
                const std::optional<qint64> sum = line ? addCents(subtotal, *line) : std::nullopt;
                if (!sum)
                    return std::nullopt;
                subtotal = *sum;
            }
            // On a subtotal of 20000 cents, 12.5 % gives 20000 × 12500000 ÷ 100000000 = 2500
            // cents.
            cents = mulDivRounded(subtotal, *percent, 100 * scale);
        } else {
            // Without lines only the net total is known: the discount is its share of the gross
            // amount, net ÷ (1 − p) × p, which has no value from 100 % on.
            if (*percent >= 100 * scale)
                return std::nullopt;
            const std::optional<qint64> net = toCents(invoice.total);
            if (!net)
                return std::nullopt;
            // A net of 9000 cents after 10 % gives 9000 × 10000000 ÷ 90000000 = 1000 cents, which
            // is 10 % of the gross 10000. The check above keeps the divisor above zero.
            cents = mulDivRounded(*net, *percent, 100 * scale - *percent);
        }
    } else {
        cents = toCents(value);
    }
    // Tested again after rounding, because a small discount can vanish: 1 % of 10 cents is a tenth
    // of a cent and rounds to 0, so the table shows "-" rather than a zero amount.
    if (!cents || *cents <= 0)
        return std::nullopt;
    return cents;
}

pdf::PdfDocument AccountStatementPdf::build(const AccountStatement &statement)
{
    // Looks up the stored shop name on the calling thread, then does the same work as the other
    // overload.
    return build(statement, PdfShared::shopName());
}

pdf::PdfDocument AccountStatementPdf::build(const AccountStatement &statement, const QString &shopName)
{
    const StatementStyle &style = styleFor(statement.kind);
    const QString date = PdfShared::today();
    // Done before any layout, so an unreadable entry throws before the fonts are loaded. The table
    // and the returns sum both work from this one list.
    const std::vector<InvoiceModel> invoices = readInvoices(statement.invoices);
    qint64 returnsCents = 0;
    for (const InvoiceModel &invoice : invoices) {
        // an amount that cannot be read, or that would overflow the sum, counts as nothing
        if (invoice.type == style.returnType)
            returnsCents = addCents(returnsCents, toCents(invoice.remaining).value_or(0)).value_or(returnsCents);
    }

    A4PageLayout page;
    page.theme = PdfShared::cairoTheme();
    page.body = [&] {
        std::vector<Block> body{
            headerBand(style, shopName, date),
            Space{20},
            summaryBoxes(statement, style, returnsCents),
            Space{style.spaceBeforeHeading},
            Text{style.heading, {style.headingSize, true, hex(style.headingColor)}},
            Space{10},
        };
        if (!invoices.empty()) {
            body.push_back(invoiceTable(invoices, style));
        } else {
            Box empty;
            empty.child = Text{style.noInvoices, {12, false, grey}, Align::center};
            empty.padding = Insets::all(style.noInvoicesSpace);
            body.push_back(empty);
        }
        return body;
    };
    // Captures a copy of the style, not the reference, and is given the page number and the page
    // count when called.
    page.footer = [style](const PageContext &context) { return footer(style, context); };

    PdfDocument document;
    document.setTitle(jobName(statement.name));
    document.addPage(page);
    return document;
}

QString AccountStatementPdf::jobName(const QString &name)
{
    // Only the ordinary space is replaced; other blanks, such as tabs, stay. The copy is needed
    // because replace changes the string in place.
    return QStringLiteral("كشف_حساب_") + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))
           + QStringLiteral(".pdf");
}

QString AccountStatementPdf::fileName(const QString &name)
{
    // a long name is cut where the file system's limit needs it, never inside a letter
    const QString whole = jobName(pdf::withoutUnsafeFileNameCharacters(name));
    const QString extension = QStringLiteral(".pdf");
    return pdf::fittedFileName(whole.chopped(extension.size()), extension);
}

QCoro::Task<void> AccountStatementPdf::previewAndPrint(AccountStatement statement, QPointer<QWidget> parent,
                                                      std::function<void()> opening)
{
    // Has to come before the lambda below, which moves the statement away and would leave the name
    // empty or unspecified.
    const QString job = jobName(statement.name);  // named: no temporaries inside a co_await (g++ 12)
    // The preferences are read here, on the user-interface thread; the rest on a worker.
    // (moved in: a long account's invoices are not copied again on this thread)
    std::function<pdf::PdfDocument()> build = [statement = std::move(statement), shopName = PdfShared::shopName()] {
        return AccountStatementPdf::build(statement, shopName);
    };
    QCoro::Task<void> previewing = pdf::previewAndPrint(std::move(build), job, std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> AccountStatementPdf::saveToDesktop(pdf::PdfDocument document, QString name)
{
    // The document and the name are taken by value, so the coroutine owns them while it is
    // suspended and the caller's objects may go away meanwhile.
    const QByteArray bytes = co_await document.toPdfInBackground();
    const QString file = fileName(name);
    const QString path = co_await pdf::saveToDesktop(bytes, file);
    co_return path;
}
