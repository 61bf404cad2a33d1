#include "kit/pdf/pdf_print.h"

#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_error.h"

#include <QCoro/QCoroFuture>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace pdf {

namespace {

QCoro::Task<int> pageCountInBackground(PdfDocument document)
{
    struct Outcome
    {
        int pages = 0;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, document = std::move(document)] {
        Outcome outcome;
        try {
            outcome.pages = document.pageCount();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.pages;
}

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
    const int pages = co_await pageCountInBackground(document);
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
