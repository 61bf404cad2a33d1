/*
 * Shows a PDF held in memory as a scrolling stack of pages and sends it to a printer. The
 * constructor loads the bytes into the document, gives the document to the view, and wires the
 * view's signals to the page label and the record of drawn pages. Printing goes from print()
 * through the system dialog to startPrinting(), which runs the request's own print function on a
 * pool thread; printed() then returns to the GUI thread and closes the preview with a result code.
 * m_printing is read and written on the GUI thread only and stops a second print from starting
 * meanwhile. The view reads the document and the document reads the bytes, so they are torn down
 * in that order.
 */
#include "modules/pdf_preview/pdf_preview_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScroller>
#include <QShortcut>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Limits for the zoom steps only: a page fitted to the width may be shown at a factor outside
// them.
constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 4.0;

// A push button in a dialog is auto-default unless told otherwise, and Enter would then press
// whichever button has the focus. Switching that off leaves Enter to the dialog's default button.
QPushButton *toolButton(const QString &text, const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

PdfPreviewDialog::PdfPreviewDialog(const pdf::PreviewRequest &request, QWidget *parent)
    : QDialog(parent),
      m_request(request),
      m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this)),
      m_pageLabel(new QLabel(this)),
      m_printButton(toolButton(QStringLiteral("طباعة"), QStringLiteral("pdf_preview_print"), QStringLiteral("طباعة"), this))
{
    setObjectName(QStringLiteral("pdf_print_preview"));
    setWindowTitle(QStringLiteral("معاينة الطباعة"));
    setAccessibleName(QStringLiteral("معاينة الطباعة"));

    // The bytes stay with the preview: the document reads its pages from them as they are drawn.
    m_bytes.setData(m_request.pdf);
    // The buffer has to be open for reading before the document loads from it.
    m_bytes.open(QIODevice::ReadOnly);
    m_document->load(&m_bytes);

    m_view->setObjectName(QStringLiteral("pdf_preview_pages"));
    m_view->setAccessibleName(QStringLiteral("صفحات المستند"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setDocumentMargins(QMargins(16, 16, 16, 16));
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Dark, QColor(0xE5, 0xE7, 0xEB));  // behind the pages
    m_view->setPalette(palette);
    m_view->setDocument(m_document);
    // The view draws a page only once it comes into view, from its renderer's worker thread.
    if (auto *renderer = m_view->findChild<QPdfPageRenderer *>()) {
        // With this dialog as the context, the slot runs on the GUI thread and is dropped once the
        // dialog is gone. A page drawn twice is kept once in the set, though the signal is emitted
        // both times.
        connect(renderer, &QPdfPageRenderer::pageRendered, this, [this](int page) {
            m_rendered.insert(page);
            Q_EMIT pageRendered();
        });
    }
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] {
        updatePageLabel();
        Q_EMIT currentPageChanged();
    });

    // toolButton() switched auto-default off; the print button is the one that takes it back, so
    // Enter prints.
    m_printButton->setDefault(true);
    m_printButton->setAutoDefault(true);
    auto *zoomOut = toolButton(QStringLiteral("−"), QStringLiteral("pdf_preview_zoom_out"), QStringLiteral("تصغير"), this);
    auto *zoomIn = toolButton(QStringLiteral("+"), QStringLiteral("pdf_preview_zoom_in"), QStringLiteral("تكبير"), this);
    auto *fit = toolButton(QStringLiteral("ملاءمة العرض"), QStringLiteral("pdf_preview_fit"), QStringLiteral("ملاءمة العرض"), this);
    auto *close = toolButton(QStringLiteral("إغلاق"), QStringLiteral("pdf_preview_close"), QStringLiteral("إغلاق"), this);
    m_pageLabel->setObjectName(QStringLiteral("pdf_preview_page"));
    m_pageLabel->setTextFormat(Qt::PlainText);

    auto *barWidget = new QWidget(this);
    barWidget->setObjectName(QStringLiteral("pdf_preview_bar"));
    barWidget->setAttribute(Qt::WA_StyledBackground);
    // A focused text button trades a pixel of padding for its thicker border and so keeps its
    // size: 1 + 6 and 2 + 5 are both 7 pixels, and for the print button's sides 1 + 22 and 2 + 21
    // are both 23. Change the border and the padding together. The selectors depend on the object
    // names set in this constructor.
    barWidget->setStyleSheet(QStringLiteral(
        "QWidget#pdf_preview_bar { background: #FFFFFF; border-bottom: 1px solid #E0E0E0; }"
        "QPushButton { padding: 6px 14px; border: 1px solid #CFD8DC; border-radius: 8px; background: #FFFFFF;"
        " color: #263238; min-height: 20px; }"
        "QPushButton:hover { background: #F5F7F8; }"
        "QPushButton:focus { border: 2px solid #37474F; padding: 5px 13px; }"
        "QPushButton#pdf_preview_print { background: #37474F; border-color: #37474F; color: #FFFFFF; font-weight: bold;"
        " padding: 6px 22px; }"
        "QPushButton#pdf_preview_print:focus { border: 2px solid #90A4AE; padding: 5px 21px; }"
        "QPushButton#pdf_preview_print:disabled { background: #90A4AE; border-color: #90A4AE; }"
        "QPushButton#pdf_preview_zoom_in, QPushButton#pdf_preview_zoom_out { padding: 6px 0; min-width: 36px;"
        " max-width: 36px; font-weight: bold; }"
        "QLabel { color: #546E7A; }"));
    auto *bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(8);
    bar->addWidget(m_printButton);
    bar->addSpacing(12);
    bar->addWidget(m_pageLabel);
    bar->addStretch(1);
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addWidget(fit);
    bar->addSpacing(12);
    bar->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barWidget);
    // The stretch gives the pages all the height that the bar leaves.
    layout->addWidget(m_view, 1);

    connect(m_printButton, &QPushButton::clicked, this, &PdfPreviewDialog::print);
    // The steps are inverse, 0.8 and 1.25, so zooming in and then out returns to the same factor
    // unless a limit cut one of them short.
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(1 / 1.25); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(1.25); });
    connect(fit, &QPushButton::clicked, this, &PdfPreviewDialog::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcut does not go through the button, so disabling the button does not stop it; the
    // check of m_printing in print() does.
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    connect(printKey, &QShortcut::activated, this, &PdfPreviewDialog::print);
    auto *zoomInKey = new QShortcut(QKeySequence::ZoomIn, this);
    connect(zoomInKey, &QShortcut::activated, this, [this] { zoomBy(1.25); });
    auto *zoomOutKey = new QShortcut(QKeySequence::ZoomOut, this);
    connect(zoomOutKey, &QShortcut::activated, this, [this] { zoomBy(1 / 1.25); });

    // Most of the window it opens over: wide enough to read a page, never wider than a page needs.
    if (parent) {
        // A window 1000 wide gives 900; one of 1200 gives 1080, cut to 980; one of 500 gives 450,
        // raised to 480.
        const QSize window = parent->window()->size();
        resize(std::clamp(int(window.width() * 0.9), 480, 980), std::max(int(window.height() * 0.92), 400));
    } else {
        resize(900, 760);
    }
    // Sets the first text, without waiting for a page change to be signalled.
    updatePageLabel();
}

