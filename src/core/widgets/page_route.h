#pragma once

#include <QVariant>
#include <QCoro/QCoroTask>

class QWidget;

// How a page shown in a dialog is sized against the application window: its width a fraction
// of the window's, its height the page's own up to a fraction of the window's (or exactly that
// fraction when `fixedHeight`).
struct DialogBox
{
    double widthFraction = 0.7;
    double heightFraction = 0.9;
    bool fixedHeight = false;
    bool widthIsMaximum = true;  // false: exactly widthFraction of the window
};

// Opening a page and awaiting the value it closes with. A page closes itself with closePage(),
// the same way whether it was pushed or shown in a dialog; closed in any other way (a back
// arrow, Escape, the window's close) it gives a null QVariant.
namespace PageRoute {

// Pushes `page` on the page stack that shows `context`.
QCoro::Task<QVariant> push(QWidget *context, QWidget *page);
// Shows `page` in a window-modal dialog over the window of `context` (over the dialog, when
// `context` is itself in one), titled with the page's window title.
QCoro::Task<QVariant> showInDialog(QWidget *context, QWidget *page, DialogBox box);
// A dialog when `context` is in a dialog already (a page pushed under it would be hidden);
// otherwise a pushed page.
QCoro::Task<QVariant> pushOrStack(QWidget *context, QWidget *page, DialogBox box);

// Closes the dialog or the page that shows `page`, with `result`.
void closePage(QWidget *page, const QVariant &result = {});
bool isInDialog(const QWidget *widget);

} // namespace PageRoute
