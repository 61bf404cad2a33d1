#pragma once

#include <QCoro/QCoroTask>

class QDialog;
class QWidget;

// Forms (a customer, a supplier, a payment) are shown as a page of the page stack or, on a
// desktop-wide window, inside a dialog; either way they close themselves with their result, and
// the opener awaits whether that result was true.

// Pushes `form` as a page of the navigator that shows `context`; true when it closed with true.
QCoro::Task<bool> pushFormPage(QWidget *context, QWidget *form);
// Opens `form` in a dialog over the window of `context`, with corners of radius 16 and at most
// the given fractions of the window's width and height; true when it closed with true.
QCoro::Task<bool> showFormDialog(QWidget *context, QWidget *form, double maxWidthFraction = 0.7,
                                 double maxHeightFraction = 0.9);
// Either of the two: the dialog on desktop-wide windows, the page otherwise.
QCoro::Task<bool> openForm(QWidget *context, QWidget *form);

// Opens `dialog` through the navigator over whatever shows `context`: over the form's own dialog
// when the form is in one (so it is modal to that dialog too), else over the window. Yields the
// dialog's result code (Rejected when there is no navigator).
QCoro::Task<int> showDialogFrom(QWidget *context, QDialog *dialog);

// Shows `page` as a full page over whatever shows `context`: pushed on the page stack, or, when
// `context` is inside a dialog, in a dialog of that dialog's size over it (a page pushed behind a
// modal dialog could not be reached). True when it closed with true.
QCoro::Task<bool> pushPageOver(QWidget *context, QWidget *page);

// Closes the dialog or the page that holds `form` with `result` (true: saved; false: no result).
void closeForm(QWidget *form, bool result);