PdfPreviewDialog::~PdfPreviewDialog()
{
    // Qt 6.4's renderer never deletes the thread it draws on, and the view never gives back the
    // flick gesture it grabs: both are handed back here, or every preview would leak them.
    if (auto *renderer = m_view->findChild<QPdfPageRenderer *>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    QScroller::ungrabGesture(m_view);
    // The view, then the document, go before the bytes the document reads (a member, which would
    // otherwise go before the children).
    delete m_view;
    // Deleting a child takes it off the dialog's list of children, so the base destructor does not
    // delete it a second time.
    delete m_document;
}

int PdfPreviewDialog::pageCount() const
{
    return m_document->pageCount();
}

int PdfPreviewDialog::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

// A set has no order, so the pages are sorted to give callers a stable list.
QList<int> PdfPreviewDialog::renderedPages() const
{
    QList<int> pages = m_rendered.values();
    std::sort(pages.begin(), pages.end());
    return pages;
}

void PdfPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        // Placed on the first show only, so a preview that is hidden and shown again stays where
        // the user moved it.
        m_placed = true;
        // Centred over the window it belongs to, whatever the window manager does with dialogs.
        if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
            const QRect over = owner->geometry();
            // A 1000 by 800 window at the origin has its centre at (499, 399), so a 900 by 736
            // preview goes to (49, 31).
            move(over.center() - QPoint(width() / 2, height() / 2));
        }
    }
    m_view->setFocus();
}

