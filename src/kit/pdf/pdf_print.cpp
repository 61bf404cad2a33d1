#include "kit/pdf/pdf_print.h"

#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_background_p.h"
#include "kit/pdf/pdf_error.h"

#include <QCoro/QCoroFuture>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPromise>

#include <exception>
#include <memory>

namespace pdf {

namespace {

// Awaits a dialog opened without a navigator: done when it finishes or is destroyed.
QCoro::Task<void> awaitClosed(QDialog *dialog)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const auto done = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done] {
        dialog->deleteLater();
        done();
    });
    QObject::connect(dialog, &QObject::destroyed, qApp, done);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_await future;
}

} // namespace

QCoro::Task<void> previewAndPrint(PdfDocument document, QString jobName, QPointer<QWidget> parent)
{
    const bool hadParent = !parent.isNull();
    // Laid out once off the user interface thread, so a document that cannot be laid out fails
    // here; the preview then draws it for every page format asked for.
    auto layOut = [document] { return document.pageCount(); };  // a local, never inside co_await
    const int pages = co_await detail::runInBackground<int>(std::move(layOut));
    Q_UNUSED(pages);
    if (hadParent && !parent)
        co_return;  // the page that asked is gone; there is nothing to show the preview over

    // The dialog owns its printer, so the printer lives exactly as long as the dialog does.
    auto *dialog = new QPrintPreviewDialog(parent.data());
    dialog->setObjectName(QStringLiteral("pdf_print_preview"));
    QPrinter *printer = dialog->printer();
    printer->setDocName(jobName);
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));

    // A failure while drawing must not leave the slot; it is reported once the dialog closed.
    auto failure = std::make_shared<std::exception_ptr>();
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document, failure](QPrinter *target) {
                         try {
                             document.print(*target);
                         } catch (...) {
                             *failure = std::current_exception();
                         }
                     });

    if (Navigator *navigator = parent ? Navigator::of(parent) : nullptr) {
        const int code = co_await navigator->showDialog(dialog);
        Q_UNUSED(code);
    } else {
        co_await awaitClosed(dialog);
    }
    if (*failure)
        std::rethrow_exception(*failure);
}

} // namespace pdf
