#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

// Gets a window that is about to be shown for the first time ready to paint: its native window
// is created, its backing store sized to the window, and the store's memory written once, a few
// pages at a time, each turn of the event loop taking about a millisecond. A new window's first
// paint otherwise takes every first-touch fault of a few megabytes of fresh memory at once
// (15-25 ms for a large dialog on a virtual machine). Completes when the store is ready, and at
// once, having done nothing more, when the window is gone, already shown, or its store is not an
// image in memory. What the window shows is not changed: its first paint draws all of it.
QCoro::Task<> prepareWindowSurface(QPointer<QWidget> window);