// The navigator counts from 0 and the label from 1: index 2 of 12 pages reads as 3 of 12. Without
// pages the label is empty.
void PdfPreviewDialog::updatePageLabel()
{
    const int count = pageCount();
    m_pageLabel->setText(count > 0 ? QStringLiteral("صفحة %1 من %2").arg(currentPage() + 1).arg(count) : QString());
}

// In a fitted mode zoomFactor() does not tell the scale on screen, so the first step works it out
// from the first page's width; otherwise the zoom would jump. At 96 dpi, a viewport 980 wide
// leaves 948 between the margins, and a 595 point page is about 793 pixels wide at factor 1. The
// current factor is then about 1.19, and one step in gives about 1.49.
void PdfPreviewDialog::zoomBy(double factor)
{
    double current = m_view->zoomFactor();
    if (m_view->zoomMode() != QPdfView::ZoomMode::Custom && pageCount() > 0) {
        // The factor a fitted page is shown at, as the view works it out.
        const double pointsToPixels = m_view->logicalDpiX() / 72.0;
        const QMargins margins = m_view->documentMargins();
        const double width = m_view->viewport()->width() - margins.left() - margins.right();
        current = width / (m_document->pagePointSize(0).width() * pointsToPixels);
    }
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(current * factor, minimumZoom, maximumZoom));
}

void PdfPreviewDialog::fitWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void PdfPreviewDialog::print()
{
    if (m_printing)
        return;
    // Made on the first call and reused, so opening the print dialog again after a cancel works on
    // the same printer.
    if (!m_printer) {
        m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(m_request.jobName);
        m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    }
    auto *dialog = new QPrintDialog(m_printer.get(), this);
    dialog->setObjectName(QStringLiteral("pdf_print_dialog"));
    // The whole document is printed: no page ranges, selection or current page to choose.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &PdfPreviewDialog::startPrinting);
    // open() returns at once, so the printing goes on from the accepted signal; a cancelled dialog
    // just deletes itself.
    dialog->open();
}

void PdfPreviewDialog::startPrinting()
{
    if (m_printing || !m_printer)
        return;
    m_printing = true;
    m_printButton->setEnabled(false);
    m_printButton->setText(QStringLiteral("جارٍ الطباعة…"));
    Q_EMIT printingChanged();
    // The printer and the drawing are shared with the worker, which may outlive the preview.
    std::shared_ptr<QPrinter> printer = m_printer;
    auto draw = m_request.print;
    QPointer<PdfPreviewDialog> self(this);
    QThreadPool::globalInstance()->start([printer, draw, self] {
        // A request without a print function counts as a failed print.
        const bool ok = draw && draw(*printer);
        // The worker only carries the guarded pointer and never looks inside it. The check is made
        // on the GUI thread, where the preview is also destroyed, so it cannot vanish between the
        // check and the call.
        QMetaObject::invokeMethod(qApp, [self, ok] {
            if (self)
                self->printed(ok);
        }, Qt::QueuedConnection);
    });
}

// The printing state is put back before done(), so whoever reacts to the dialog finishing finds
// isPrinting() false. The result code tells a failed print from a cancelled preview.
void PdfPreviewDialog::printed(bool ok)
{
    m_printing = false;
    m_printButton->setEnabled(true);
    m_printButton->setText(QStringLiteral("طباعة"));
    Q_EMIT printingChanged();
    done(ok ? int(QDialog::Accepted) : pdf::printFailed);
}
