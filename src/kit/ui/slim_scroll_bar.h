#pragma once

#include <QColor>

class QAbstractScrollArea;

// Gives a scroll area thin, rounded, arrowless scroll bars on a clear track, the way the lists
// and forms of the application show them (Fusion's own bars, with arrows, look out of place).
// The handle is `colour` at 45 %, and whole while the pointer is over it.
void applySlimScrollBars(QAbstractScrollArea *area, const QColor &colour = QColor(0x9A, 0x9F, 0xB0));
