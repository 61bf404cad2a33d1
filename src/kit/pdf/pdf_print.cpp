#include "kit/pdf/pdf_print.h"

#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_preview_module.h"
#include "kit/ui/slim_scroll_bar.h"
#include "kit/ui/window_surface.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>

namespace pdf {

namespace {

// Awaits a dialog opened without a navigator: its result code when it finishes, Rejected when it
// is destroyed first.
QCoro::Task<int> awaitClosed(QDialog *dialog)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    const auto done = [promise](int code) {
        if (!promise->future().isFinished()) {
            promise->addResult(code);
            promise->finish();
        }
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int code) {
        dialog->deleteLater();
        done(code);
    });
    QObject::connect(dialog, &QObject::destroyed, qApp, [done] { done(int(QDialog::Rejected)); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int code = co_await future;
    co_return code;
}

} // namespace

QCoro::Task<void> previewAndPrint(PdfDocument document, QString jobName, QPointer<QWidget> parent,
                                  std::function<void()> opening)
{
    auto build = [document] { return document; };
    QCoro::Task<void> previewing = previewAndPrint(std::move(build), std::move(jobName), std::move(parent),
                                                   std::move(opening));
    co_await previewing;
}

QCoro::Task<void> previewAndPrint(std::function<PdfDocument()> build, QString jobName, QPointer<QWidget> parent,
                                  std::function<void()> opening)
{
    const bool hadParent = !parent.isNull();
    // Both off the user-interface thread at once: the document built, laid out and written, and
    // the preview module (Qt PDF with it) loaded and linked on first use.
    struct Written
    {
        PdfDocument document;
        QByteArray bytes;
    };
    auto write = [build = std::move(build)] {
        Written written{build(), {}};
        written.bytes = written.document.toPdf();
        return written;
    };
    QCoro::Task<Written> writing = detail::runInBackground<Written>(std::move(write), detail::documentThread());
    auto loadModule = [] { return PreviewModule::load(); };  // locals, never inside co_await
    QCoro::Task<bool> loading = detail::runInBackground<bool>(std::move(loadModule));
    std::exception_ptr failure;
    Written written;
    try {
        written = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    const bool loaded = co_await loading;
    if (failure)
        std::rethrow_exception(failure);
    if (!loaded)
        throw PdfError("the print preview cannot be loaded");

    // The written file read for the preview on a worker too; it is handed to this thread.
    auto read = [bytes = written.bytes, target = QThread::currentThread()] {
        return PreviewModule::prepare(bytes, target);
    };
    QObject *pages = co_await detail::runInBackground<QObject *>(std::move(read));
    if (!pages)
        throw PdfError("the written document cannot be read for the preview");
    if (hadParent && !parent) {
        delete pages;
        co_return;  // the page that asked is gone; there is nothing to show the preview over
    }

    PreviewRequest request;
    request.pages = pages;
    request.jobName = jobName;
    request.print = [document = written.document](QPagedPaintDevice &printer) {
        try {
            document.printContent(printer);
            return true;
        } catch (const PdfError &error) {
            qWarning("pdf: printing failed: %s", error.what());
            return false;
        }
    };
    QDialog *dialog = PreviewModule::create(request, parent.data());
    if (!dialog) {
        delete pages;
        throw PdfError("the print preview cannot be opened");
    }
    // The pages scroll with the thin bars of the rest of the application.
    if (auto *pages = dialog->findChild<QAbstractScrollArea *>(QStringLiteral("pdf_preview_pages")))
        applySlimScrollBars(pages);
    // A few turns of the event loop before it shows, so that its first paint is not one long
    // stall of the user-interface thread.
    QPointer<QDialog> preview(dialog);
    QCoro::Task<> preparing = prepareWindowSurface(QPointer<QWidget>(dialog));
    co_await preparing;
    if (!preview)
        co_return;  // the page that asked went away meanwhile, and the preview with it
    if (opening)
        opening();

    int code = QDialog::Rejected;
    if (Navigator *navigator = parent ? Navigator::of(parent) : nullptr) {
        code = co_await navigator->showDialog(dialog);
    } else {
        code = co_await awaitClosed(dialog);
    }
    if (code == printFailed)
        throw PdfError("the document could not be printed");
}

} // namespace pdf
