#pragma once

class QAbstractScrollArea;

// A thin, quiet vertical scroll bar for a page's scrolling column (no arrows, a rounded handle on
// a transparent track), instead of the style's full one.
void applySlimScrollBar(QAbstractScrollArea *area);
