/*
 * Lays out one invoice as an A4 document and hands it to the print preview or saves it on the
 * desktop. buildDocument works out the sums once in a Figures value, then stacks the header band,
 * the party box, the lines table, the discount box if there is a discount, and the summary row.
 * Both coroutines read the shop's name first and capture it with a copy of the invoice, so the
 * document depends only on values fixed at the time of the call.
 */
#include "features/invoices/utils/invoice_pdf_helper.h"

#include "core/pdf/pdf_shared.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "kit/pdf/pdf_files.h"
#include "kit/pdf/pdf_print.h"

#include <optional>

namespace {

using namespace pdf;

// QColor ignores the alpha byte of a QRgb and makes the colour opaque, so six-digit values such as
// 0x263238 need no leading FF.
QColor hex(QRgb rgb)
{
    return QColor(rgb);
}

// What the body prints besides the invoice's own fields, worked out once.
// nullopt: a sum that cannot be held, printed as such, never as a wrapped figure.
struct Figures : InvoiceFigures
{
    // Stays empty when showsDiscount is false; discountBox, its one reader, is built under the
    // same flag.
    QString discountLabel;
};

QString moneyOrFailure(const std::optional<qint64> &cents, const QString &prefix = QString())
{
    // The prefix goes only before a real amount. With the discount's "- ", a sum that could not be
    // held prints the failure text alone, without a minus.
    return cents ? prefix + PdfShared::moneyFromCents(*cents) : InvoiceModel::uncountableText();
}

Figures figuresOf(const InvoiceModel &invoice)
{
    // The first initialiser fills the InvoiceFigures base, the second the label, still empty here.
    Figures figures{invoice.figures(), {}};
    if (!figures.showsDiscount)
        return figures;
    if (invoice.discountType == InvoiceModel::discountPercentage) {
        // The number and its percent sign are joined before the isolation, so they stay one
        // left-to-right run inside the Arabic label: a value of 10 shows as "10.0%". A missing
        // value counts as 0.
        figures.discountLabel = QStringLiteral("الحسم الممنوح (")
                                + isolateLtr(jsonTextForm(invoice.discountValue.value_or(0.0)) + QLatin1Char('%'))
                                + QStringLiteral("):");
    } else {
        figures.discountLabel = QStringLiteral("الحسم الممنوح:");
    }
    return figures;
}

Block amount(const QString &money, const TextStyle &style, Align align = Align::start)
{
    // Isolated so that the sign, the currency mark and the digits keep their left-to-right order
    // next to Arabic text.
    return Text{isolateLtr(money), style, align, true};
}

Block headerBlock(const InvoiceModel &invoice, const QString &shopName)
{
    Column names;
    names.items = {
        Text{shopName, {28, true, hex(0x263238)}},
        Space{5},
        Text{InvoicePdfHelper::title(invoice.type), {16, false, hex(0x546E7A)}},
    };
    Column numberAndDate;
    // The "#" is appended before the isolation and so stays attached to the number: id 57 without
    // a number of its own prints as "INV-57#".
    numberAndDate.items = {
        Text{QStringLiteral("رقم الفاتورة: ") + isolateAuto(InvoicePdfHelper::printedNumber(invoice) + QLatin1Char('#')),
             {14, true, hex(0x37474F)}, Align::end},
        Space{4},
        Text{QStringLiteral("التاريخ: ") + isolateAuto(PdfShared::dateOnly(invoice.date)), {12, false, hex(0x616161)},
             Align::end},
    };
    Row row;
    // The shop's name takes what the number leaves, so a long name wraps and the number never does.
    row.items = {RowItem{names, 1}, RowItem{numberAndDate}};
    row.justify = Justify::spaceBetween;
    row.cross = CrossAlign::center;
    Box band;
    band.child = row;
    band.padding.bottom = 20;
    band.border = Border::bottomOnly({2, hex(0xB0BEC5)});
    return band;
}

Block partyBox(const InvoiceModel &invoice)
{
    Row row;
    // The label keeps its own width and the name takes the rest, on two lines at most. The blanks
    // after the colon are the gap between them, since the row sets no spacing.
    row.items = {
        RowItem{Text{QStringLiteral("المطلوب من ") + InvoicePdfHelper::partyLabel(invoice.type) + QStringLiteral(":  "),
                     {14, true, hex(0x37474F)}}},
        // a name of any length keeps the box within the page
        RowItem{Text{isolateAuto(invoice.customerName), {16, true, hex(0x00695C)}, Align::start, false, 2}, 1},
    };
    row.cross = CrossAlign::center;
    Box box;
    box.child = row;
    box.padding = Insets::all(12);
    box.background = hex(0xF5F5F5);
    box.border = Border::all({1, hex(0xE0E0E0)});
    box.radius = Corners::all(8);
    return box;
}

Block linesTable(const InvoiceModel &invoice)
{
    // Cells belong to columns by position, so the five columns here, the five header titles and
    // the five cells of a row must change together and in the same order.
    Table table;
    // Each column as wide as its widest cell, in proportion across the text width.
    table.columns.assign(5, TableColumn::intrinsic());
    table.cellPadding = Insets::all(5);
    table.border = Pen{1, Qt::black};
    table.headerRadius = Corners::top(6);
    // "م" at the left edge: the table keeps the order of its columns on a right-to-left page.
    table.direction = Qt::LeftToRight;

    const TextStyle headerText{12, true, Qt::white};
    TableRow header;
    for (const char16_t *title : {u"م", u"اسم المنتج", u"الكمية", u"السعر", u"المجموع"})
        header.cells.push_back(Text{QString::fromUtf16(title), headerText, Align::center});
    header.background = hex(0x37474F);
    table.header = header;

    const TextStyle cellText{12, false, Qt::black};
    const Pen rule{1, hex(0xE0E0E0)};
    table.rows.reserve(invoice.items.size());
    // Rows follow the invoice's own order and are numbered from 1. An invoice without items leaves
    // the header row alone in the table.
    for (std::size_t i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        TableRow row;
        // The line's total is worked out in cents from the item. If it cannot be held, only that
        // cell shows the failure text and the other cells print as usual.
        row.cells = {
            Text{QString::number(qulonglong(i + 1)), cellText, Align::center, true},
            // a few lines at most: a name of thousands of letters keeps its row within a page
            Text{isolateAuto(item.productName), cellText, Align::center, false, 3},
            Text{QString::number(item.quantity), cellText, Align::center, true},
            amount(PdfShared::money(item.price), cellText, Align::center),
            amount(moneyOrFailure(item.amountCents()), cellText, Align::center),
        };
        row.bottomRule = rule;
        table.rows.push_back(std::move(row));
    }
    return table;
}

// A label at the start and its amount at the end of one line.
Block labelledAmount(const QString &label, const TextStyle &labelStyle, const QString &money, const TextStyle &moneyStyle)
{
    Row row;
    row.items = {RowItem{Text{label, labelStyle}, 1}, RowItem{amount(money, moneyStyle)}};
    row.justify = Justify::spaceBetween;
    row.cross = CrossAlign::center;
    row.spacing = 6;
    return row;
}

Block discountBox(const InvoiceModel &invoice, const Figures &figures)
{
    const QColor red = hex(0xD32F2F);
    const QColor net = hex(0x004D40);
    Column column;
    // The subtotal and the discount come from the computed figures and may print as the failure
    // text. The net amount is the invoice's own total, not a subtraction made here, so it agrees
    // with the summary row below.
    column.items = {
        labelledAmount(QStringLiteral("الإجمالي قبل الحسم:"), {11, false, hex(0x37474F)},
                       moneyOrFailure(figures.subtotalCents), {12, true, Qt::black}),
        Space{6},
        labelledAmount(figures.discountLabel, {11, false, red},
                       moneyOrFailure(figures.discountCents, QStringLiteral("- ")), {12, true, red}),
        Space{6},
        Divider{0.5, hex(0xE0E0E0)},
        Space{6},
        labelledAmount(QStringLiteral("الإجمالي الصافي:"), {13, true, net}, PdfShared::money(invoice.total),
                       {14, true, net}),
    };
    Box box;
    box.child = column;
    box.padding = Insets::all(12);
    box.background = hex(0xFAFAFA);
    box.border = Border::all({1, hex(0xE0E0E0)});
    box.radius = Corners::all(8);
    Row row;  // at the left end, the end of a right-to-left row
    // A fixed width of 250 and no share of the free space: the row keeps room to spare, which
    // Justify::end needs to push the box to the end.
    row.items = {RowItem{box, 0, 250.0}};
    row.justify = Justify::end;
    return row;
}

Block summaryRow(const InvoiceModel &invoice, const Figures &figures)
{
    // The total is called net only when the discount box above has shown a sum before the
    // discount; the amount is invoice.total in both cases.
    const QString totalLabel = figures.showsDiscount ? QStringLiteral("الإجمالي الصافي") : QStringLiteral("الإجمالي الكلي");
    Row row;
    row.items = {
        RowItem{InvoicePdfHelper::_buildStatBox(totalLabel, PdfShared::money(invoice.total), 0x263238), 1},
        RowItem{InvoicePdfHelper::_buildStatBox(QStringLiteral("المبلغ المدفوع"), PdfShared::money(invoice.paid), 0x388E3C), 1},
        RowItem{InvoicePdfHelper::_buildStatBox(QStringLiteral("الرصيد المتبقي"), PdfShared::money(invoice.remaining),
                                                0xD32F2F),
                1},
    };
    row.spacing = 10;
    row.cross = CrossAlign::stretch;  // a label that wraps makes all three boxes grow alike
    return row;
}

Block footer(const PageContext &page)
{
    // The page numbers belong to the page being drawn, not to the invoice, so they come in through
    // the context and the footer can be passed on as a plain function.
    const QColor grey = hex(0x9E9E9E);
    Column column;
    column.items = {
        Divider{0.5, hex(0xE0E0E0)},
        Space{5},
        Text{QStringLiteral("شكراً لتعاملكم معنا"), {14, true, hex(0x546E7A)}, Align::center},
        Text{QStringLiteral("تم إصدار هذه الفاتورة بواسطة تطبيق فورتيلان"), {10, false, grey}, Align::center},
        Space{5},
        Text{QStringLiteral("صفحة %1 من %2").arg(page.pageNumber).arg(page.pagesCount), {10, false, grey}, Align::center},
    };
    return column;
}

PdfDocument buildDocument(const InvoiceModel &invoice, const QString &shopName)
{
    const Figures figures = figuresOf(invoice);
    A4PageLayout page;
    page.theme = PdfShared::cairoTheme();
    // Captures the figures and both arguments by reference, so it may run only while buildDocument
    // is still on the stack, no later than the addPage call below.
    page.body = [&] {
        std::vector<Block> body{
            headerBlock(invoice, shopName),
            Space{20},
            partyBox(invoice),
            Space{30},
            linesTable(invoice),
            Space{20},
        };
        // The box brings its own gap with it. Without a discount both are left out, and the table
        // and the summary stay a single gap of 20 apart.
        if (figures.showsDiscount) {
            body.push_back(discountBox(invoice, figures));
            body.push_back(Space{20});
        }
        body.push_back(summaryRow(invoice, figures));
        return body;
    };
    page.footer = footer;

    PdfDocument document;
    document.setTitle(InvoicePdfHelper::jobName(invoice));
    document.addPage(page);
    return document;
}

// A name's blanks as "_".
QString underscored(QString text)
{
    // Changes its own copy, so the caller's text stays as it was. Only the plain space is
    // replaced, one for one: two in a row give "__", and a tab is kept.
    return text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

QString InvoicePdfHelper::title(const QString &type)
{
    if (type == InvoiceModel::typeSale)
        return QStringLiteral("فاتورة مبيعات");
    if (type == InvoiceModel::typeSaleReturn)
        return QStringLiteral("فاتورة مرتجع مبيعات");
    if (type == InvoiceModel::typePurchaseReturn)
        return QStringLiteral("فاتورة مرتجع مشتريات");
    // Also the title of an unknown or empty type.
    return QStringLiteral("فاتورة مشتريات");
}

QString InvoicePdfHelper::partyLabel(const QString &type)
{
    // The match is case-sensitive, and an empty type falls to the supplier, in line with the
    // purchase title it gets from title().
    return type.contains(QStringLiteral("sale")) ? QStringLiteral("الزبون") : QStringLiteral("المورد");
}

QString InvoicePdfHelper::printedNumber(const InvoiceModel &invoice)
{
    // the number the screens and the books know it by; the id stands in only when there is none
    return invoice.number.isEmpty() ? QStringLiteral("INV-") + QString::number(invoice.id) : invoice.number;
}

QString InvoicePdfHelper::jobName(const InvoiceModel &invoice)
{
    // Uses the id even when the invoice has a number, so two invoices of the same person get
    // different job names: "Blue Shop" with id 57 ends in "Blue_Shop_INV-57.pdf".
    return QStringLiteral("فاتورة_") + underscored(invoice.customerName) + QStringLiteral("_INV-")
           + QString::number(invoice.id) + QStringLiteral(".pdf");
}

QString InvoicePdfHelper::fileName(const InvoiceModel &invoice)
{
    // The bare id stands in here, without the "INV-" that printedNumber puts before it: id 57
    // gives a name ending in "_57.pdf".
    const QString number = invoice.number.isEmpty() ? QString::number(invoice.id) : invoice.number;
    // a long name is cut (at the end of a grapheme) where the file system's name limit needs it
    return pdf::fittedFileName(QStringLiteral("فاتورة_") + underscored(pdf::withoutUnsafeFileNameCharacters(invoice.customerName))
                                   + QLatin1Char('_') + underscored(pdf::withoutUnsafeFileNameCharacters(number)),
                               QStringLiteral(".pdf"));
}

pdf::Block InvoicePdfHelper::_buildStatBox(const QString &label, const QString &value, QRgb colour)
{
    Column content;
    content.items = {
        Text{label, {12, true, hex(0x37474F)}, Align::center},
        Space{8},
        amount(value, {16, true, hex(colour)}, Align::center),
    };
    Box box;
    box.child = content;
    box.padding = Insets::symmetric(8, 12);
    box.background = hex(0xECEFF1);
    box.border = Border::all({1, hex(0xB0BEC5)});
    box.radius = Corners::all(8);
    // Keeps the label and the amount in the middle when summaryRow stretches this box to the
    // height of a taller neighbour.
    box.childAlign = VAlign::center;
    return box;
}

pdf::PdfDocument InvoicePdfHelper::_buildPdfDocument(const InvoiceModel &invoice)
{
    // Builds on the calling thread and returns when the document is ready, unlike the two
    // coroutines below.
    return buildDocument(invoice, PdfShared::shopName());
}

// The parameters are taken by value because the coroutine goes on after its caller's statement has
// ended; a reference could dangle after the first suspension.
QCoro::Task<void> InvoicePdfHelper::previewAndPrintPdf(InvoiceModel invoice, QPointer<QWidget> parent,
                                                       std::function<void()> opening)
{
    const QString job = jobName(invoice);  // named: no temporaries inside a co_await (g++ 12)
    // The preferences are read here, on the user-interface thread; the document is built, laid
    // out and written on a worker.
    std::function<pdf::PdfDocument()> build = [invoice, shopName = PdfShared::shopName()] {
        return buildDocument(invoice, shopName);
    };
    // A QCoro task starts when it is created, so the preview is already under way here. Awaiting
    // it holds this coroutine until the preview has closed and rethrows its failure to the caller.
    QCoro::Task<void> previewing = pdf::previewAndPrint(std::move(build), job, std::move(parent), std::move(opening));
    co_await previewing;
}

QCoro::Task<QString> InvoicePdfHelper::sharePdfDirectly(InvoiceModel invoice)
{
    // The shop's name is read as the capture is made, before the first suspension and so on the
    // caller's thread; the worker sees only the copies.
    std::function<pdf::PdfDocument()> build = [invoice, shopName = PdfShared::shopName()] {
        return buildDocument(invoice, shopName);
    };
    // A failed build throws out of this await, so the save below is not reached and no file is
    // written for it.
    const QByteArray bytes = co_await pdf::buildPdfInBackground(std::move(build));
    const QString file = fileName(invoice);
    const QString path = co_await pdf::saveToDesktop(bytes, file);
    co_return path;
}
