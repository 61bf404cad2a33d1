#include "kit/pdf/pdf_print.h"

#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_preview_module.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QPromise>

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
    const bool hadParent = !parent.isNull();
    // Both off the user-interface thread at once: the document laid out and written, and the
    // preview module (Qt PDF with it) loaded and linked on first use.
    QCoro::Task<QByteArray> writing = document.toPdfInBackground();
    auto loadModule = [] { return PreviewModule::load(); };  // a local, never inside co_await
    QCoro::Task<bool> loading = detail::runInBackground<bool>(std::move(loadModule));
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        bytes = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    const bool loaded = co_await loading;
    if (failure)
        std::rethrow_exception(failure);
    if (!loaded)
        throw PdfError("the print preview cannot be loaded");
    if (hadParent && !parent)
        co_return;  // the page that asked is gone; there is nothing to show the preview over

    PreviewRequest request;
    request.pdf = std::move(bytes);
    request.jobName = jobName;
    request.print = [document](QPagedPaintDevice &printer) {
        try {
            document.printContent(printer);
            return true;
        } catch (const PdfError &error) {
            qWarning("pdf: printing failed: %s", error.what());
            return false;
        }
    };
    QDialog *dialog = PreviewModule::create(request, parent.data());
    if (!dialog)
        throw PdfError("the print preview cannot be opened");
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
