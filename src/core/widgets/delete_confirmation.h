#pragma once

#include <QString>
#include <QCoro/QCoroTask>

class QWidget;

// Asks before something is deleted: `title` in bold, `text`, "إلغاء" and a red "حذف". True only
// for "حذف"; "إلغاء" gives false, and closing it any other way (Escape, the window's close)
// gives false too, which counts as not confirmed.
QCoro::Task<bool> confirmDeletion(QWidget *context, QString title, QString text);
