#pragma once

#include <functional>

class QObject;

// Readies the Cairo font's sizes and weights the screens use most before they are first needed.
// The first text measured or drawn at a size and weight costs far more than any later one: Qt
// opens a font engine for it, loads its shaping tables and renders every glyph once, and for a
// new screen that is a good part of its first frame. Started once the first screen has been
// painted, it draws a sample of the Arabic letters, digits and signs, size after size, a few
// milliseconds' worth a turn of the event loop, so no turn takes long; the caches are the UI thread's own, so it is
// done there. The sizes follow the screen scale at the start.
namespace FontWarmup {

// Starts after the current turn's paint. `finished` runs once every size is ready; nothing
// more runs once `context` is gone. A start while another runs is ignored.
void start(QObject *context, std::function<void()> finished = {});

bool isRunning();

} // namespace FontWarmup
