// Builds a customer's account statement of 1,000 invoice rows and serialises it to PDF bytes,
// then lays out and prints the same rows as a bare QTextDocument table to QPdfWriter, and prints
// the milliseconds, page counts and the ratio between the two. It does the same for an invoice of
// 1,000 lines beside a bare table of its five columns. It also measures the longest gap between
// ticks of a 1 ms timer on the user-interface thread while the statement is serialised in the
// background, beside the same gap when it is serialised on that thread.
//
//   bench_pdf_bench [rows] [--runs n] [--write statement.pdf] [--write-invoice invoice.pdf]

#include "core/pdf/account_statement_pdf.h"
#include "core/pdf/pdf_shared.h"
#include "core/utils/cache_helper.h"
#include "features/invoices/utils/invoice_pdf_helper.h"
#include "kit/pdf/pdf_document.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

using nlohmann::json;

namespace {

std::vector<json> invoiceRows(int count)
{
    std::vector<json> rows;
    rows.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        const bool isReturn = i % 9 == 0;
        const double total = 40.0 + (i * 37 % 500) + 0.25 * (i % 4);
        json row{{"id", i},
                 {"number", i % 3 ? json("INV-" + std::to_string(1000 + i)) : json("")},
                 {"type", isReturn ? "sale_return" : "sale"},
                 {"total", total},
                 {"paid", i % 2 ? total : total / 2},
                 {"remaining", i % 2 ? 0.0 : total / 2},
                 {"status", i % 2 ? "paid" : "partial"},
                 {"date", "2024-05-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + "T10:30:00"}};
        if (i % 5 == 0) {
            row["discount_type"] = "percentage";
            row["discount_value"] = 10;
        } else if (i % 7 == 0) {
            row["discount_type"] = "fixed";
            row["discount_value"] = 5;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

AccountStatement statementOf(int rows)
{
    AccountStatement statement;
    statement.kind = AccountStatement::Kind::customer;
    statement.name = QStringLiteral("محمد أحمد العلي");
    statement.phone = QStringLiteral("0933 123 456");
    statement.total = 1234.5;
    statement.invoices = invoiceRows(rows);
    return statement;
}

// The same cells as the statement's table, as text.
QStringList cellTexts(const json &row, int index)
{
    const QString number = QString::fromStdString(row["number"].get<std::string>());
    const QString date = QString::fromStdString(row["date"].get<std::string>()).section(QLatin1Char('T'), 0, 0);
    return {QString::number(index + 1),
            date,
            (number.isEmpty() ? QString::number(row["id"].get<int>()) : number) + QLatin1Char('#'),
            PdfShared::money(row["total"].get<double>()),
            QStringLiteral("-"),
            PdfShared::money(row["paid"].get<double>()),
            PdfShared::money(row["remaining"].get<double>())};
}

struct BareResult
{
    double ms = 0;
    int pages = 0;
    qsizetype bytes = 0;
};

// A QTextDocument table of the given cells (the first row is the header), laid out against the
// writer and printed to it.
BareResult bareDocument(const std::vector<QStringList> &cells)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    int pages = 0;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        // A common print resolution; the document lays out in the writer's device units.
        constexpr int dpi = 300;
        writer.setResolution(dpi);

        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font(QStringLiteral("Cairo"));
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setPageSize(QSizeF(writer.width(), writer.height()));
        QTextOption option = document.defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        document.setDefaultTextOption(option);

        // One edit block: the document is laid out once, at the end.
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        QTextTableFormat format;
        format.setBorder(1);
        format.setCellPadding(4.0 * dpi / 72);  // 4 pt, as the statement's cells
        // No repeated header row: with one, Qt 6.4 lays a table of more than about 150 rows out
        // to a negative height and prints a single empty page.
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setLayoutDirection(Qt::RightToLeft);
        const int columns = int(cells.front().size());
        QTextTable *table = cursor.insertTable(int(cells.size()), columns, format);
        for (int r = 0; r < int(cells.size()); ++r) {
            for (int c = 0; c < columns; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(cells[std::size_t(r)][c]);
        }
        cursor.endEditBlock();
        document.print(&writer);
        pages = document.pageCount();
    }
    BareResult result;
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    result.pages = pages;
    result.bytes = bytes.size();
    return result;
}

// The statement's table as text, its header first.
std::vector<QStringList> statementCells(const std::vector<json> &rows)
{
    std::vector<QStringList> cells{{QStringLiteral("م"), QStringLiteral("التاريخ"), QStringLiteral("البيان"),
                                    QStringLiteral("الصافي"), QStringLiteral("الحسم"), QStringLiteral("المدفوع"),
                                    QStringLiteral("المتبقي")}};
    for (std::size_t r = 0; r < rows.size(); ++r)
        cells.push_back(cellTexts(rows[r], int(r)));
    return cells;
}

// An invoice of `count` lines, with a discount.
InvoiceModel invoiceOf(int count)
{
    json items = json::array();
    for (int i = 1; i <= count; ++i) {
        const int quantity = i % 7 + 1;
        const double price = 1.25 + (i * 13 % 400) / 4.0;
        // the line as the back end sends it
        items.push_back({{"product_id", i}, {"name", "صنف رقم " + std::to_string(i) + (i % 4 ? "" : " - عبوة كبيرة")},
                         {"quantity", quantity}, {"unit_price", price}, {"total", quantity * price}});
    }
    return InvoiceModel::fromJson({{"id", 4821}, {"number", "S-4821"}, {"type", "sale"}, {"customer_name", "محمد أحمد العلي"},
                                   {"total", 9000.75}, {"paid", 4000}, {"remaining", 5000.75}, {"status", "partial"},
                                   {"discount_type", "percentage"}, {"discount_value", 5}, {"date", "2026-01-10T09:00:00"},
                                   {"items", items}});
}

// The invoice's lines table as text, its header first.
std::vector<QStringList> invoiceCells(const InvoiceModel &invoice)
{
    std::vector<QStringList> cells{{QStringLiteral("م"), QStringLiteral("اسم المنتج"), QStringLiteral("الكمية"),
                                    QStringLiteral("السعر"), QStringLiteral("المجموع")}};
    for (std::size_t i = 0; i < invoice.items.size(); ++i) {
        const InvoiceItem &item = invoice.items[i];
        cells.push_back({QString::number(i + 1), item.productName, QString::number(item.quantity),
                         PdfShared::money(item.price), PdfShared::money(item.total)});
    }
    return cells;
}

// The longest gap between ticks of a 1 ms timer while `work` runs to completion.
double longestGap(const std::function<QCoro::Task<void>()> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    QCoro::waitFor(work());
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 1000;
    int runs = 5;
    QString writeTo, writeInvoiceTo;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--write") && i + 1 < args.size())
            writeTo = args[++i];
        else if (args[i] == QStringLiteral("--write-invoice") && i + 1 < args.size())
            writeInvoiceTo = args[++i];
        else if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            rows = std::max(1, args[i].toInt());
    }

    QTemporaryDir dir;
    QCoro::waitFor(CacheHelper::init(dir.filePath(QStringLiteral("preferences.json"))));
    QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), "متجر الأمل للمواد الغذائية"));
    PdfShared::cairoTheme();  // registers the faces for the bare document too

