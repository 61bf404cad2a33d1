/*
 * Drives previewAndPrint through real widgets. A test starts it on a parent page, finds the dialog
 * by its object name, reads its state through dynamic properties, and acts on it by scrolling,
 * clicking or destroying the page. Two flags tell the stages apart: the callback argument sets
 * opened, and then() sets done when the returned task ends. The dialogs need event loop turns to
 * appear and go, so the checks poll with a timeout. initTestCase has to come first, because it
 * looks at the process before any preview exists.
 */
#include "core/pdf/pdf_shared.h"
#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_document.h"
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_print.h"
#include "support/await_task.h"
#include "support/navigator_fixture.h"
#include "support/pdf_probe.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace pdf;

namespace {

// A document of `rows` table rows whose cells read "row <n>", with "page i of n" at every foot.
PdfDocument documentOf(int rows)
{
    // The row count decides the page count, so callers pick a number large enough for the pages
    // they need. Zero rows leaves just the header.
    Table table;
    table.columns = {TableColumn::flexible(1), TableColumn::flexible(3)};
    table.header = TableRow{{Text{QStringLiteral("N"), {10, true}}, Text{QStringLiteral("ROW"), {10, true}}}};
    table.cellPadding = Insets::symmetric(4, 6);
    table.border = Pen{1, Qt::gray};
    for (int r = 1; r <= rows; ++r)
        table.rows.push_back(TableRow{{Text{QString::number(r)}, Text{QStringLiteral("row %1").arg(r)}}});
    A4PageLayout page;
    page.theme = PdfShared::cairoTheme();
    // The table is captured by value because the callback goes out with the returned document,
    // when the local table is gone.
    page.body = [table] { return std::vector<Block>{table}; };
    // On the second of nine pages this gives "page 2 of 9". The printing test looks for the same
    // words in the printed file.
    page.footer = [](const PageContext &context) {
        return Block(Text{QStringLiteral("page %1 of %2").arg(context.pageNumber).arg(context.pagesCount), {9},
                          Align::center});
    };
    PdfDocument document;
    document.addPage(page);
    return document;
}

// Searches the windows of the whole application rather than the children of one page, so it still
// answers after the parent page has been destroyed. Hidden dialogs are passed over, and nullptr
// means that no preview is on screen.
QDialog *shownPreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->objectName() == QLatin1String("pdf_print_preview") && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A missing property, or one of another type, reads as an empty list, so a wait on contains() goes
// on polling instead of failing at once.
QList<int> renderedPages(QDialog *preview)
{
    return preview->property("renderedPages").value<QList<int>>();
}

// Linux lists the files mapped into a process in /proc/self/maps. Where that cannot be opened the
// answer is false, which passes in initTestCase but fails the later check that the library has
// been loaded.
bool pdfLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Pdf");
}

} // namespace

class TestPdfPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tests close their windows one after another. By default Qt asks the application to
        // quit when the last one closes, which would disturb the tests that follow.
        QApplication::setQuitOnLastWindowClosed(false);
        // Nothing has asked for a preview yet: Qt PDF is not part of the program.
        QVERIFY(!pdfLibraryLoaded());
    }

    void opensScrollsAndClosesWithoutAPrinter()
    {
        // A machine with a printer fails here rather than skipping, since the case of no printer
        // would otherwise go untested.
        QVERIFY2(QPrinterInfo::availablePrinterNames().isEmpty(), "this test wants a machine without printers");
        const PdfDocument document = documentOf(400);
        const int pages = document.pageCount();
        // The document must be much longer than the three pages allowed as drawn below, or that
        // limit would prove nothing.
        QVERIFY2(pages >= 8, qPrintable(QString::number(pages)));

        QWidget page;
        page.resize(1280, 800);
        page.show();
        bool done = false;
        bool opened = false;
        previewAndPrint(document, QStringLiteral("job / one"), &page, [&opened] { opened = true; })
            .then([&done] { done = true; });
        QDialog *preview = nullptr;
        // The lookup is repeated on every poll, as the dialog does not exist at first. Looking
        // below page also shows that the preview is its child.
        QTRY_VERIFY_WITH_TIMEOUT((preview = page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")))
                                     && preview->isVisible(), 30000);
        QVERIFY(opened);
        QVERIFY(pdfLibraryLoaded());
        // The task lasts as long as the preview is open, so it must not have ended yet.
        QVERIFY(!done);
        QCOMPARE(preview->windowModality(), Qt::WindowModal);
        QCOMPARE(preview->property("jobName").toString(), QStringLiteral("job / one"));
        QCOMPARE(preview->property("pageCount").toInt(), pages);

        // Only the pages in view are drawn.
        QTRY_VERIFY_WITH_TIMEOUT(renderedPages(preview).contains(0), 30000);
        // Gives further drawing time to happen before the count. Without the pause the limit could
        // hold merely because other pages had not been reached yet.
        QTest::qWait(200);
        QVERIFY2(renderedPages(preview).size() <= 3, qPrintable(QString::number(renderedPages(preview).size())));

        // Scrolled to the end, the last page is drawn and shown as the current one.
        auto *view = preview->findChild<QAbstractScrollArea *>(QStringLiteral("pdf_preview_pages"));
        QVERIFY(view);
        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Moves in tenths of the range and handles events after each, so the view passes through
        // the middle as it would under a user's hand. The maximum is read again at each step, and
        // the tenth step lands exactly on it.
        for (int step = 1; step <= 10; ++step) {
            bar->setValue(bar->maximum() * step / 10);
            QCoreApplication::processEvents();
        }
        // Page numbers in the properties count from zero, so the last of 8 pages is 7.
        QTRY_VERIFY_WITH_TIMEOUT(renderedPages(preview).contains(pages - 1), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(preview->property("currentPage").toInt(), pages - 1, 10000);
        // The keyboard scrolls too.
        view->setFocus();
        // Back at the top, a value above zero can only come from the key press.
        bar->setValue(0);
        QTest::keyClick(view->viewport(), Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);

        preview->findChild<QPushButton *>(QStringLiteral("pdf_preview_close"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // The dialog is searched for again rather than read through the old pointer, which may
        // dangle once the preview is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")), 30000);
    }

    void printsThroughTheSystemDialogOntoTheFormatPicked()
    {
        const PdfDocument document = documentOf(120);
        QWidget page;
        page.show();
        bool done = false;
        // A job name outside ASCII has to reach the printer's document name unchanged.
        previewAndPrint(document, QStringLiteral("فاتورة_أحمد_INV-7.pdf"), &page).then([&done] { done = true; });
        QDialog *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")))
                                     && preview->isVisible(), 30000);
        auto *print = preview->findChild<QPushButton *>(QStringLiteral("pdf_preview_print"));
        QVERIFY(print);
        QCOMPARE(print->accessibleName(), QStringLiteral("طباعة"));
        print->click();

        QPrintDialog *dialog = nullptr;
        // The system dialog is found by type, as a child of the preview.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = preview->findChild<QPrintDialog *>()) && dialog->isVisible(), 30000);
        QPrinter *printer = dialog->printer();
        QCOMPARE(printer->docName(), QStringLiteral("فاتورة_أحمد_INV-7.pdf"));
        // The print dialog must start from the document's own format: A4 upright with 20 mm on
        // each side. The small tolerance allows for rounding between units.
        const QPageLayout proposed = printer->pageLayout();
        QCOMPARE(proposed.pageSize().id(), QPageSize::A4);
        QCOMPARE(proposed.orientation(), QPageLayout::Portrait);
        const QMarginsF margins = proposed.margins(QPageLayout::Millimeter);
        for (double side : {margins.left(), margins.top(), margins.right(), margins.bottom()})
            QVERIFY2(qAbs(side - 20) < 0.01, qPrintable(QString::number(side)));

        // Printed onto Letter paper as a file, as a person with no printer would.
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("printed.pdf"));
        // These settings must be in place before the dialog is accepted, since printing goes by
        // what the printer holds then. done() ends the dialog with the accepted result without
        // pressing its button.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const PdfProbe::Info info = PdfProbe::info(bytes);
        QCOMPARE(info.pages, document.pageCount());
        // Letter is 8.5 by 11 inches, which at 72 points an inch is 612 by 792.
        QVERIFY2(info.pageSize.contains(QStringLiteral("612 x 792")), qPrintable(info.pageSize));
        const QStringList texts = PdfProbe::pageTexts(bytes);
        QCOMPARE(texts.size(), info.pages);
        // Index p counts from zero and the footer from one, so texts[0] must hold "page 1 of" and
        // the total.
        for (int p = 0; p < texts.size(); ++p)
            QVERIFY2(texts[p].contains(QStringLiteral("page %1 of %2").arg(p + 1).arg(info.pages)), qPrintable(texts[p]));
        QVERIFY(texts.last().contains(QStringLiteral("row 120")));
        // The content keeps inside the margins picked: nothing within 2 cm of the paper's edges.
        for (const PdfProbe::Word &word : PdfProbe::words(bytes)) {
            // 20 mm is 20 / 25.4 * 72 = 56.69 points, and 56 leaves a little room for rounding.
            // Words must therefore lie between 56 and 556 across, and between 56 and 736 down.
            QVERIFY2(word.box.left() >= 56 && word.box.top() >= 56 && word.box.right() <= 612 - 56
                         && word.box.bottom() <= 792 - 56,
                     qPrintable(word.text));
        }
    }

    void closesWithItsNavigatorPage()
    {
        NavigatorFixture fixture;
        auto *details = new QWidget;
        fixture.navigator()->push(details);
        bool done = false;
        previewAndPrint(documentOf(30), QStringLiteral("job"), details).then([&done] { done = true; });
        // Popping has to wait until the navigator lists the preview, or the page would go before
        // there was a dialog to close with it.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.navigator()->openDialogs().isEmpty(), 30000);
        QCOMPARE(fixture.navigator()->openDialogs().first()->objectName(), QStringLiteral("pdf_print_preview"));
        fixture.navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownPreview(), 30000);
    }

    void aPageGoneWhileTheDocumentIsWrittenOpensNothing()
    {
        // Held by a unique_ptr so that the test chooses the moment the page is destroyed.
        auto page = std::make_unique<QWidget>();
        page->show();
        bool done = false;
        bool opened = false;
        previewAndPrint(documentOf(600), QStringLiteral("job"), page.get(), [&opened] { opened = true; })
            .then([&done] { done = true; });
        // No events are handled between the call and this line, so the page goes at the earliest
        // point. The task must still end normally, without calling the opened callback.
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QVERIFY(!opened);
        QVERIFY(!shownPreview());
    }

    // The preview is made, then readied for its first paint over a few turns before it shows: a
    // page gone in those turns takes the preview with it, and nothing is shown.
    void aPageGoneWhileThePreviewIsReadiedOpensNothing()
    {
        auto page = std::make_unique<QWidget>();
        page->resize(1000, 20000);  // a tall preview, readied over several turns on any machine
        bool done = false;
        bool opened = false;
        previewAndPrint(documentOf(30), QStringLiteral("job"), page.get(), [&opened] { opened = true; })
            .then([&done] { done = true; });
        bool seenHidden = false;
        QTimer watch;
        // A zero interval fires on each turn of the event loop, often enough to catch the dialog
        // between its making and its showing.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            // Once the page is reset the pointer is null, and later ticks do nothing.
            auto *preview = page ? page->findChild<QDialog *>(QStringLiteral("pdf_print_preview")) : nullptr;
            if (preview && !preview->isVisible()) {
                seenHidden = true;
                page.reset();
            }
        });
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        // Proves that the page went while a hidden preview existed, and not at some other stage.
        QVERIFY(seenHidden);
        QVERIFY(!opened);
        QVERIFY(!shownPreview());
    }

    // Two previews asked for at once both open, each of its own document, and each closes alone.
    void twoPreviewsAtOnceOpenAndCloseApart()
    {
        QWidget page;
        page.resize(1280, 800);
        page.show();
        // A count rather than a flag, so that one closed preview can be told from two.
        int done = 0;
        previewAndPrint(documentOf(30), QStringLiteral("first"), &page).then([&done] { ++done; });
        previewAndPrint(documentOf(300), QStringLiteral("second"), &page).then([&done] { ++done; });
        // Asks afresh on each call, because the set of visible previews changes as they open and
        // close.
        const auto previews = [&page] {
            QList<QDialog *> shown;
            for (QDialog *dialog : page.findChildren<QDialog *>(QStringLiteral("pdf_print_preview")))
                if (dialog->isVisible())
                    shown << dialog;
            return shown;
        };
        QTRY_COMPARE_WITH_TIMEOUT(previews().size(), 2, 60000);
        QStringList jobs;
        for (QDialog *dialog : previews()) {
            jobs << dialog->property("jobName").toString();
            QTRY_VERIFY_WITH_TIMEOUT(renderedPages(dialog).contains(0), 30000);
        }
        // The previews may be listed in either order, so the names are sorted here and the first
        // one is picked by its job name below.
        jobs.sort();
        QCOMPARE(jobs, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QDialog *first = previews().at(0)->property("jobName").toString() == QLatin1String("first") ? previews().at(0)
                                                                                                  : previews().at(1);
        // Building the 30-row document again gives the page count to expect, which differs from a
        // mix-up with the 300-row one.
        QCOMPARE(first->property("pageCount").toInt(), documentOf(30).pageCount());
        first->findChild<QPushButton *>(QStringLiteral("pdf_preview_close"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 30000);
        // Closing one must leave the other visible and its task unfinished.
        QCOMPARE(previews().size(), 1);
        QCOMPARE(previews().first()->property("jobName").toString(), QStringLiteral("second"));
        previews().first()->findChild<QPushButton *>(QStringLiteral("pdf_preview_close"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, 30000);
    }

    void aDocumentThatCannotBeLaidOutFailsBeforeAnyPreview()
    {
        QWidget page;
        page.show();
        A4PageLayout layout;
        layout.theme = PdfShared::cairoTheme();
        layout.body = [] {
            Box tall;
            // Twice the height a page has for content, so the box fits on no page and laying it
            // out must throw. The error comes out of the awaited task.
            tall.minHeight = A4PageLayout::contentHeight * 2;
            return std::vector<Block>{tall};
        };
        PdfDocument document;
        document.addPage(layout);
        bool opened = false;
        QVERIFY_THROWS_EXCEPTION(PdfError, awaitTask(previewAndPrint(document, QStringLiteral("job"), &page,
                                                                     [&opened] { opened = true; })));
        QVERIFY(!opened);
        QVERIFY(!page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")));
    }
};

// Widgets need the full QApplication that this macro creates. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPdfPreview)
#include "tst_pdf_preview.moc"
