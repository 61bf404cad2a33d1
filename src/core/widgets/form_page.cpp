/*
 * Opens forms, pages and dialogs as coroutines that resume with a result once the user is done. On
 * a desktop layout a form goes into a FormDialog, otherwise it becomes a page of the Navigator
 * found from the context. closeForm is the other end: called from inside the form, it finds which
 * of the two holds it and ends it with the result the waiting coroutine turns into a bool.
 */
#include "core/widgets/form_page.h"

#include "core/widgets/responsive_layout.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/screen_scale.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A borderless dialog with rounded corners holding one form that fills it.
class FormDialog : public QDialog
{
public:
    // The layout makes the form a child of the dialog, so the form is deleted with it.
    FormDialog(QWidget *form, QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("formDialog"));
        setLayoutDirection(Qt::RightToLeft);
        setWindowTitle(form->windowTitle());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(form);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QDialog::resizeEvent(event);
        // no compositor is needed for the corners: the window itself is cut round
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The mask is in fixed pixels, so it is cut again at each resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// Centres `dialog` over `over` before it is shown. Left to itself Qt places it from a guess of
// the window manager's frame, which puts a tall dialog at the screen's top edge, and a dialog over
// another dialog wherever the guess lands.
void centreOver(QDialog *dialog, const QWidget *over)
{
    // The size must be final before this call, as a later resize would leave the dialog off
    // centre.
    const QSize size = dialog->size();
    const QPoint centre = over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2));
    dialog->move(centre - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace

// Takes over the form. Without a navigator it is deleted and the answer is false, so the caller
// must not use it afterwards.
QCoro::Task<bool> pushFormPage(QWidget *context, QWidget *form)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete form;
        co_return false;
    }
    const QVariant result = co_await navigator->push(form);
    co_return result.toBool();
}

QCoro::Task<bool> showFormDialog(QWidget *context, QWidget *form, double maxWidthFraction, double maxHeightFraction)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete form;
        co_return false;
    }
    const QWidget *window = ResponsiveLayout::rootWindow(context);
    auto *dialog = new FormDialog(form, navigator);
    const QSize hint = form->sizeHint();
    // The hint is raised to at least 520, then limited by the window's share. With a fraction of
    // 0.9 and a hint of 400, a window 1000 wide gives 520 and one 500 wide gives 450.
    const int width = std::min(int(window->width() * maxWidthFraction), std::max(hint.width(), 520));
    const int height = std::min(int(window->height() * maxHeightFraction), std::max(hint.height(), 480));
    dialog->resize(width, height);
    centreOver(dialog, window);
    const int code = co_await navigator->showDialog(dialog);
    co_return code == QDialog::Accepted;
}

QCoro::Task<bool> openForm(QWidget *context, QWidget *form)
{
    if (ResponsiveLayout::isDesktop(context)) {
        QCoro::Task<bool> dialog = showFormDialog(context, form);
        const bool saved = co_await dialog;
        co_return saved;
    }
    QCoro::Task<bool> page = pushFormPage(context, form);
    const bool saved = co_await page;
    co_return saved;
}

QCoro::Task<int> showDialogFrom(QWidget *context, QDialog *dialog)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete dialog;
        co_return int(QDialog::Rejected);
    }
    auto *host = qobject_cast<QDialog *>(context->window());
    // Opened from within a dialog, the new one becomes its child and so stays above it. The flags
    // are passed again because setParent without them would drop the window type.
    if (host)
        dialog->setParent(host, dialog->windowFlags() | Qt::Dialog);
    // A size the caller has set with resize is kept.
    if (!dialog->testAttribute(Qt::WA_Resized)) {
        // its size as it will be shown: style sheets change fonts and margins when polished
        dialog->ensurePolished();
        dialog->adjustSize();
    }
    centreOver(dialog, host ? static_cast<QWidget *>(host) : context->window());
    const int code = co_await navigator->showDialog(dialog);
    co_return code;
}

// Inside a dialog, a pushed page would land in the navigator behind it. The page gets a dialog of
// the host's size instead, which covers the host.
QCoro::Task<bool> pushPageOver(QWidget *context, QWidget *page)
{
    auto *host = qobject_cast<QDialog *>(context->window());
    if (!host) {
        QCoro::Task<bool> pushed = pushFormPage(context, page);
        const bool result = co_await pushed;
        co_return result;
    }
    auto *dialog = new FormDialog(page, host);
    dialog->setObjectName(QStringLiteral("pageDialog"));
    // This also marks the dialog as resized, so showDialogFrom leaves its size alone.
    dialog->resize(host->size());
    QCoro::Task<int> shown = showDialogFrom(context, dialog);
    const int code = co_await shown;
    co_return code == QDialog::Accepted;
}

// Walks up from the form to the nearest dialog or navigator page, and does nothing if there is
// neither. The dialog is tested first, because a FormDialog can itself be a child of the
// navigator.
void closeForm(QWidget *form, bool result)
{
    for (QWidget *w = form; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->done(result ? QDialog::Accepted : QDialog::Rejected);
            return;
        }
        if (auto *navigator = qobject_cast<Navigator *>(w->parentWidget())) {
            // An empty QVariant reads as false in pushFormPage.
            navigator->removePage(w, result ? QVariant(true) : QVariant());
            return;
        }
    }
}
