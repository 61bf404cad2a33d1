#pragma once

#include <QRect>
#include <QString>

#include <chrono>

class QWidget;

// Tells the user a result, always in the same place of its layout, beside the window's navigation
// and never over it. On a desktop-wide window: a notification at the bottom right of the page area
// (left of the navigation rail) that closes by itself (or by its close icon); otherwise a floating
// snack bar at the bottom, just above the bottom navigation bar while it shows, red for errors and
// green otherwise, queued behind one already shown (a notice equal to the one shown or waiting is
// not queued again; at most the three newest wait). Lists under a notice scroll their last row
// clear of it, and floating buttons rise above the snack bar. A null context shows nothing.
void showAppSnackBar(QWidget *context, const QString &message, bool isError = false);

// Marks `bar` (the navigation rail, the bottom navigation bar) as part of its window's frame:
// while it shows, notices stand beside it or above it, never over it.
void keepNoticesOff(QWidget *bar);

// The part of `window` where notices stand: all of it less the shown bars marked above that lie
// along its edges.
QRect noticeArea(const QWidget *window);

// How long a desktop notification and a snack bar stay (4 s each); tests shorten them.
void setAppNotificationDuration(std::chrono::milliseconds duration);
std::chrono::milliseconds appNotificationDuration();
void setAppSnackBarDuration(std::chrono::milliseconds duration);
std::chrono::milliseconds appSnackBarDuration();
