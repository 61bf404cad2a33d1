/*
 * Lays out small documents, turns them into PDF and reads the result back to check page breaks,
 * tables, text fitting, direction, fonts and printing. The helpers put blocks on one A4 layout; a
 * test then calls toPdf(), toPdfInBackground() or print(), and PdfProbe reports the pages, words,
 * boxes and fonts found in the bytes. The tests thus judge the finished file and not the layout's
 * inner values. Positions are in points from the page's top left corner, also on right-to-left
 * pages. Most texts are plain Latin markers such as "r12a", which can be found again in the
 * extracted text.
 */
#include "core/pdf/pdf_shared.h"
#include "kit/pdf/pdf_document.h"
#include "kit/pdf/pdf_error.h"
#include "support/await_task.h"
#include "support/pdf_probe.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace pdf;

// QTest keeps its column values in QVariants, which need these declarations for types that are not
// Qt's own.
Q_DECLARE_METATYPE(pdf::PdfDocument)
Q_DECLARE_METATYPE(std::optional<Qt::LayoutDirection>)

namespace {

// The height open to the body on a page without a footer. A footer takes its share from it.
constexpr double contentHeight = A4PageLayout::contentHeight;

// An empty footer function means a page without a footer. The direction defaults to right to left,
// so tests that measure from the left margin pass the other one.
PdfDocument documentOf(std::vector<Block> body, std::function<Block(const PageContext &)> footer = {},
                       Qt::LayoutDirection direction = Qt::RightToLeft)
{
    A4PageLayout page;
    page.theme = PdfShared::cairoTheme();
    // The closure keeps its own copy of the blocks, so the document can be laid out several times
    // after this helper has returned, as when a test asks for both toPdf() and pageCount().
    page.body = [body] { return body; };
    page.footer = std::move(footer);
    page.textDirection = direction;
    PdfDocument document;
    document.addPage(page);
    return document;
}

// Needs the total number of pages, so a footer reading "1/4" shows that the count was known when
// the first page was drawn.
Block pageFooter(const PageContext &page)
{
    return Text{QStringLiteral("footer %1/%2").arg(page.pageNumber).arg(page.pagesCount), {9}, Align::center};
}

// A table of `rows` rows whose cells read "r<n>a" and "r<n>b", under the header "HEAD".
Table letteredTable(int rows)
{
    Table table;
    // The flexible widths share the table in the ratio 1 to 2.
    table.columns = {TableColumn::flexible(1), TableColumn::flexible(2)};
    table.header = TableRow{{Text{QStringLiteral("HEAD"), {10, true}}, Text{QStringLiteral("TITLE")}}};
    table.cellPadding = Insets::symmetric(4, 6);
    table.border = Pen{1, Qt::gray};
    for (int r = 1; r <= rows; ++r)
        table.rows.push_back(TableRow{{Text{QStringLiteral("r%1a").arg(r)}, Text{QStringLiteral("r%1b").arg(r)}}});
    return table;
}

// A block of exactly `height` points.
Block filler(double height)
{
    // The box has no content, so its minimum height is also its actual height.
    Box box;
    box.minHeight = height;
    return box;
}

// Counts whole words between blanks, so a marker inside a longer word does not count.
int occurrences(const QString &text, const QString &word)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).count(word));
}

// Returns the first exact match or null. The pointer leads into the given vector, so callers keep
// that vector in a variable for as long as they use the result.
const PdfProbe::Word *findWord(const std::vector<PdfProbe::Word> &words, const QString &text)
{
    for (const PdfProbe::Word &word : words) {
        if (word.text == text)
            return &word;
    }
    return nullptr;
}

} // namespace

