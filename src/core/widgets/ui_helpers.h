#pragma once

#include <QString>

#include <chrono>

class QWidget;

// Tells the user a result. On a desktop-wide window: a notification at the window's top right, or
// as near to it as it stands without covering a control, that closes by itself (or by its close
// icon); otherwise a floating snack bar at the bottom, red
// for errors and green otherwise, queued behind one already shown (a notice equal to the one
// shown or waiting is not queued again; at most the three newest wait). A null context shows
// nothing.
void showAppSnackBar(QWidget *context, const QString &message, bool isError = false);

// How long a desktop notification and a snack bar stay (4 s each); tests shorten them.
void setAppNotificationDuration(std::chrono::milliseconds duration);
std::chrono::milliseconds appNotificationDuration();
void setAppSnackBarDuration(std::chrono::milliseconds duration);
std::chrono::milliseconds appSnackBarDuration();
