#pragma once

#include <functional>

class QWidget;

// Gives a painted widget that opens something when clicked (a card, a row, a tile) the press
// action of the accessibility interface, so a screen reader's "activate" does what a click does
// instead of only moving the focus. Call it in the widget's constructor, before the widget is
// shown: the interface is made the first time assistive technology asks for it. The widget's
// role becomes a button's; its accessible name and description stay the widget's own.
void setAccessiblePress(QWidget *widget, std::function<void()> press);

// Takes the press action away again (a card that opens nothing where it is shown).
void removeAccessiblePress(QWidget *widget);

// Whether `widget` was given a press action (for tests).
bool hasAccessiblePress(const QWidget *widget);