// Each test builds its own documents and shares nothing with the others, so their order does not
// matter.
class TestPdfLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aLongTableFlowsOverPagesWithItsHeaderAndFooterOnEach()
    {
        const int rows = 120;
        const PdfDocument document = documentOf({Text{QStringLiteral("INTRO")}, letteredTable(rows)}, pageFooter);
        const QByteArray bytes = document.toPdf();
        const int pages = document.pageCount();
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        // The count from the layout must agree with the one read from the written file.
        QCOMPARE(PdfProbe::info(bytes).pages, pages);

        const QStringList texts = PdfProbe::pageTexts(bytes);
        QCOMPARE(texts.size(), pages);
        // The next row expected, carried over from page to page. The loop below moves it on while
        // rows are found, so a page that does not continue where the last one ended holds it back.
        int next = 1;
        for (int p = 0; p < pages; ++p) {
            const QString &text = texts[p];
            QCOMPARE(occurrences(text, QStringLiteral("HEAD")), 1);
            QVERIFY2(text.contains(QStringLiteral("footer %1/%2").arg(p + 1).arg(pages)), qPrintable(text));
            // Rows continue in order, each whole on one page.
            while (next <= rows && text.contains(QStringLiteral("r%1a").arg(next))) {
                // Both cells of a row have to stand on the same page, or the row was split.
                QVERIFY2(text.contains(QStringLiteral("r%1b").arg(next)), qPrintable(QString::number(next)));
                ++next;
            }
        }
        // Reaches 121 only if all 120 rows were found in order. A lost row would stop the count at
        // its number.
        QCOMPARE(next, rows + 1);
    }

    void aHeaderThatIsNotRepeatedStandsOnce()
    {
        Table table = letteredTable(80);
        table.repeatHeader = false;
        const QByteArray bytes = documentOf({table}).toPdf();
        const QStringList texts = PdfProbe::pageTexts(bytes);
        QVERIFY(texts.size() > 1);
        // Once in the whole document, and by the next check on the first page, so it is neither
        // repeated nor moved.
        QCOMPARE(occurrences(texts.join(QLatin1Char(' ')), QStringLiteral("HEAD")), 1);
        QCOMPARE(occurrences(texts.first(), QStringLiteral("HEAD")), 1);
    }

    void aHeaderNeverEndsAPageAlone()
    {
        // Room for the header (about 31 pt) but not for the header and a row.
        const QByteArray bytes = documentOf({filler(contentHeight - 40), letteredTable(3)}).toPdf();
        const QStringList texts = PdfProbe::pageTexts(bytes);
        QCOMPARE(texts.size(), 2);
        // The whole table moves on: the header waits for its first row and does not stay behind on
        // the first page.
        QVERIFY(!texts[0].contains(QStringLiteral("HEAD")));
        QCOMPARE(occurrences(texts[1], QStringLiteral("HEAD")), 1);
        QVERIFY(texts[1].contains(QStringLiteral("r1a")));
    }

    void spaceAtAPageBreakIsDropped()
    {
        // The filler uses up the first page. If the space were carried over, the text would start
        // 200 points below the top margin of the second.
        const QByteArray bytes =
            documentOf({filler(contentHeight), Space{200}, Text{QStringLiteral("NEXT")}}).toPdf();
        const auto words = PdfProbe::words(bytes);
        const PdfProbe::Word *next = findWord(words, QStringLiteral("NEXT"));
        QVERIFY(next);
        QCOMPARE(next->page, 2);
        // The 20 points allow for the distance between the top of the line and the letters' box,
        // and are far below the 200 of the space.
        QVERIFY2(next->box.top() < A4PageLayout::margin + 20, qPrintable(QString::number(next->box.top())));
    }

    void aBlockExactlyAsHighAsThePageFits()
    {
        // The limit itself must still fit. One point more fails in the next test, so the pair
        // fixes the boundary from both sides.
        QCOMPARE(documentOf({filler(contentHeight)}).pageCount(), 1);
        QCOMPARE(documentOf({filler(contentHeight - 100)}, pageFooter).pageCount(), 1);
    }

    void aBlockTallerThanAPageFails_data()
    {
        QTest::addColumn<PdfDocument>("document");
        QTest::newRow("a box") << documentOf({filler(contentHeight + 1)});
        // This filler would fit on a page by itself, but the 5 points left are too few for the
        // footer.
        QTest::newRow("a box with the footer") << documentOf({filler(contentHeight - 5)}, pageFooter);
        Table table = letteredTable(2);
        // The row leaves 10 points of the page, while the header above it needs about 31. A new
        // page would not help, as the header is repeated there.
        table.rows.push_back(TableRow{{filler(contentHeight - 10), Text{QStringLiteral("x")}}});
        QTest::newRow("a table row with its header") << documentOf({table});
        // The footer claims the full height and leaves no room for even one line of body.
        QTest::newRow("a footer") << documentOf({Text{QStringLiteral("x")}},
                                                [](const PageContext &) { return filler(contentHeight); });
        // A single text block is not divided between pages, so 20000 words in one paragraph are
        // too tall however they wrap.
        QTest::newRow("a paragraph") << documentOf({Text{QStringLiteral("word ").repeated(20000)}});
    }
    void aBlockTallerThanAPageFails()
    {
        QFETCH(PdfDocument, document);
        QVERIFY_THROWS_EXCEPTION(PdfError, document.toPdf());
        // An error raised in the background must reach the caller too, as the same type, when the
        // task is awaited.
        QVERIFY_THROWS_EXCEPTION(PdfError, awaitTask(document.toPdfInBackground()));
    }

    void serialisingInTheBackgroundRunsOffTheCallingThread()
    {
        // Bit 1 records a call on the calling thread, bit 2 a call on another one. It is atomic
        // because another thread writes it, and shared because the footer function holding it is
        // copied into the document.
        auto footerThreads = std::make_shared<std::atomic<int>>(0);
        QThread *const mainThread = QThread::currentThread();
        const PdfDocument document = documentOf({letteredTable(60)}, [footerThreads, mainThread](const PageContext &page) {
            if (QThread::currentThread() == mainThread)
                footerThreads->fetch_or(1);
            else
                footerThreads->fetch_or(2);
            return pageFooter(page);
        });
        const QByteArray bytes = awaitTask(document.toPdfInBackground());
        // Exactly 2: the footer was drawn, and never on the calling thread. 0 would mean that it
        // was not called at all, 3 that both threads took part.
        QCOMPARE(footerThreads->load(), 2);
        QVERIFY(PdfProbe::info(bytes).pages > 1);
        QVERIFY(PdfProbe::text(bytes).contains(QStringLiteral("r60b")));
    }

    void rowsAndTablesRunFromTheStartEdge_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<std::optional<Qt::LayoutDirection>>("table");
        QTest::addColumn<bool>("firstOnTheRight");
        // An empty optional leaves the table to follow the direction of the page.
        QTest::newRow("right to left") << Qt::RightToLeft << std::optional<Qt::LayoutDirection>() << true;
        QTest::newRow("left to right") << Qt::LeftToRight << std::optional<Qt::LayoutDirection>() << false;
        QTest::newRow("a left-to-right table on a right-to-left page")
            << Qt::RightToLeft << std::optional<Qt::LayoutDirection>(Qt::LeftToRight) << false;
    }
    void rowsAndTablesRunFromTheStartEdge()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(std::optional<Qt::LayoutDirection>, table);
        QFETCH(bool, firstOnTheRight);
        Row row;
        row.items = {RowItem{Text{QStringLiteral("ROWFIRST")}}, RowItem{Text{QStringLiteral("ROWSECOND")}}};
        row.spacing = 20;
        Table grid = letteredTable(1);
        grid.direction = table;
        const auto words = PdfProbe::words(documentOf({row, grid}, {}, page).toPdf());
        const auto *first = findWord(words, QStringLiteral("r1a")), *second = findWord(words, QStringLiteral("r1b"));
        QVERIFY(first && second);
        // Compares the centres of two cells of one row, so the result depends on the order of the
        // columns and not on the width of the texts.
        QCOMPARE(first->box.center().x() > second->box.center().x(), firstOnTheRight);
        const auto *rowFirst = findWord(words, QStringLiteral("ROWFIRST"));
        const auto *rowSecond = findWord(words, QStringLiteral("ROWSECOND"));
        QVERIFY(rowFirst && rowSecond);
        // The row has no direction of its own and follows the page, even where the table beside it
        // runs the other way.
        QCOMPARE(rowFirst->box.center().x() > rowSecond->box.center().x(), page == Qt::RightToLeft);
        // Start-aligned text begins at the start margin.
        const double startEdge = page == Qt::RightToLeft ? rowFirst->box.right() : A4PageLayout::pageWidth - rowFirst->box.left();
        // The edge is mirrored for left-to-right pages, so both directions are held to one value.
        // Text starting exactly at the left margin gives pageWidth - margin, just as text ending
        // at the right margin does.
        QVERIFY2(qAbs(startEdge - (A4PageLayout::pageWidth - A4PageLayout::margin)) < 2, qPrintable(QString::number(startEdge)));
    }

    void aTextThatShrinksToFitKeepsToOneLine_data()
    {
        QTest::addColumn<bool>("shrink");
        QTest::newRow("shrinks") << true;
        QTest::newRow("wraps") << false;
    }
    void aTextThatShrinksToFitKeepsToOneLine()
    {
        QFETCH(bool, shrink);
        Row row;
        // A fixed width of 40 points is too narrow for the amount at size 10, so it must either
        // shrink or wrap.
        row.items = {RowItem{Text{isolateLtr(QStringLiteral("$ 1234567.89")), {10}, Align::center, shrink}, 0, 40.0}};
        auto words = PdfProbe::words(documentOf({row}).toPdf());
        // Puts the words in reading order, by line and then from the left, as the order in the
        // file need not be that. The tops are rounded so that tiny differences within a line do
        // not count as separate lines.
        std::sort(words.begin(), words.end(), [](const PdfProbe::Word &a, const PdfProbe::Word &b) {
            return qRound(a.box.top()) != qRound(b.box.top()) ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
        });
        QSet<int> lines;
        QString text;
        for (const PdfProbe::Word &word : words) {
            lines.insert(qRound(word.box.center().y()));
            text += word.text;
            // Within its 40 points at the start edge.
            QVERIFY2(word.box.left() >= A4PageLayout::pageWidth - A4PageLayout::margin - 40 - 0.5,
                     qPrintable(QString::number(word.box.left())));
        }
        // Joining the words loses the blank after the "$". Otherwise every character is still
        // there, whether the text shrank or wrapped.
        QCOMPARE(text, QStringLiteral("$1234567.89"));
        QCOMPARE(lines.size() == 1, shrink);
    }

    // A text held to a few lines keeps its start and ends its last line with an ellipsis,
    // however long it is, also when it is only one line too long; one that fills its lines
    // exactly, or fewer, is set whole.
    void aTextHeldToLinesEndsWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("lineCount");
        // a word of 26 letters at 10 points takes more than half of the 200 points: one a line
        const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        // Each word fills a line, so the count given here is also the number of lines needed:
        // words(4) is the smallest overrun of a limit of three.
        const auto words = [&word](int count) { return QStringList(qsizetype(count), word).join(QLatin1Char(' ')); };
        // 30000 letters without a place to break: the text has to be broken inside the word to
        // fill its three lines.
        QTest::newRow("letters without a blank") << QStringLiteral("abcdefghij").repeated(3000) << true << 3;
        QTest::newRow("words") << QStringLiteral("word ").repeated(4000) << true << 3;
        QTest::newRow("one line too long") << words(4) << true << 3;
        QTest::newRow("exactly its lines") << words(3) << false << 3;
        QTest::newRow("a line short") << words(2) << false << 2;
        QTest::newRow("short") << QStringLiteral("short text") << false << 1;
    }
    void aTextHeldToLinesEndsWithAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFETCH(int, lineCount);
        Row row;
        // The 3 is the limit of lines and 200 the fixed width in points.
        row.items = {RowItem{Text{text, {10}, Align::start, false, 3}, 0, 200.0}};
        const PdfDocument document = documentOf({row}, {}, Qt::LeftToRight);
        // The limit bounds the height as well. Without it the longest text would be taller than a
        // page, and that is an error.
        QCOMPARE(document.pageCount(), 1);
        const QByteArray bytes = document.toPdf();
        QSet<int> lines;
        for (const PdfProbe::Word &word : PdfProbe::words(bytes)) {
            lines.insert(qRound(word.box.center().y()));
            QVERIFY2(word.box.right() <= A4PageLayout::margin + 200 + 0.5, qPrintable(QString::number(word.box.right())));
        }
        const QString shown = PdfProbe::text(bytes);
        QCOMPARE(lines.size(), lineCount);
        QCOMPARE(shown.contains(QStringLiteral("...")), cut);  // the ellipsis, as pdftotext reads it back
        // The start of the text must survive the cut. Blanks are removed on both sides before
        // comparing, since line breaks fall at different places.
        QVERIFY2(PdfProbe::compact(shown).startsWith(PdfProbe::compact(text.left(20))), qPrintable(shown));
        if (!cut)
            QCOMPARE(PdfProbe::compact(shown), PdfProbe::compact(text));  // whole
    }

    // Intrinsic columns wider than the table together: the widest gives way, the narrow keep
    // their natural width, so the figures beside a very long cell stay whole on one line.
    void theWidestIntrinsicColumnGivesWay()
    {
        Table table;
        table.columns.assign(3, TableColumn::intrinsic());
        table.cellPadding = Insets::all(5);
        // The middle cell would need a width of 300 words but may be cut to two lines. The last
        // cell may shrink, so a column squeezed too far would betray itself by lower letters.
        table.rows.push_back(TableRow{{Text{QStringLiteral("FIRSTCELL")}, Text{QStringLiteral("long ").repeated(300), {10}, Align::start, false, 2},
                                       Text{QStringLiteral("$ 1234.50"), {10}, Align::center, true}}});
        const auto words = PdfProbe::words(documentOf({table}, {}, Qt::LeftToRight).toPdf());
        const auto *first = findWord(words, QStringLiteral("FIRSTCELL"));
        const auto *figure = findWord(words, QStringLiteral("1234.50"));
        QVERIFY(first && figure);
        // at its full size: 10 points high letters, not shrunk to a sliver of the page
        QVERIFY2(first->box.height() > 8, qPrintable(QString::number(first->box.height())));
        QVERIFY2(figure->box.height() > 8, qPrintable(QString::number(figure->box.height())));
        // Within 10 points of the left margin, which leaves room for the cell padding of 5. With
        // the check on the right edge below, this shows that the table spans the width between the
        // margins and does not run over it.
        QVERIFY(first->box.left() < A4PageLayout::margin + 10);
        QVERIFY(figure->box.right() > A4PageLayout::pageWidth - A4PageLayout::margin - 10);
    }

    void pagesAreA4WithBothFacesEmbedded()
    {
        const QByteArray bytes = documentOf({Text{QStringLiteral("عادي")}, Text{QStringLiteral("عريض"), {12, true}}}).toPdf();
        QVERIFY2(PdfProbe::info(bytes).pageSize.contains(QStringLiteral("(A4)")), qPrintable(PdfProbe::info(bytes).pageSize));
        QStringList embedded;
        for (const PdfProbe::Font &font : PdfProbe::fonts(bytes)) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            // An embedded subset has a tag before its name, as in "ABCDEF+Cairo-Bold". The part
            // after the last "+" is the plain name.
            embedded << font.name.section(QLatin1Char('+'), -1);
        }
        embedded.sort();
        // One regular and one bold text give exactly two fonts, so neither face is embedded twice
        // or replaced by a fallback. The names are sorted because their order in the file is not
        // fixed.
        QCOMPARE(embedded, QStringList({QStringLiteral("Cairo-Bold"), QStringLiteral("Cairo-Regular")}));
    }

    void arabicIsShapedInReadingOrder()
    {
        // Initial kaf, medial sheen, final feh: joined letters, read from the right.
        const QByteArray bytes = documentOf({Text{QStringLiteral("كشف حساب")}}).toPdf();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the other process starts, so that all bytes have been written out when it
        // reads the file.
        file.close();
        QProcess pdftotext;
        // Called directly to see the output as it comes, with the joined letter forms. The "-"
        // sends the text to standard output.
        pdftotext.start(QStringLiteral("pdftotext"), {file.fileName(), QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished());
        const QString raw = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(raw.contains(QString::fromUtf16(u"\uFEDB\uFEB8\uFED2")), qPrintable(raw));
        // The plain letters are found once compact() has removed the blank, so the text can also
        // be searched as it was typed.
        QVERIFY(PdfProbe::compact(raw).contains(QStringLiteral("كشفحساب")));
    }

    void amountsKeepEveryCharacterAndTheirOrder()
    {
        // In a right-to-left paragraph the sign and the minus could move to the other side of the
        // digits. The isolates keep each amount in its own left-to-right order.
        const QByteArray bytes = documentOf({
            Text{QStringLiteral("المبلغ: ") + isolateLtr(QStringLiteral("$ 12.50"))},
            Text{isolateLtr(QStringLiteral("- $ 40.00")), {10, true}},
        }).toPdf();
        const QString text = PdfProbe::text(bytes);
        QVERIFY2(text.contains(QStringLiteral("$ 12.50")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("- $ 40.00")), qPrintable(text));
    }

    void printingScalesThePagesToThePrintersFormat()
    {
        const PdfDocument document = documentOf({letteredTable(70)}, pageFooter);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // Prints into a PDF file, so the printed pages can be probed like the others without a
        // real printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("letter.pdf")));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        document.print(printer);
        QFile file(printer.outputFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const PdfProbe::Info info = PdfProbe::info(bytes);
        // The page count stays that of the A4 document: its finished pages are scaled to the
        // Letter sheet and not laid out anew.
        QCOMPARE(info.pages, document.pageCount());
        QVERIFY2(info.pageSize.contains(QStringLiteral("letter")), qPrintable(info.pageSize));
        // A single argument fills both places, so on the last page of three this looks for "footer
        // 3/3".
        QVERIFY(PdfProbe::text(bytes, info.pages, info.pages).contains(QStringLiteral("footer %1/%1").arg(info.pages)));
    }

    void aThemeRefusesWhatIsNoFont()
    {
        // Bytes that are no font and files that do not exist must both fail when the theme is
        // made, not later when a document is drawn with it.
        QVERIFY_THROWS_EXCEPTION(PdfError, PdfTheme::fromFontData("not a font", "not a font"));
        QVERIFY_THROWS_EXCEPTION(PdfError, PdfTheme::fromFontFiles(QStringLiteral(":/missing.ttf"),
                                                                   QStringLiteral(":/missing-bold.ttf")));
    }
};

QTEST_MAIN(TestPdfLayout)
#include "tst_pdf_layout.moc"
