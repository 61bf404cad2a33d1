#pragma once

#include <functional>

class QAbstractButton;
class QObject;

// A checkable button whose check mark shows a choice held elsewhere (a filter, a kind, a
// selection). Every change of the mark is one tap: a click, Space, and the "Toggle" action of the
// accessibility interface alike (that action calls toggle(), which emits toggled and no clicked).
// The mark is put back at once and `tap` runs on `context`'s behalf; whoever holds the choice then
// shows it with setCheckedQuietly. Connect nothing to the button's clicked as well: a click would
// count twice.
void onCheckTap(QAbstractButton *button, QObject *context, std::function<void()> tap);

// Sets the mark without it counting as a tap.
void setCheckedQuietly(QAbstractButton *button, bool checked);
