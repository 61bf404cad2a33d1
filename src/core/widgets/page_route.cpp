/*
 * Opens pages and returns what they were closed with, either on the navigator or in a dialog of
 * their own. pushOrStack() picks the dialog when the context already sits in one, and the
 * navigator otherwise. The caller awaits the task; closePage() ends the wait from the page's side,
 * passing the result through a dialog property or through the navigator. Without a navigator the
 * page is deleted and a null result comes back, so the caller must not use the page afterwards.
 */
#include "core/widgets/page_route.h"

#include "core/widgets/responsive_layout.h"
#include "kit/navigation/navigator.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr const char *kResultProperty = "vortelan_page_result";

// Finds the nearest dialog, counting the widget itself. The walk follows parents across window
// borders, so a separate window owned by something in a dialog counts as inside it.
QDialog *dialogOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(const_cast<QWidget *>(w)))
            return dialog;
    }
    return nullptr;
}
} // namespace

namespace PageRoute {

bool isInDialog(const QWidget *widget)
{
    return dialogOf(widget) != nullptr;
}

QCoro::Task<QVariant> push(QWidget *context, QWidget *page)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete page;
        co_return QVariant();
    }
    QCoro::Task<QVariant> shown = navigator->push(page);
    QVariant result = co_await shown;
    co_return result;
}

QCoro::Task<QVariant> showInDialog(QWidget *context, QWidget *page, DialogBox box)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        delete page;
        co_return QVariant();
    }
    // over the dialog the context is in, if it is in one, so the new one is not hidden under it
    QWidget *owner = dialogOf(context);
    if (!owner)
        owner = context ? context->window() : nullptr;
    auto *dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("page_dialog"));
    dialog->setWindowTitle(page->windowTitle());
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    const QWidget *window = ResponsiveLayout::rootWindow(context);
    const QSize area = window ? window->size() : QSize(1280, 800);
    const int width = int(area.width() * box.widthFraction);
    const int maxHeight = int(area.height() * box.heightFraction);
    // With an area of 1280x800 and a height fraction of 0.75 the limit is 600: a page hinting 300
    // gets 300, one hinting 150 gets 200 and one hinting 900 gets 600.
    const int height = box.fixedHeight ? maxHeight : std::min(maxHeight, std::max(page->sizeHint().height(), 200));
    if (box.widthIsMaximum)
        dialog->resize(std::min(width, std::max(page->sizeHint().width(), 360)), height);
    else
        dialog->resize(width, height);
    // The user can widen the dialog freely unless the width was given as a maximum; the height
    // limit holds in both cases.
    dialog->setMaximumSize(box.widthIsMaximum ? width : QWIDGETSIZE_MAX, maxHeight);

    // read before the dialog goes: the navigator deletes it once it finished
    auto result = std::make_shared<QVariant>();
    // A dialog dismissed without closePage() has no such property, so the result stays a null
    // QVariant.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, result](int) {
        *result = dialog->property(kResultProperty);
    });
    QCoro::Task<int> shown = navigator->showDialog(dialog);
    co_await shown;
    co_return *result;
}

QCoro::Task<QVariant> pushOrStack(QWidget *context, QWidget *page, DialogBox box)
{
    if (isInDialog(context)) {
        QCoro::Task<QVariant> shown = showInDialog(context, page, box);
        QVariant result = co_await shown;
        co_return result;
    }
    QCoro::Task<QVariant> shown = push(context, page);
    QVariant result = co_await shown;
    co_return result;
}

void closePage(QWidget *page, const QVariant &result)
{
    if (QDialog *dialog = dialogOf(page)) {
        // Must come before accept(), which emits finished, where showInDialog() reads the
        // property.
        dialog->setProperty(kResultProperty, result);
        dialog->accept();
        return;
    }
    if (Navigator *navigator = Navigator::of(page)) {
        // the page itself, wherever it is in the stack
        for (QWidget *w = page; w; w = w->parentWidget()) {
            if (w->parentWidget() == navigator) {
                navigator->removePage(w, result);
                return;
            }
        }
    }
}

} // namespace PageRoute
