/*
 * Builds the details pages' menu and wraps saving, printing and deleting in coroutines that wait
 * for the outcome and pass it on. The caller hands the saving or printing over as a task, and a
 * std::exception out of it becomes a snack bar. A page can close during the wait, so the two
 * reporting functions hold it by QPointer and look at it again afterwards. The print button's busy
 * state is handled apart, through the call markPrintPreparing returns.
 */
#include "core/widgets/account_details_actions.h"

#include "core/pdf/pdf_shared.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/ui_helpers.h"
#include "kit/navigation/navigator.h"

#include <QMenu>

namespace AccountDetailsActions {

QMenu *makeMenu(QWidget *parent, const MenuSetup &setup)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(setup.objectPrefix + QStringLiteral("list"));
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; padding: 4px 0; }"
                                       "QMenu::item { min-height: 40px; padding: 0 20px; color: %1; }"
                                       "QMenu::item:selected { background: %2; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 2px 0; }")
                            .arg(AppColors::ink.name(), AppColors::hairline.name()));
    // The reference captures are used only while makeMenu runs. Each connection stores its own
    // copy of the callback, so `setup` may go once the menu is made, and the connections end with
    // the menu. Triggering an item calls its callback unchecked, so all four must be set.
    const auto item = [&](const QString &text, const QString &value, AppIcon icon, const QColor &color,
                          const std::function<void()> &onTriggered) {
        QAction *action = menu->addAction(AppIcons::icon(icon, color), text);
        action->setObjectName(setup.objectPrefix + value);
        QObject::connect(action, &QAction::triggered, menu, onTriggered);
    };
    item(setup.editText, QStringLiteral("edit"), AppIcon::edit, setup.accent, setup.onEdit);
    menu->addSeparator();
    item(setup.shareText, QStringLiteral("share"), AppIcon::pdf, AppColors::green, setup.onShare);
    item(QStringLiteral("طباعة / معاينة"), QStringLiteral("print"), AppIcon::print, AppColors::ink, setup.onPrint);
    menu->addSeparator();
    item(setup.deleteText, QStringLiteral("delete"), AppIcon::deleteOutline, AppColors::red, setup.onDelete);
    return menu;
}

QCoro::Task<> reportSaved(QPointer<QWidget> context, QCoro::Task<QString> saving, bool fromMenu)
{
    // The failure is kept rather than shown in the handler, so that one check of `context` after
    // the wait covers both the error and the success notices.
    std::exception_ptr failure;
    QString path;
    try {
        path = co_await saving;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!context)
        co_return;
    if (failure)
        showAppSnackBar(context, PdfShared::withSaveFailureReason(QStringLiteral("تعذّرت مشاركة التقرير"), failure), true);
    else if (fromMenu)
        showAppSnackBar(context, QStringLiteral("تم حفظ الملف على سطح المكتب"));
    else
        showAppSnackBar(context, QStringLiteral("تم حفظ الملف على سطح المكتب: ") + path);
}

std::function<void()> markPrintPreparing(AccountDetailsBody *body)
{
    body->setPrintPreparing(true);
    return [body = QPointer<AccountDetailsBody>(body)] {
        if (body)
            body->setPrintPreparing(false);
    };
}

QCoro::Task<> reportPrinted(QPointer<QWidget> context, QCoro::Task<void> printing, bool fromMenu)
{
    bool failed = false;
    try {
        co_await printing;
    } catch (const std::exception &) {
        failed = true;
    }
    if (context && failed)
        showAppSnackBar(context,
                        fromMenu ? QStringLiteral("تعذّرت طباعة التقرير، تأكد من اتصالك بالإنترنت")
                                 : QStringLiteral("تعذّرت طباعة التقرير"),
                        true);
}

QCoro::Task<bool> confirmDelete(QWidget *context, QString title, QString text, QString objectName)
{
    // Looked up before the dialog is made, so the early return leaves no dialog without an owner.
    // `context` is not touched after the wait below, which is why a plain pointer is enough here.
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    auto *dialog = new ConfirmDialog(title, text, QStringLiteral("حذف"), AppColors::red);
    dialog->setObjectName(objectName);
    QCoro::Task<int> asked = navigator->showDialog(dialog);
    const int answer = co_await asked;
    // Any result other than Accepted counts as a no.
    co_return answer == QDialog::Accepted;
}

} // namespace AccountDetailsActions
