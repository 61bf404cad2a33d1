#pragma once

class QAbstractScrollArea;

// Gives a scroll area thin, rounded, arrowless scroll bars on a clear track, the way the lists
// and forms of the application show them (Fusion's own bars, with arrows, look out of place).
void applySlimScrollBars(QAbstractScrollArea *area);
