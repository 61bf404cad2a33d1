#pragma once

#include "core/widgets/app_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class AccountDetailsBody;
class QMenu;
class QWidget;

// What the customer's and the supplier's details pages do alike around their statements and
// their title bar's menu.
namespace AccountDetailsActions {

struct MenuSetup
{
    QString objectPrefix;  // "customer_menu_": the actions' objectNames end in edit, share, print, delete
    QColor accent;         // the edit icon
    QString deleteText;    // "حذف الزبون"
    std::function<void()> onEdit;
    std::function<void()> onShare;
    std::function<void()> onPrint;
    std::function<void()> onDelete;
    QString editText = QStringLiteral("تعديل البيانات");
    QString shareText = QStringLiteral("مشاركة الكشف");
};

// The title bar's menu: edit, share, print and delete, separated in three groups.
QMenu *makeMenu(QWidget *parent, const MenuSetup &setup);

// Awaits the statement being saved and tells the user where it went ("تعذّرت مشاركة التقرير"
// on any failure); the menu's notice leaves the path out. Nothing is shown once `context` is gone.
QCoro::Task<> reportSaved(QPointer<QWidget> context, QCoro::Task<QString> saving, bool fromMenu);

// Puts the body's print button in its preparing state and returns the call that ends it (safe
// to call more than once, and once the body is gone): the preview's `opening`, and once more
// after the preview ended, for a failure before any dialog opened.
std::function<void()> markPrintPreparing(AccountDetailsBody *body);

// Awaits the print preview; only a failure is told.
QCoro::Task<> reportPrinted(QPointer<QWidget> context, QCoro::Task<void> printing, bool fromMenu);

// Asks before a delete (the red "حذف" against "إلغاء"); true when the user confirmed. False when
// no page stack shows `context`.
QCoro::Task<bool> confirmDelete(QWidget *context, QString title, QString text, QString objectName);

} // namespace AccountDetailsActions