    const AccountStatement statement = statementOf(rows);
    const std::vector<QStringList> bareStatement = statementCells(statement.invoices);
    const InvoiceModel invoice = invoiceOf(rows);
    const std::vector<QStringList> bareInvoice = invoiceCells(invoice);
    std::vector<double> ours, buildOnly, layoutOnly, bare, invoiceOurs, invoiceBare;
    int pages = 0, barePages = 0, invoicePages = 0, invoiceBarePages = 0;
    qsizetype bareBytes = 0;
    QByteArray bytes, invoiceBytes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const pdf::PdfDocument document = AccountStatementPdf::build(statement);
        buildOnly.push_back(double(timer.nsecsElapsed()) / 1e6);
        bytes = document.toPdf();
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        QElapsedTimer layoutTimer;
        layoutTimer.start();
        pages = document.pageCount();
        layoutOnly.push_back(double(layoutTimer.nsecsElapsed()) / 1e6);
        const BareResult b = bareDocument(bareStatement);
        bare.push_back(b.ms);
        barePages = b.pages;
        bareBytes = b.bytes;

        QElapsedTimer invoiceTimer;
        invoiceTimer.start();
        const pdf::PdfDocument invoiceDocument = InvoicePdfHelper::_buildPdfDocument(invoice);
        invoiceBytes = invoiceDocument.toPdf();
        invoiceOurs.push_back(double(invoiceTimer.nsecsElapsed()) / 1e6);
        invoicePages = invoiceDocument.pageCount();
        const BareResult bi = bareDocument(bareInvoice);
        invoiceBare.push_back(bi.ms);
        invoiceBarePages = bi.pages;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    const pdf::PdfDocument document = AccountStatementPdf::build(statement);
    const double gapBackground = longestGap([&]() -> QCoro::Task<void> {
        const QByteArray serialised = co_await document.toPdfInBackground();
        Q_UNUSED(serialised);
    });
    const double gapForeground = longestGap([&]() -> QCoro::Task<void> {
        const QByteArray serialised = document.toPdf();
        Q_UNUSED(serialised);
        co_return;
    });

    std::printf("account statement, %d invoice rows (median of %d runs)\n", rows, runs);
    std::printf("  statement: %8.1f ms  (%.1f ms building the blocks; laying them out alone %.1f ms), %d pages,"
                " %lld bytes\n",
                median(ours), median(buildOnly), median(layoutOnly), pages, qlonglong(bytes.size()));
    std::printf("  bare QTextDocument table to QPdfWriter: %8.1f ms, %d pages, %lld bytes\n", median(bare), barePages,
                qlonglong(bareBytes));
    std::printf("  ratio statement / bare: %.2f (goal: at most 1.50)\n", median(ours) / median(bare));
    std::printf("invoice, %d lines\n", rows);
    std::printf("  invoice:   %8.1f ms, %d pages, %lld bytes\n", median(invoiceOurs), invoicePages,
                qlonglong(invoiceBytes.size()));
    std::printf("  bare QTextDocument table to QPdfWriter: %8.1f ms, %d pages\n", median(invoiceBare), invoiceBarePages);
    std::printf("  ratio invoice / bare: %.2f (goal: at most 1.50)\n", median(invoiceOurs) / median(invoiceBare));
    std::printf("  longest UI-thread gap while serialising in the background: %.1f ms"
                " (on the UI thread itself: %.1f ms)\n",
                gapBackground, gapForeground);

    for (const auto &[path, data] : {std::pair{writeTo, bytes}, std::pair{writeInvoiceTo, invoiceBytes}}) {
        if (path.isEmpty())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
