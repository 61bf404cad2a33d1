#pragma once

#include <functional>

class QObject;

// Runs `work` in a turn of the event loop after the one under way has painted. A call posted now
// runs in the same pass as the paint (the paint comes last in a pass); posted from such a call,
// it runs after that paint, so the work and the frame fall into two passes. Nothing runs once
// `context` is gone; without a context, `work` always runs.
void runAfterPaint(QObject *context, std::function<void()> work);
