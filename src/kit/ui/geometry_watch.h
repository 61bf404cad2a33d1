#pragma once

#include <functional>

class QWidget;

// Calls `changed` once after `widget` was shown, hidden, moved, resized or given another parent,
// on the next turn of the event loop, when that turn's layouts have settled; a burst of such
// events in one turn gives one call. The watch lives as long as the widget.
void watchGeometry(QWidget *widget, std::function<void()> changed);
